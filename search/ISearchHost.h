#pragma once

#include <QString>

class QTreeWidgetItem;
struct __TFoundNode;

// What the walk over the outline needs from the window it runs in (the viewer's main window,
// or olvtool without any window).
class ISearchHost {
 public:
  virtual ~ISearchHost() = default;

  // The item path of node (TOutline::ItemPath in the viewer).
  virtual QString ItemPath(QTreeWidgetItem *node) const = 0;
  // Whether node's folder can be opened; when not, the engine's text has been shown.
  virtual bool ItemExists(QTreeWidgetItem *node) = 0;
  // Before each item: shows the progress text and lets pending events run once.
  virtual void SearchProgress(const QString &caption) {}
  // The abort flag: set by Escape, looked at after each item.
  virtual bool AbortRequested() { return false; }
  virtual void ClearAbortRequest() {}
  // Found-list mode: appends a copy of hit; false when it could not.
  virtual bool AddToFoundList(const __TFoundNode &hit) = 0;
  // Whether the found list can be seen, and showing it again.
  virtual bool FoundListVisible() const { return true; }
  virtual void ShowFoundList() {}
  // A question box (MyTools::MsgBox flags); returns the button pressed.
  virtual int Ask(const QString &text, unsigned flags) = 0;
};
