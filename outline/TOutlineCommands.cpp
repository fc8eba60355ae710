/*
 * Builds the outline's context menu and turns menu choices, keys and mouse presses into calls on
 * the outline and the tree. The constructor does the wiring; after that, handlers answer the tree
 * through bool references that decide whether it carries on with its own handling. Reload and
 * expand work on the current item, so a right press or menu request on a node makes that node
 * current before the menu shows. Presses on items, node menus and expansion first ask the outline
 * whether the folder still exists.
 */
#include "TOutlineCommands.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <vector>

#include "TBeginUpdate.h"
#include "TMyTreeView.h"
#include "TOutline.h"

namespace {

// Qt draws the text after a tab in the menu's shortcut column but registers no key for it:
// "Reload" with "F5" becomes "Reload\tF5", and the key itself works through MyTreeView1KeyDown.
QAction *NewItem(QMenu *menu, const char *name, const QString &caption, const QString &hint,
                 const QString &shortcut = QString()) {
  QAction *action =
      menu->addAction(shortcut.isEmpty() ? caption : caption + QLatin1Char('\t') + shortcut);
  action->setObjectName(QLatin1String(name));
  action->setStatusTip(hint);
  action->setToolTip(hint);
  return action;
}

// Uses its own stack, so deep nesting costs no call depth. Children are pushed last to first, so
// the first is popped first and nodes are handled from top to bottom, parents before children.
void SetExpandedWithDescendants(QTreeWidgetItem *node, bool expanded) {
  std::vector<QTreeWidgetItem *> pending{node};
  while (!pending.empty()) {
    QTreeWidgetItem *next = pending.back();
    pending.pop_back();
    if (next->childCount() == 0) continue;
    next->setExpanded(expanded);
    for (int i = next->childCount(); i-- > 0;) pending.push_back(next->child(i));
  }
}

}  // namespace

TOutlineCommands::TOutlineCommands(TOutline *outline, QWidget *menuParent)
    : QObject(menuParent), FOutline(outline), FTree(outline->Tree()) {
  PopMenu_Outline = new QMenu(menuParent);
  PopMenu_Outline->setObjectName(QStringLiteral("PopMenu_Outline"));
  Menu_ItemLinks = new QMenu(QStringLiteral("Linked Items"), PopMenu_Outline);
  Menu_ItemLinks->setObjectName(QStringLiteral("Menu_ItemLinks"));
  PopMenu_Outline->addMenu(Menu_ItemLinks)->setEnabled(false);
  PopMenu_Outline->addSeparator();
  Menu_ReloadSubitems =
      NewItem(PopMenu_Outline, "Menu_ReloadSubitems", QStringLiteral("Reload"),
              QStringLiteral("Reload all sub items and refresh view"), QStringLiteral("F5"));
  Menu_ExpandCollapse =
      NewItem(PopMenu_Outline, "Menu_ExpandCollapse", QStringLiteral("Expand / Collapse"),
              QStringLiteral("Collapse or expand all sub items"), QStringLiteral("Enter"));
  PopMenu_Outline->addSeparator();
  Menu_HideOutline = NewItem(PopMenu_Outline, "Menu_HideOutline", QStringLiteral("Hide Outline"),
                             QStringLiteral("Hide the outline area"));
  connect(Menu_ReloadSubitems, &QAction::triggered, this,
          &TOutlineCommands::Menu_ReloadSubitemsClick);
  connect(Menu_ExpandCollapse, &QAction::triggered, this,
          &TOutlineCommands::Menu_ExpandCollapseClick);
  connect(PopMenu_Outline, &QMenu::aboutToShow, this, &TOutlineCommands::PopMenu_OutlinePopup);
  PopUpMenu = [](QMenu *menu, const QPoint &globalPosition) { menu->exec(globalPosition); };

  // Qt gives the position of this request in viewport coordinates for a scrolling view, which is
  // why MyTreeView1ContextPopup maps it through the viewport.
  FTree->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(FTree, &QWidget::customContextMenuRequested, this,
          &TOutlineCommands::MyTreeView1ContextPopup);
  connect(FTree, &TMyTreeView::KeyDown, this, &TOutlineCommands::MyTreeView1KeyDown);
  connect(FTree, &TMyTreeView::LButtonDown, this, &TOutlineCommands::MyTreeView1_OnLButtonDown);
  connect(FTree, &TMyTreeView::RButtonDown, this, &TOutlineCommands::MyTreeView1_OnRButtonDown);
  connect(FTree, &TMyTreeView::Expanding, this, &TOutlineCommands::MyTreeView1Expanding);
}

