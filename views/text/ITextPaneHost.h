#pragma once

#include <QString>

// What the text pane and the item text retrieval ask of the window that owns them. Every hook
// has a harmless default, so a part not yet present leaves the pane working without it.
class ITextPaneHost {
 public:
  virtual ~ITextPaneHost() = default;

  virtual bool DocumentOpen() const { return false; }
  // The banner the hint line shows when idle (the main window's IdleBanner); the pane's
  // control hints with it.
  virtual QString IdleBannerText() const { return {}; }
  // The "Row : Col" panel.
  virtual void SetCaretStatus(const QString &text) {}
  // Shows url in the embedded browser pane, which then replaces the text pane; false when it
  // could not.
  virtual bool OpenInBrowser(const QString &url, bool offline, bool silent) { return false; }
  // Hands an address (web, mail or file) to the desktop, which opens it with its handler.
  virtual void ShellOpen(const QString &address);
  // Selects the item of an engine item path ("\\Organizer\\data\\A\\"); false when there is none.
  virtual bool GotoItemPath(const QString &path) { return false; }
  virtual void SetTextPaneVisible(bool visible) {}
  virtual void SetBrowserPaneVisible(bool visible) {}
};
