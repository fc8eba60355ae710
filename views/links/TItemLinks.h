#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>

#include "__TFolderLinks.h"

class QMenu;
class TFrame_ItemLink;
class TOutline;

// The open document's item links as the main window offers them: the link table, read once
// per opened document, the "Linked Items" entries of the outline menu, and following a link
// to the item at its other end in the outline.
class TItemLinks : public QObject {
  Q_OBJECT

 public:
  // None of the pointers is owned. pane may be null (then every list is computed from the
  // table); areaVisible tells whether the item link area shows, the pane's visibility when
  // not given.
  TItemLinks(TOutline *outline, TFrame_ItemLink *pane, std::function<bool()> areaVisible = {});
  TItemLinks(const TItemLinks &) = delete;
  TItemLinks &operator=(const TItemLinks &) = delete;

  const __TFolderLinks &FolderLinks() const { return FFolderLinks; }

  // Empties the pane, then reads the open document's link table: the number of links, 0
  // without a table, -1 when it cannot be read or no document is open.
  int32_t LoadFolderLinks();
  // Fills the pane for itemPath; true when it lists something.
  bool ListItemLinks(const QString &itemPath);
  // The status figure while the pane is hidden: the number of links of itemPath, unresolved,
  // and a blank; empty without links.
  QString LinkCountText(const QString &itemPath) const;

  // Selects the item at the other end of link, seen from the selected node.
  bool GotoLink(const __TFolderLink *link);
  // Selects the node FindNodeByPath gives for path (the selection change then shows it) and
  // focuses the outline when it is visible. False when no node is found.
  bool GotoItemPath(const QString &path);
  // Replaces submenu's entries with one per link of the selected node ("Linked Items"); the
  // number of entries.
  int FillLinkedItemsMenu(QMenu *submenu);

  // The longest caption of a "Linked Items" entry.
  static constexpr int MenuCaptionLength = 64;

 signals:
  // After GotoItemPath selected the node of path.
  void ItemPathFollowed(const QString &path);

 private:
  bool AreaVisible() const;
  QString SelectedItemPath() const;
  void AddMenuEntry(QMenu *submenu, const QString &caption, const __TFolderLink *link);

  TOutline *FOutline;
  TFrame_ItemLink *FPane;
  std::function<bool()> FAreaVisible;
  __TFolderLinks FFolderLinks;
};
