/*
 * Shows the links of one item as a flat list and reports what the user does with a row through
 * signals. ListItemLinks asks the table for the item's link numbers, lets the outline find the
 * node at each far end and stores the link's address in the row. Menu_GoClick, reached from the
 * menu or a double click, takes the row from ChosenRow, reads that address back through RowLink
 * and emits it. Each refill or emptying ends in UpdateLinkStatus, so the status figure follows the
 * rows.
 */
#include "TFrame_ItemLink.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QStandardItemModel>
#include <QTreeView>
#include <QTreeWidgetItem>
#include <QVBoxLayout>
#include <vector>

#include "TOutline.h"
#include "TWaitCursor.h"
#include "TextUtils.h"
#include "__TFolderLinks.h"
#include "__TViewerOptions.h"

namespace {

// The row's link, kept beside its caption; the table owns it.
constexpr int LinkRole = Qt::UserRole + 1;

}  // namespace

TFrame_ItemLink::TFrame_ItemLink(TOutline *outline, __TViewerOptions *options, QWidget *parent)
    : TViewerFrame(parent), FOutline(outline), FOptions(options) {
  setObjectName(QStringLiteral("Frame_ItemLink"));
  setFocusPolicy(Qt::StrongFocus);

  FModel = new QStandardItemModel(0, 1, this);
  FModel->setHorizontalHeaderLabels({QStringLiteral("Title")});
  ListView2 = new QTreeView(this);
  ListView2->setObjectName(QStringLiteral("ListView2"));
  ListView2->setModel(FModel);
  // Without header, branch marks and expanding, the tree view looks like a plain list.
  ListView2->setHeaderHidden(true);
  ListView2->header()->setStretchLastSection(true);  // the one column fills the list
  ListView2->setRootIsDecorated(false);
  ListView2->setItemsExpandable(false);
  ListView2->setUniformRowHeights(true);
  ListView2->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView2->setSelectionMode(QAbstractItemView::SingleSelection);
  ListView2->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListView2->setIconSize(QSize(16, 16));
  // With this policy the view emits customContextMenuRequested instead of handling the menu event
  // itself; the connection below depends on it.
  ListView2->setContextMenuPolicy(Qt::CustomContextMenu);
  // The selection stays as visible without the focus as with it.
  QPalette palette = ListView2->palette();
  // ApplyLinkListOptions starts from the view's current palette, so these colours survive a later
  // change of options.
  for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
    palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
  ListView2->setPalette(palette);
  // Focus given to the frame lands on the list, so callers need not know the inner view.
  setFocusProxy(ListView2);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(ListView2);

  PopMenu_ItemLink = new QMenu(this);
  PopMenu_ItemLink->setObjectName(QStringLiteral("PopMenu_ItemLink"));
  Menu_Go = PopMenu_ItemLink->addAction(QStringLiteral("Go"));
  Menu_Go->setObjectName(QStringLiteral("Menu_Go"));
  Menu_Go->setStatusTip(QStringLiteral("Jump to the linked item"));
  PopMenu_ItemLink->addSeparator();
  Menu_HideLinkArea = PopMenu_ItemLink->addAction(QStringLiteral("Hide Link Area"));
  Menu_HideLinkArea->setObjectName(QStringLiteral("Menu_HideLinkArea"));
  Menu_HideLinkArea->setStatusTip(QStringLiteral("Hide the link box"));

  connect(Menu_Go, &QAction::triggered, this, &TFrame_ItemLink::Menu_GoClick);
  connect(Menu_HideLinkArea, &QAction::triggered, this, &TFrame_ItemLink::HideLinkAreaRequested);
  // aboutToShow comes before the menu is drawn, so "Go" is enabled or greyed in time.
  connect(PopMenu_ItemLink, &QMenu::aboutToShow, this, &TFrame_ItemLink::PopMenu_ItemLinkPopup);
  connect(ListView2, &QWidget::customContextMenuRequested, this,
          &TFrame_ItemLink::ListView2ContextPopup);
  // The signal's index is dropped, since the slot takes no argument; the row comes from ChosenRow.
  connect(ListView2, &QAbstractItemView::doubleClicked, this, &TFrame_ItemLink::Menu_GoClick);
}

TFrame_ItemLink::~TFrame_ItemLink() = default;

