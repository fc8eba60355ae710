#pragma once

#include <QTreeWidget>

class QKeyEvent;
class QMouseEvent;
class QPainter;

// The outline's tree control: a QTreeWidget that announces changes before they happen and lets
// the listener refuse them. Every announcement is a direct signal whose bool argument starts
// true; a slot that sets it false stops the change.
class TMyTreeView : public QTreeWidget {
  Q_OBJECT
 public:
  explicit TMyTreeView(QWidget *parent = nullptr);

  // The node an index of this tree's model stands for (null for an invalid index).
  QTreeWidgetItem *NodeFromIndex(const QModelIndex &index) const { return itemFromIndex(index); }
  // Whether a caption is being edited.
  bool IsEditing() const { return state() == QAbstractItemView::EditingState; }
  // Dotted lines in the branch area that join each node to its parent and to its siblings.
  void SetHierarchyLines(bool visible);
  bool HierarchyLines() const { return FHierarchyLines; }

 signals:
  // Before the current node changes to node (null: to no node), from the mouse, the keyboard
  // or code. Refused, the current node and the selection stay as they are.
  void Changing(QTreeWidgetItem *node, bool &allowChange);
  // When node is about to show its children. Refused, the node stays collapsed.
  void Expanding(QTreeWidgetItem *node, bool &allowExpansion);
  // Mouse buttons pressed in the viewport, before the tree acts on them. Refused, the press
  // does nothing.
  void LButtonDown(const QPoint &position, bool &allowDefault);
  void RButtonDown(const QPoint &position, bool &allowDefault);
  // A key pressed in the tree, before the tree acts on it. Handled, the tree never sees it.
  void KeyDown(QKeyEvent *event, bool &handled);

 protected:
  void mousePressEvent(QMouseEvent *event) override;
  void mouseDoubleClickEvent(QMouseEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void drawBranches(QPainter *painter, const QRect &rect, const QModelIndex &index) const override;

 private:
  friend class TVetoingSelectionModel;
  bool AllowChange(const QModelIndex &index);
  void OnExpanded(const QModelIndex &index);
  void DrawHierarchyLines(QPainter *painter, const QRect &rect, const QModelIndex &index) const;

  bool FCollapsingRefused = false;
  bool FHierarchyLines = false;
};
