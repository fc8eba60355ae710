#pragma once

#include <QObject>
#include <QPoint>
#include <functional>

class QAction;
class QKeyEvent;
class QMenu;
class QTreeWidgetItem;
class QWidget;
class TMyTreeView;
class TOutline;

// The outline's own commands: reload and expand or collapse, the outline menu, the keys of the
// tree, and the guards that keep the mouse and expansion away from items whose folders have
// vanished (each shows the engine's text and stops the action). Selection changes are guarded
// by the main window, which also shows the item.
class TOutlineCommands : public QObject {
  Q_OBJECT
 public:
  // outline is not owned and outlives this object; the menus belong to menuParent.
  TOutlineCommands(TOutline *outline, QWidget *menuParent);

  // The menu that pops up instead of the outline menu while no document is open.
  void SetFileMenu(QMenu *menu) { FFileMenu = menu; }

  // The outline menu, in order: "Linked Items" (a submenu, filled through ItemLinksMenuNeeded
  // and enabled when that left it an entry), a separator, "Reload", "Expand / Collapse", a
  // separator and "Hide Outline" (its owner connects it).
  QMenu *PopMenu_Outline = nullptr;
  QMenu *Menu_ItemLinks = nullptr;
  QAction *Menu_ReloadSubitems = nullptr;
  QAction *Menu_ExpandCollapse = nullptr;
  QAction *Menu_HideOutline = nullptr;

  // Reloads the selected node's subtree, expands it again (one level) when it was expanded,
  // and selects it afresh so that its content is shown anew.
  void Menu_ReloadSubitemsClick();
  // Collapses an expanded selected node with all its descendants, else expands them all.
  void Menu_ExpandCollapseClick();
  void PopMenu_OutlinePopup();

  // Handlers of the tree's announcements.
  void MyTreeView1KeyDown(QKeyEvent *event, bool &handled);
  void MyTreeView1_OnLButtonDown(const QPoint &position, bool &allowDefault);
  void MyTreeView1_OnRButtonDown(const QPoint &position, bool &allowDefault);
  void MyTreeView1ContextPopup(const QPoint &position);
  void MyTreeView1Expanding(QTreeWidgetItem *node, bool &allowExpansion);

  // Runs a menu at a point on the screen; tests put a recorder in its place.
  std::function<void(QMenu *menu, const QPoint &globalPosition)> PopUpMenu;

 signals:
  // The outline menu is about to show: whoever lists the selected item's links fills menu.
  void ItemLinksMenuNeeded(QMenu *menu);

 private:
  TOutline *FOutline;
  TMyTreeView *FTree;
  QMenu *FFileMenu = nullptr;
  // A right press refused by the guard takes the context menu that follows it with it.
  bool FRightPressRefused = false;
};
