#include "TMyTreeView.h"

#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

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

void TMyTreeView::SetHierarchyLines(bool visible) {
  if (FHierarchyLines == visible) return;
  FHierarchyLines = visible;
  viewport()->update();
}

void TMyTreeView::drawBranches(QPainter *painter, const QRect &rect,
                               const QModelIndex &index) const {
  QTreeWidget::drawBranches(painter, rect, index);
  if (FHierarchyLines) DrawHierarchyLines(painter, rect, index);
}

// The branch area of a row holds one column of the indentation's width for each level above
// the node (and one for the node itself when the root is decorated), the node's own column
// next to its caption. In the node's column a line comes down from the node above, turns
// towards the caption and goes on down to the next sibling; in an ancestor's column a line
// passes through while that ancestor has a sibling still to come. The expand indicator the
// style drew stays clear.
void TMyTreeView::DrawHierarchyLines(QPainter *painter, const QRect &rect,
                                     const QModelIndex &index) const {
  const int indent = indentation();
  if (indent <= 0 || rect.width() < indent) return;
  const bool reverse = isRightToLeft();
  // Column k counts from the node's own column (0) towards the outermost ancestor.
  auto column = [&](int k) {
    return reverse ? QRect(rect.left() + k * indent, rect.top(), indent, rect.height())
                   : QRect(rect.right() + 1 - (k + 1) * indent, rect.top(), indent, rect.height());
  };
  auto hasNextSibling = [this](const QModelIndex &node) {
    return node.row() + 1 < model()->rowCount(node.parent());
  };

  const QColor text = palette().color(QPalette::Text);
  const QColor base = palette().color(QPalette::Base);
  QPen pen(QColor((text.red() + base.red()) / 2, (text.green() + base.green()) / 2,
                  (text.blue() + base.blue()) / 2));
  pen.setWidth(0);
  pen.setDashPattern({1.0, 1.0});
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, false);
  painter->setPen(pen);

  const QRect own = column(0);
  const int x = own.center().x();
  const int y = own.center().y();
  painter->save();
  if (model()->hasChildren(index)) {
    // Leave the expand indicator alone.
    const int half = qMin(indent, rect.height()) * 3 / 8;
    QRegion clip(rect);
    clip -= QRect(x - half, y - half, 2 * half + 1, 2 * half + 1);
    painter->setClipRegion(clip, Qt::IntersectClip);
  }
  const bool firstOfAll = !index.parent().isValid() && index.row() == 0;
  if (!firstOfAll) painter->drawLine(x, own.top(), x, y);
  if (hasNextSibling(index)) painter->drawLine(x, y, x, own.bottom());
  painter->drawLine(x, y, reverse ? own.left() : own.right(), y);
  painter->restore();

  int k = 1;
  for (QModelIndex ancestor = index.parent(); ancestor.isValid();
       ancestor = ancestor.parent(), ++k) {
    const QRect through = column(k);
    if (!through.intersects(rect)) break;  // the undecorated root level has no column
    if (hasNextSibling(ancestor))
      painter->drawLine(through.center().x(), through.top(), through.center().x(),
                        through.bottom());
  }
  painter->restore();
}
