/*
 * Runs a search over a document without a window. Load copies the engine's folder tree into nodes
 * under FRoot, and Search then hands that tree to TSearchWalk with this object as its host. The
 * walk calls back for item paths, existence checks and hits, which gather in FHits. Load must come
 * before FindNode and Search, which see only the nodes already read.
 */
#include "TDocumentSearch.h"

#include "MsgBox.h"
#include "TFindEntries.h"
#include "TNodeData.h"
#include "TSearchScopes.h"
#include "TSearchWalk.h"
#include "TVSK_DllWrapper.h"
#include "TextUtils.h"

namespace {

constexpr const char *RootPath = "\\Organizer\\data\\";
// Deeper outlines are cut off rather than read without end.
constexpr int MaxDepth = 4096;

}  // namespace

TDocumentSearch::TDocumentSearch(const TVSK_DllWrapper *dll, vsk_handle document)
    : FDll(dll), FDocument(document) {}

TDocumentSearch::~TDocumentSearch() = default;

bool TDocumentSearch::Load(bool showRemoved) {
  // Deletes the nodes of an earlier load, so pointers obtained from FindNode before are no longer
  // valid.
  qDeleteAll(FRoot.takeChildren());
  return LoadChildren(&FRoot, QString::fromLatin1(RootPath), showRemoved, 0);
}

bool TDocumentSearch::LoadChildren(QTreeWidgetItem *parent, const QString &path,
                                   bool showRemoved, int depth) {
  // Reaching the limit counts as success: the node just stays without children.
  if (depth > MaxDepth) return true;
  TFindEntries entries;
  if (FDll->EnumFolders(FDocument, path.toUtf8().constData(), &entries, showRemoved, 0) < 0)
    return false;
  for (size_t i = 0; i < entries.FolderNames.size(); ++i) {
    TNodeData data;
    data.Name = entries.FolderNames[i].Text;
    data.Attributes = entries.FolderNames[i].Value;
    // There may be fewer hints than names; the title is then empty.
    data.Title = i < entries.FolderHints.size() ? entries.FolderHints[i].Text : QString();
    auto *node = new TOutlineNode(data);
    parent->addChild(node);
    // A sub-folder that cannot be listed (a protected item without its password) keeps no
    // children; the walk reports it when it gets there.
    LoadChildren(node, path + data.Name + QLatin1Char('\\'), showRemoved, depth + 1);
  }
  return true;
}

// Climbs to FRoot, putting names in front: node B under A gives \Organizer\data\A\B\. FRoot itself
// gives just the root path.
QString TDocumentSearch::ItemPath(QTreeWidgetItem *node) const {
  QString names;
  for (QTreeWidgetItem *n = node; n && n != &FRoot; n = n->parent()) {
    const TNodeData *data = TOutlineNode::DataOf(n);
    names.prepend((data ? data->Name : QString()) + QLatin1Char('\\'));
  }
  return QString::fromLatin1(RootPath) + names;
}

QTreeWidgetItem *TDocumentSearch::FindNode(const QString &itemPath) const {
  QTreeWidgetItem *found = nullptr;
  std::vector<QTreeWidgetItem *> stack{const_cast<QTreeWidgetItem *>(&FRoot)};
  while (!stack.empty() && !found) {
    QTreeWidgetItem *n = stack.back();
    stack.pop_back();
    // Children are pushed last to first, so they are popped in outline order and the first match
    // in that order wins.
    for (int i = n->childCount(); i-- > 0;) stack.push_back(n->child(i));
    if (n != &FRoot && MyTools::SameTextAscii(ItemPath(n), itemPath)) found = n;
  }
  return found;
}

bool TDocumentSearch::ItemExists(QTreeWidgetItem *node) {
  return FDll->vsk_get_folder(FDocument, ItemPath(node).toUtf8().constData(), 0) != 0;
}

bool TDocumentSearch::AddToFoundList(const __TFoundNode &hit) {
  FHits.push_back(hit);
  return true;
}

int TDocumentSearch::Ask(const QString &, unsigned) {
  // Without a window nobody is asked: no rewind (found-list mode walks everything anyway).
  return MyTools::ButtonNo;
}

void TDocumentSearch::Search(const TSearchSettings &settings, QTreeWidgetItem *below) {
  FHits.clear();
  // Works on a copy, so the caller's settings stay as they are. The scopes and the walk receive
  // its address, so it has to outlive them.
  TSearchSettings s = settings;
  s.FoundList = true;
  s.Wrap = false;
  s.SubItemsOnly = below != nullptr;
  s.Below = true;
  TSearchScopes scopes(FDll, FDocument, &s);
  TSearchWalk walk(&FRoot, this, &scopes, &s);
  walk.Run(below);
}
