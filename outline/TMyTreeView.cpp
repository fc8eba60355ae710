#include "TMyTreeView.h"

#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>

// Routes every change of the current index through the tree's Changing announcement. The view
// moves the current index before it selects, so a selection that names anything other than the
// current index belongs to a refused move and is dropped too.
class TVetoingSelectionModel : public QItemSelectionModel {
 public:
  TVetoingSelectionModel(QAbstractItemModel *model, TMyTreeView *tree)
      : QItemSelectionModel(model, tree), FTree(tree) {}

  void setCurrentIndex(const QModelIndex &index,
                       QItemSelectionModel::SelectionFlags command) override {
    if (index != currentIndex() && !FTree->AllowChange(index)) return;
    QItemSelectionModel::setCurrentIndex(index, command);
  }

  void select(const QItemSelection &selection,
              QItemSelectionModel::SelectionFlags command) override {
    if (command & QItemSelectionModel::Select) {
      for (const QModelIndex &index : selection.indexes())
        if (index.row() != currentIndex().row() || index.parent() != currentIndex().parent())
          return;
    }
    QItemSelectionModel::select(selection, command);
  }
  using QItemSelectionModel::select;

 private:
  TMyTreeView *FTree;
};

TMyTreeView::TMyTreeView(QWidget *parent) : QTreeWidget(parent) {
  setHeaderHidden(true);
  setColumnCount(1);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setUniformRowHeights(true);
  QItemSelectionModel *old = selectionModel();
  auto *vetoing = new TVetoingSelectionModel(model(), this);
  setSelectionModel(vetoing);
  delete old;
  // QTreeWidget wires its item signals to the selection model it was built with; the vetoing
  // model takes its place, so the tree's own signals are given their source back here.
  connect(vetoing, &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex &current, const QModelIndex &previous) {
            emit currentItemChanged(itemFromIndex(current), itemFromIndex(previous));
          });
  connect(vetoing, &QItemSelectionModel::selectionChanged, this,
          &QTreeWidget::itemSelectionChanged);
  connect(this, &QTreeView::expanded, this, &TMyTreeView::OnExpanded);
}

bool TMyTreeView::AllowChange(const QModelIndex &index) {
  bool allow = true;
  emit Changing(itemFromIndex(index), allow);
  return allow;
}

// Expansion has many roads (mouse, keys, code); all of them end here, so the refusal is
// applied once the view has marked the node open and before anything is painted.
void TMyTreeView::OnExpanded(const QModelIndex &index) {
  if (FCollapsingRefused) return;
  // expandAll() marks leaves open too; a node without children shows nothing, so it is not
  // announced (a listener may ask the engine, even for a password, to decide).
  if (QTreeWidgetItem *node = itemFromIndex(index); node && node->childCount() == 0) return;
  bool allow = true;
  emit Expanding(itemFromIndex(index), allow);
  if (allow) return;
  FCollapsingRefused = true;
  collapse(index);
  FCollapsingRefused = false;
}

void TMyTreeView::mousePressEvent(QMouseEvent *event) {
  bool allow = true;
  if (event->button() == Qt::LeftButton) emit LButtonDown(event->position().toPoint(), allow);
  if (event->button() == Qt::RightButton) emit RButtonDown(event->position().toPoint(), allow);
  if (allow) QTreeWidget::mousePressEvent(event);
}

void TMyTreeView::mouseDoubleClickEvent(QMouseEvent *event) {
  bool allow = true;
  if (event->button() == Qt::LeftButton) emit LButtonDown(event->position().toPoint(), allow);
  if (allow) QTreeWidget::mouseDoubleClickEvent(event);
}

void TMyTreeView::keyPressEvent(QKeyEvent *event) {
  bool handled = false;
  emit KeyDown(event, handled);
  if (handled)
    event->accept();
  else
    QTreeWidget::keyPressEvent(event);
}
