#pragma once

#include <QString>

// What the attachment pane asks of the window that owns it. Every hook has a harmless default,
// so a part not yet present leaves the pane working without it.
class IAttachmentHost {
 public:
  virtual ~IAttachmentHost() = default;

  // The banner the hint line shows when idle; the list hints with it.
  virtual QString IdleBannerText() const { return {}; }
  // The "Attachments" panel of the status bar.
  virtual void SetAttachmentStatus(const QString &text) {}
  // A menu entry's hint while the pointer is on it.
  virtual void ShowMenuHint(const QString &text) {}
  // "Hide Attachment Area" of the pane's menu.
  virtual void ToggleAttachmentArea() {}
  // Whether the embedded browser exists; "Web Browser" stays disabled while it does not.
  virtual bool BrowserAvailable() const { return false; }
  // Shows the file fileName of the item at itemPath in the browser pane (a picture in its album
  // page, a text file as a page), read from the document.
  virtual bool ShowFileInBrowser(const QString &itemPath, const QString &fileName) { return false; }
  // Exports what the page at pagePath (a copy of a file of the item) refers to beside it.
  virtual void ExportPageReferences(const QString &itemPath, const QString &pagePath) {}
  // Shows the selected item's file fileName in the text pane.
  virtual bool ShowItemFileAsText(const QString &fileName) { return false; }
  // Hands a file on disk to the desktop, which opens it with its default program; false, and
  // nothing started, when the desktop has no program set for the file's type.
  virtual bool OpenWithDesktop(const QString &path);
};
