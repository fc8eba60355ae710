#pragma once

#include <QString>
#include <deque>
#include <utility>
#include <vector>

#include "TSearchScopes.h"
#include "TSearchSettings.h"
#include "__TFoundNode.h"

class ISearchHost;
class QTreeWidgetItem;

// The walk of one search over the outline below root (the tree's invisible root item, or any
// item whose descendants are the outline): downward or upward in pre-order over every node,
// expanded or not, with the offer to rewind; or through the sub-items of the start node only.
// In step mode it stops at the first matching item; in found-list mode it visits every item and
// hands each hit to the host. Aborts (Cancel at the rewind question, Yes at "Cancel searching ?")
// and the note scope's access error leave as EMyLocaleException.
class TSearchWalk {
 public:
  // None of the pointers is owned.
  TSearchWalk(QTreeWidgetItem *root, ISearchHost *host, TSearchScopes *scopes,
              const TSearchSettings *settings);

  // The walk from start (may be null) in the settings' direction; true when an item matched
  // (step mode: the hit describes it).
  bool Run(QTreeWidgetItem *start);

  QTreeWidgetItem *NextSearchItem(QTreeWidgetItem *node);
  QTreeWidgetItem *PrevSearchItem(QTreeWidgetItem *node);
  bool _find_next_node(QTreeWidgetItem *start);
  bool _find_prev_node(QTreeWidgetItem *start);
  // Searches one item in every chosen scope into the hit.
  bool _search_nodes(QTreeWidgetItem *node);

  __TFoundNode &Hit() { return FHit; }

  // Pre-order neighbours without any access test.
  QTreeWidgetItem *NextInOrder(QTreeWidgetItem *node) const;
  QTreeWidgetItem *PrevInOrder(QTreeWidgetItem *node) const;
  QTreeWidgetItem *LastNode() const;
  int NodeCount(int atLeast) const;

 private:
  QTreeWidgetItem *ParentOf(QTreeWidgetItem *node) const;
  QTreeWidgetItem *NextSibling(QTreeWidgetItem *node) const;
  QTreeWidgetItem *PrevSibling(QTreeWidgetItem *node) const;
  int IndexOf(QTreeWidgetItem *parent, QTreeWidgetItem *node) const;
  bool SearchOne(QTreeWidgetItem *node);
  bool FindInSubItems(QTreeWidgetItem *parent);
  // The rewind question; false for No, raises the abort error for Cancel.
  bool AskRewind(bool downward);
  // Found-list mode, downward or through sub-items: before node is searched, the scopes start
  // the work of the items after it (in pre-order below FAheadBound, access not tested: an item
  // the walk skips is dropped when it gets past) and take node's own.
  void ReadAhead(QTreeWidgetItem *node);
  // The cursor of reading ahead: each node from FAheadBound down to the last one started,
  // as (parent, index of the node in it).
  bool SetAheadCursor(QTreeWidgetItem *node);
  QTreeWidgetItem *NextAhead();

  QTreeWidgetItem *FRoot;
  ISearchHost *FHost;
  TSearchScopes *FScopes;
  const TSearchSettings *FSettings;
  __TFoundNode FHit;
  // The sibling NextSibling or PrevSibling returned last, and its index.
  mutable QTreeWidgetItem *FHintParent = nullptr;
  mutable int FHintIndex = -1;
  QTreeWidgetItem *FAheadBound = nullptr;  // null: no reading ahead
  std::deque<QTreeWidgetItem *> FAhead;   // the items started ahead, oldest first
  std::vector<std::pair<QTreeWidgetItem *, int>> FAheadCursor;
};