void TOutlineCommands::Menu_ReloadSubitemsClick() {
  QTreeWidgetItem *node = FTree->currentItem();
  if (!node) return;
  // Read before LoadItems rebuilds the children, so that the state from before the reload can be
  // restored.
  const bool expanded = node->isExpanded();
  FOutline->LoadItems(node);
  if (expanded) node->setExpanded(true);
  // Selecting the node that is already current would count as no change, so the selection passes
  // through no node first.
  FTree->setCurrentItem(nullptr);
  FTree->setCurrentItem(node);
}

void TOutlineCommands::Menu_ExpandCollapseClick() {
  QTreeWidgetItem *node = FTree->currentItem();
  if (!node) return;
  TBeginUpdate_TreeNodes update(FTree);
  // The selected node alone decides the direction; descendants follow it whatever their own state
  // was.
  SetExpandedWithDescendants(node, !node->isExpanded());
}

void TOutlineCommands::PopMenu_OutlinePopup() {
  // Old entries go first, so the enabled state set below depends only on what the listeners add
  // this time.
  Menu_ItemLinks->clear();
  emit ItemLinksMenuNeeded(Menu_ItemLinks);
  Menu_ItemLinks->menuAction()->setEnabled(!Menu_ItemLinks->actions().isEmpty());
  QTreeWidgetItem *node = FTree->currentItem();
  const QString caption = !node                ? QStringLiteral("Expand / Collapse")
                          : node->isExpanded() ? QStringLiteral("Collapse")
                                               : QStringLiteral("Expand");
  // setText replaces the whole text, so the tab and the key hint have to be added again.
  Menu_ExpandCollapse->setText(caption + QStringLiteral("\tEnter"));
  Menu_ExpandCollapse->setEnabled(node && node->childCount() > 0);
}

void TOutlineCommands::MyTreeView1KeyDown(QKeyEvent *event, bool &handled) {
  // The keypad modifier is not in this mask, so Enter on the keypad still works.
  if (event->modifiers() & (Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier)) return;
  if (FTree->IsEditing()) return;
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      Menu_ExpandCollapseClick();
      // Set even when no node is current, so the tree does not act on the key either.
      handled = true;
      break;
    case Qt::Key_F5:
      Menu_ReloadSubitemsClick();
      handled = true;
      break;
    default: break;
  }
}

void TOutlineCommands::MyTreeView1_OnLButtonDown(const QPoint &position, bool &allowDefault) {
  QTreeWidgetItem *node = FTree->itemAt(position);
  // Only a press on the item itself; the expand button and the indent are the expansion's.
  if (!node || !FTree->visualItemRect(node).contains(position)) return;
  allowDefault = FOutline->ItemExists(node);
}

void TOutlineCommands::MyTreeView1_OnRButtonDown(const QPoint &position, bool &allowDefault) {
  // Cleared at every right press, so a refusal that no menu request followed cannot swallow a
  // later menu.
  FRightPressRefused = false;
  QTreeWidgetItem *node = FTree->itemAt(position);
  if (!node) return;
  allowDefault = FOutline->ItemExists(node);
  if (allowDefault)
    FTree->setCurrentItem(node);
  else
    FRightPressRefused = true;
}

void TOutlineCommands::MyTreeView1ContextPopup(const QPoint &position) {
  if (FRightPressRefused) {
    FRightPressRefused = false;
    return;
  }
  // The shifted point serves both the hit test and the menu: a request at (10, 20) looks for a
  // node at (10, 19) and opens the menu there.
  const QPoint point = position - QPoint(0, 1);
  const QPoint global = FTree->viewport()->mapToGlobal(point);
  if (FOutline->Document() == 0) {
    if (FFileMenu) PopUpMenu(FFileMenu, global);
    return;
  }
  QTreeWidgetItem *node = FTree->itemAt(point);
  // On empty space the menu applies to the current node. With none it still opens, and
  // PopMenu_OutlinePopup disables "Expand / Collapse".
  if (!node) node = FTree->currentItem();
  if (node) {
    if (!FOutline->ItemExists(node)) return;
    FTree->setCurrentItem(node);
  }
  PopUpMenu(PopMenu_Outline, global);
}

// Expansion by code is announced too, so this also runs for nodes that SetExpandedWithDescendants
// opens. Collapsing is not checked.
void TOutlineCommands::MyTreeView1Expanding(QTreeWidgetItem *node, bool &allowExpansion) {
  allowExpansion = FOutline->ItemExists(node);
}
