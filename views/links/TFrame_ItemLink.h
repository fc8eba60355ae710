#pragma once

#include <QIcon>
#include <QPoint>
#include <QString>
#include <functional>

#include "TViewerFrame.h"

class QAction;
class QMenu;
class QStandardItemModel;
class QTreeView;
class QTreeWidgetItem;
class TOutline;
struct __TFolderLink;
class __TFolderLinks;
class __TViewerOptions;

// The item link pane below the outline: one row per link of the shown item, captioned and
// iconed like the outline node at the link's other end. Rows point into the link table, which
// outlives them: whoever replaces the table empties the pane first.
class TFrame_ItemLink : public TViewerFrame {
  Q_OBJECT

 public:
  // Neither pointer is owned; both outlive the pane. The outline resolves linked paths to
  // nodes; the options give the list the outline's font and colour.
  TFrame_ItemLink(TOutline *outline, __TViewerOptions *options, QWidget *parent = nullptr);
  ~TFrame_ItemLink() override;

  // How a node's icon is found; without one, the tree item's own icon.
  using TNodeIconLookup = std::function<QIcon(QTreeWidgetItem *)>;
  void SetNodeIconLookup(TNodeIconLookup lookup) { FNodeIcon = std::move(lookup); }
  // The text the hint line shows while the pointer rests on the list.
  void SetIdleBanner(const QString &banner) { FIdleBanner = banner; }

  // Refills the list with the links of itemPath that resolve to a node (a link to a vanished
  // item shows its nearest existing ancestor); true when it has rows. The status follows.
  bool ListItemLinks(const QString &itemPath, const __TFolderLinks *table);
  // Empties the list and its status.
  void Clear();
  // The row count and a blank, or empty without rows, to LinkStatusChanged.
  void UpdateLinkStatus();
  // Font from "OutlineFont", colour from "OutlineBkColor", the banner as hint: the list looks
  // like the outline.
  void ApplyLinkListOptions();

  int RowCount() const;
  QString RowCaption(int row) const;
  QIcon RowIcon(int row) const;
  // The link a row stands for; null outside the list.
  const __TFolderLink *RowLink(int row) const;

  // Handlers.
  void Menu_GoClick();
  void ListView2ContextPopup(const QPoint &at);
  void PopMenu_ItemLinkPopup();

  QTreeView *ListView2 = nullptr;
  QMenu *PopMenu_ItemLink = nullptr;
  QAction *Menu_Go = nullptr;
  QAction *Menu_HideLinkArea = nullptr;

 signals:
  // "Go" on a row: the window selects the item at the link's other end.
  void GotoLinkRequested(const __TFolderLink *link);
  // "Hide Link Area".
  void HideLinkAreaRequested();
  // The "Item Links" status figure.
  void LinkStatusChanged(const QString &text);

 private:
  // The focused row when it is selected, else the first selected row; -1 for none.
  int ChosenRow() const;

  TOutline *FOutline;
  __TViewerOptions *FOptions;
  QStandardItemModel *FModel = nullptr;
  TNodeIconLookup FNodeIcon;
  QString FIdleBanner;
};
