#pragma once

#include <QStyledItemDelegate>

class TMyTreeView;
class TNodeIcons;

// Gives each painted node of the tree its icon, asked of the node icons at paint time: the
// normal image, or the selected image while the node is selected. Nodes get no icon while the
// icons are detached.
class TNodeIconDelegate : public QStyledItemDelegate {
 public:
  // Neither pointer is owned; the tree owns this delegate.
  TNodeIconDelegate(TMyTreeView *tree, const TNodeIcons *icons);
  // The node icons are going away; from now on no node gets an icon.
  void ForgetIcons() { FIcons = nullptr; }

 protected:
  void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

 private:
  TMyTreeView *FTree;
  const TNodeIcons *FIcons;
};
