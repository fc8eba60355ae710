#pragma once

#include <QList>

class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

// The back and forward lists of the items visited in the open document, oldest first. The
// lists hold nodes of the tree without owning them: whoever deletes a node reports it through
// NodeDeleted first. Stepping selects through the tree, so the tree's selection guard decides
// whether a step lands, and the left node is recorded as for any other selection change.
class TVisitHistory {
 public:
  static constexpr int MenuEntries = 15;    // entries a drop-down menu shows at most
  static constexpr int CaptionLength = 48;  // characters of a caption a menu entry shows

  explicit TVisitHistory(QTreeWidget *tree);
  TVisitHistory(const TVisitHistory &) = delete;
  TVisitHistory &operator=(const TVisitHistory &) = delete;

  // Called for every announced change of the tree's current node to target (null: to no
  // node), once the guard has decided whether it is allowed; the node left is the tree's
  // current node at that moment.
  void Record(QTreeWidgetItem *target, bool allowed);
  // Drops every occurrence of node from both lists.
  void NodeDeleted(QTreeWidgetItem *node);
  void Clear();

  const QList<QTreeWidgetItem *> &BackList() const { return FBack; }
  const QList<QTreeWidgetItem *> &ForwardList() const { return FForward; }
  // The entry at index, null outside the list.
  QTreeWidgetItem *BackAt(int index) const { return FBack.value(index); }
  QTreeWidgetItem *ForwardAt(int index) const { return FForward.value(index); }
  bool CanGoBack() const { return !FBack.isEmpty(); }
  bool CanGoForward() const { return !FForward.isEmpty(); }

  // Selects the back (forward) entry at index; the entries after it and the node left move to
  // the other list, so that stepping the other way retraces them one by one.
  void GoBack(int index);
  void GoForward(int index);

  // Rebuild a button's drop-down menu: the most recent entry first, each entry going there.
  void PopMenu_BackPopup(QMenu *menu);
  void PopMenu_ForwardPopup(QMenu *menu);
  // One step: rebuild the menu, then take its first entry when it has one.
  void Btn_GoBackClick(QMenu *menu);
  void Btn_GoForwardClick(QMenu *menu);

 private:
  void FillMenu(QMenu *menu, bool back);
  void Step(QList<QTreeWidgetItem *> &from, QList<QTreeWidgetItem *> &to, int index);

  QTreeWidget *FTree;
  QList<QTreeWidgetItem *> FBack;
  QList<QTreeWidgetItem *> FForward;
  // False only while a step selects its node, so that the step keeps the forward list.
  bool FClearForward = true;
};
