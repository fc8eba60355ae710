/*
 * Keeps the link table of the open document and links it with the outline and the pane.
 * LoadFolderLinks fills the table; the lists, counts and menu entries are then drawn from it. A
 * link chosen in the pane or in the menu goes through GotoLink, which picks the far end, to
 * GotoItemPath, which selects the node. Pane rows and menu entries hold addresses inside the
 * table, so both are good only until the next load.
 */
#include "TItemLinks.h"

#include <QAction>
#include <QMenu>
#include <QTreeWidgetItem>
#include <vector>

#include "LoadFolderLinks.h"
#include "TFrame_ItemLink.h"
#include "TMyTreeView.h"
#include "TOutline.h"
#include "TWaitCursor.h"

TItemLinks::TItemLinks(TOutline *outline, TFrame_ItemLink *pane, std::function<bool()> areaVisible)
    : FOutline(outline), FPane(pane), FAreaVisible(std::move(areaVisible)) {
  if (FPane) {
    connect(FPane, &TFrame_ItemLink::GotoLinkRequested, this,
            [this](const __TFolderLink *link) { GotoLink(link); });
  }
}

int32_t TItemLinks::LoadFolderLinks() {
  // The pane's rows point into the table about to be replaced.
  if (FPane) FPane->Clear();
  if (!FOutline) {
    // Without an outline the result matches a failed read: an empty table and -1.
    FFolderLinks.Clear();
    return -1;
  }
  // The leading "::" reaches the free function; the bare name would find this method.
  return ::LoadFolderLinks(FFolderLinks, FOutline->Engine(), FOutline->Document());
}

bool TItemLinks::ListItemLinks(const QString &itemPath) {
  return FPane && FPane->ListItemLinks(itemPath, &FFolderLinks);
}

QString TItemLinks::LinkCountText(const QString &itemPath) const {
  // Far ends are not looked up here: with five links, one of them leading to no node, this gives
  // "5 " where the pane would show "4 ".
  const int32_t count = FFolderLinks.CountLinksOf(itemPath);
  return count > 0 ? QString::number(count) + QLatin1Char(' ') : QString();
}

bool TItemLinks::AreaVisible() const {
  if (FAreaVisible) return FAreaVisible();
  return FPane && FPane->isVisible();
}

QString TItemLinks::SelectedItemPath() const {
  QTreeWidgetItem *node = FOutline && FOutline->Tree() ? FOutline->Tree()->currentItem() : nullptr;
  return TOutline::ItemPath(node);
}

bool TItemLinks::GotoLink(const __TFolderLink *link) {
  if (!link) return false;
  TWaitCursor wait;
  // The far end is taken from the node selected now, not from the item the pane was filled for;
  // with a node at neither end the path is empty.
  return GotoItemPath(link->OtherEnd(SelectedItemPath()));
}

bool TItemLinks::GotoItemPath(const QString &path) {
  if (!FOutline || !FOutline->Tree()) return false;
  QTreeWidgetItem *node = FOutline->FindNodeByPath(path);
  if (!node) return false;
  TMyTreeView *tree = FOutline->Tree();
  tree->setCurrentItem(node);
  // The outline refuses a node whose folder has vanished meanwhile (and says so).
  if (tree->currentItem() != node) return false;
  if (tree->isVisible()) tree->setFocus();
  // The path is passed on as asked for, even when the node found is an ancestor of it.
  emit ItemPathFollowed(path);
  return true;
}

void TItemLinks::AddMenuEntry(QMenu *submenu, const QString &caption, const __TFolderLink *link) {
  // Cutting comes before the doubling of "&", so the limit counts visible characters and no "&&"
  // is split.
  const QString cut = caption.left(MenuCaptionLength);
  // "&" would otherwise mark the next letter as the entry's key.
  QAction *entry = submenu->addAction(QString(cut).replace(QLatin1Char('&'), QLatin1String("&&")));
  entry->setStatusTip(QStringLiteral("Goto: '") + cut + QLatin1Char('\''));
  entry->setData(QVariant::fromValue(reinterpret_cast<quintptr>(link)));
  connect(entry, &QAction::triggered, this, [this, link] { GotoLink(link); });
}

int TItemLinks::FillLinkedItemsMenu(QMenu *submenu) {
  if (!submenu) return 0;
  // Clearing deletes the actions the menu owns, and their connections to old links go with them.
  submenu->clear();
  // With the area showing, the pane's rows are reused and no node is looked up again; this relies
  // on the pane listing the selected item.
  if (AreaVisible() && FPane) {
    for (int row = 0; row < FPane->RowCount(); ++row) {
      if (const __TFolderLink *link = FPane->RowLink(row))
        AddMenuEntry(submenu, FPane->RowCaption(row), link);
    }
  } else if (FOutline) {
    TWaitCursor wait;
    const QString itemPath = SelectedItemPath();
    std::vector<int32_t> indexes;
    FFolderLinks.LinksOf(itemPath, indexes);
    for (const int32_t index : indexes) {
      const __TFolderLink *link = FFolderLinks.At(index);
      if (!link) continue;
      if (QTreeWidgetItem *node = FOutline->FindNodeByPath(link->OtherEnd(itemPath)))
        AddMenuEntry(submenu, node->text(0), link);
    }
  }
  return static_cast<int>(submenu->actions().size());
}
