#include "TNodeIconDelegate.h"

#include "TMyTreeView.h"
#include "TNodeIcons.h"

TNodeIconDelegate::TNodeIconDelegate(TMyTreeView *tree, const TNodeIcons *icons)
    : QStyledItemDelegate(tree), FTree(tree), FIcons(icons) {}

void TNodeIconDelegate::initStyleOption(QStyleOptionViewItem *option,
                                        const QModelIndex &index) const {
  QStyledItemDelegate::initStyleOption(option, index);
  if (!FIcons || !FIcons->Attached()) return;
  int image = FIcons->NodeIconIndex(FTree->NodeFromIndex(index));
  if (option->state & QStyle::State_Selected) image = FIcons->SelectedIndex(image);
  // Every row keeps the room of an icon, so captions line up whether a node has one or not.
  option->features |= QStyleOptionViewItem::HasDecoration;
  option->decorationSize = QSize(16, 16);
  option->icon = FIcons->Image(image);
}
