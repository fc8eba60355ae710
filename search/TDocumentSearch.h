#pragma once

#include <QString>
#include <QTreeWidgetItem>
#include <vector>

#include "ISearchHost.h"
#include "TSearchSettings.h"
#include "__TFoundNode.h"
#include "vsk/vsk.h"

class TVSK_DllWrapper;

// A found-list search over an open document without any window: the outline is read from the
// engine into nodes of its own, the walk runs over them, and the hits are collected in outline
// order. olvtool's find command and the tests use it.
class TDocumentSearch : public ISearchHost {
 public:
  TDocumentSearch(const TVSK_DllWrapper *dll, vsk_handle document);
  ~TDocumentSearch() override;
  TDocumentSearch(const TDocumentSearch &) = delete;
  TDocumentSearch &operator=(const TDocumentSearch &) = delete;

  // Reads the outline; false when the engine cannot list the top level.
  bool Load(bool showRemoved);
  // The node of itemPath ("\Organizer\data\A\B\"), compared without regard to ASCII case; null
  // when there is none.
  QTreeWidgetItem *FindNode(const QString &itemPath) const;

  // Searches the whole outline (below: the sub-items of that node only) in found-list mode.
  // Errors of the walk (an item that cannot be opened) leave as EMyLocaleException; the hits
  // collected so far stay.
  void Search(const TSearchSettings &settings, QTreeWidgetItem *below = nullptr);
  const std::vector<__TFoundNode> &Hits() const { return FHits; }
  // The parent of the top-level nodes.
  QTreeWidgetItem *Root() { return &FRoot; }

  // ISearchHost
  QString ItemPath(QTreeWidgetItem *node) const override;
  bool ItemExists(QTreeWidgetItem *node) override;
  bool AddToFoundList(const __TFoundNode &hit) override;
  int Ask(const QString &text, unsigned flags) override;

 private:
  bool LoadChildren(QTreeWidgetItem *parent, const QString &path, bool showRemoved, int depth);

  const TVSK_DllWrapper *FDll;
  vsk_handle FDocument;
  QTreeWidgetItem FRoot;
  std::vector<__TFoundNode> FHits;
};