// A link whose far end gives no node is left out, so a row number is not a link number. A null
// table or outline simply leaves the list empty.
bool TFrame_ItemLink::ListItemLinks(const QString &itemPath, const __TFolderLinks *table) {
  // Painting stops while the rows are replaced, so the half-filled list is not drawn; an early
  // return before it is switched on again would leave the list frozen.
  ListView2->setUpdatesEnabled(false);
  FModel->removeRows(0, FModel->rowCount());
  std::vector<int32_t> indexes;
  if (table && FOutline) table->LinksOf(itemPath, indexes);
  QList<QStandardItem *> rows;
  for (const int32_t index : indexes) {
    const __TFolderLink *link = table->At(index);
    if (!link) continue;
    QTreeWidgetItem *node = FOutline->FindNodeByPath(link->OtherEnd(itemPath));
    if (!node) continue;
    auto *row = new QStandardItem(node->text(0));
    row->setIcon(FNodeIcon ? FNodeIcon(node) : node->icon(0));
    // The address is kept as an integer, and RowLink must cast it back the same way.
    row->setData(QVariant::fromValue(reinterpret_cast<quintptr>(link)), LinkRole);
    row->setEditable(false);
    rows << row;
  }
  // One column: each row is one item, appended in one step.
  for (QStandardItem *row : rows) FModel->appendRow(row);
  ListView2->setUpdatesEnabled(true);
  UpdateLinkStatus();
  return FModel->rowCount() > 0;
}

void TFrame_ItemLink::Clear() {
  FModel->removeRows(0, FModel->rowCount());
  UpdateLinkStatus();
}

void TFrame_ItemLink::UpdateLinkStatus() {
  const int rows = FModel->rowCount();
  // Three rows give "3 " with the blank; no rows give an empty string, which lets the listener
  // blank its figure.
  emit LinkStatusChanged(rows > 0 ? QString::number(rows) + QLatin1Char(' ') : QString());
}

void TFrame_ItemLink::ApplyLinkListOptions() {
  // Without options an empty description goes to the decoders, and the background colour stays as
  // it is.
  const QString description = FOptions ? FOptions->OutlineFont() : QString();
  const QFont font = MyTools::DecodeQFont(description, QStringLiteral("MS Sans Serif"), 8);
  ListView2->setFont(font);
  QPalette palette = ListView2->palette();
  palette.setColor(QPalette::Text,
                   MyTools::ColorToQColor(MyTools::DecodeFontColor(description, 0)));
  if (FOptions) palette.setColor(QPalette::Base, MyTools::ColorToQColor(FOptions->OutlineBkColor()));
  ListView2->setPalette(palette);
  // The hint's short part is empty: no tool tip of its own, the banner goes to the hint line.
  ListView2->setToolTip(QString());
  // The banner is copied here, so a text set later with SetIdleBanner shows only after the next
  // call.
  ListView2->setStatusTip(FIdleBanner);
}

int TFrame_ItemLink::RowCount() const { return FModel->rowCount(); }

QString TFrame_ItemLink::RowCaption(int row) const {
  const QStandardItem *item = FModel->item(row);
  return item ? item->text() : QString();
}

QIcon TFrame_ItemLink::RowIcon(int row) const {
  const QStandardItem *item = FModel->item(row);
  return item ? item->icon() : QIcon();
}

const __TFolderLink *TFrame_ItemLink::RowLink(int row) const {
  // The model gives null for a row it does not have, -1 included, so ChosenRow's result can be
  // passed in unchecked.
  const QStandardItem *item = FModel->item(row);
  if (!item) return nullptr;
  return reinterpret_cast<const __TFolderLink *>(item->data(LinkRole).value<quintptr>());
}

int TFrame_ItemLink::ChosenRow() const {
  const QItemSelectionModel *selection = ListView2->selectionModel();
  const QModelIndex current = ListView2->currentIndex();
  // The current index can stay valid after its row was deselected, hence the test of the selection
  // too.
  if (current.isValid() && selection->isRowSelected(current.row(), QModelIndex()))
    return current.row();
  const QModelIndexList selected = selection->selectedRows();
  return selected.isEmpty() ? -1 : selected.first().row();
}

void TFrame_ItemLink::Menu_GoClick() {
  const __TFolderLink *link = RowLink(ChosenRow());
  if (!link) return;
  TWaitCursor wait;
  emit GotoLinkRequested(link);
}

void TFrame_ItemLink::ListView2ContextPopup(const QPoint &at) {
  // The view reports the position in its viewport's coordinates, so it is the viewport that maps
  // it to the screen.
  PopMenu_ItemLink->popup(ListView2->viewport()->mapToGlobal(at));
}

void TFrame_ItemLink::PopMenu_ItemLinkPopup() {
  Menu_Go->setEnabled(ChosenRow() >= 0);
}
