#pragma once

#include <QString>
#include <cstdint>
#include <functional>

#include "PasswordCallback.h"
#include "vsk/vsk.h"

class QTreeWidgetItem;

// What the outline asks of the window that owns it: the parts of opening and closing a
// document that belong to other parts of the window. Every hook does nothing by default, so a
// part not yet present leaves the outline working without it.
class IOutlineHost {
 public:
  virtual ~IOutlineHost() = default;

  // Other running viewer and editor windows (this window left out) that have path open.
  struct TOtherHolders {
    bool Unshared = false;                  // one of them does not share the document
    std::function<void()> BringFirstToTop;  // raises the first of them, if it still exists
  };
  virtual TOtherHolders FindOtherHolders(const QString &path) { return {}; }

  // Reads the package information of a file about to be opened and returns the byte position
  // of its document (0 for a plain document).
  virtual int32_t ReadPackageInfo(const QString &path) { return 0; }
  virtual void ClearPackageInfo() {}

  // The callback through which the engine asks for passwords: the password prompt.
  virtual vsk_password_callback PasswordCallback() { return &::PasswordCallback; }

  // Window caption and application title ("Arbora Viewer" for both with no document).
  virtual void SetDocumentCaption(const QString &caption, const QString &applicationTitle) {}

  // After a document opened: the item link table and the node icons.
  virtual void LoadFolderLinks() {}
  virtual void LoadNodeIcons() {}

  // Called for every node just before it is deleted (the visit history drops it).
  virtual void NodeDeleted(QTreeWidgetItem *node) {}

  // Closing, in this order: the panes are reset (text pane shown and cleared, browser hidden
  // on "about:blank", attachment and item link lists emptied); after the engine document is
  // closed, the visit history is emptied; then the node icons are dropped and the found list
  // cleared and hidden; last the status panels are emptied and the window placement stored.
  virtual void ResetPanes() {}
  virtual void ClearVisitHistory() {}
  virtual void DropNodeIcons() {}
  virtual void ClearFoundList() {}
  virtual void DocumentClosed() {}

  // Answers every request as a cancelled prompt would: for windows that must not ask.
  static const char *VSKCALL CancelledPasswordPrompt(const char *text, const char *title,
                                                     int32_t kind) {
    return nullptr;
  }
};
