/*
 * Walks the item tree from a start node, downward, upward or within one node's subtree, and
 * searches the items it reaches. Run picks the direction, and _search_nodes runs the enabled
 * scopes on one item, all filling the shared FHit. In step mode the first match ends the walk; in
 * found-list mode matches go to the host's list and the walk runs on. Downward list walks also
 * have the scopes start work on coming items early, which needs FAhead to stay in step with the
 * scopes' own queue.
 */
#include "TSearchWalk.h"

#include <QTreeWidgetItem>
#include <algorithm>

#include "EMyLocaleException.h"
#include "ISearchHost.h"
#include "MsgBox.h"

namespace {

[[noreturn]] void Abort(const char *where) {
  throw EMyLocaleException(".userabort", QString(), QString::fromLatin1(where), QString(),
                           QString());
}

}  // namespace

TSearchWalk::TSearchWalk(QTreeWidgetItem *root, ISearchHost *host, TSearchScopes *scopes,
                         const TSearchSettings *settings)
    : FRoot(root), FHost(host), FScopes(scopes), FSettings(settings) {}

// Null stands for the top level, whether Qt reports no parent or FRoot itself, so climbs end below
// FRoot.
QTreeWidgetItem *TSearchWalk::ParentOf(QTreeWidgetItem *node) const {
  QTreeWidgetItem *parent = node->parent();
  return parent == FRoot ? nullptr : parent;
}

int TSearchWalk::IndexOf(QTreeWidgetItem *parent, QTreeWidgetItem *node) const {
  // A walk asks for the sibling of the sibling it was given last: looking the node up from the
  // start of a long list of siblings each time would cost time squared in their number.
  if (parent == FHintParent && FHintIndex >= 0 && FHintIndex < parent->childCount() &&
      parent->child(FHintIndex) == node)
    return FHintIndex;
  // The hint counts only if the child at that position is node, so a changed tree costs this
  // slower lookup, not a wrong index.
  return parent->indexOfChild(node);
}

QTreeWidgetItem *TSearchWalk::NextSibling(QTreeWidgetItem *node) const {
  QTreeWidgetItem *parent = node->parent() ? node->parent() : FRoot;
  const int index = IndexOf(parent, node);
  if (index + 1 >= parent->childCount()) return nullptr;
  FHintParent = parent;
  FHintIndex = index + 1;
  return parent->child(index + 1);
}

QTreeWidgetItem *TSearchWalk::PrevSibling(QTreeWidgetItem *node) const {
  QTreeWidgetItem *parent = node->parent() ? node->parent() : FRoot;
  const int index = IndexOf(parent, node);
  if (index <= 0) return nullptr;
  FHintParent = parent;
  FHintIndex = index - 1;
  return parent->child(index - 1);
}

QTreeWidgetItem *TSearchWalk::NextInOrder(QTreeWidgetItem *node) const {
  if (!node) return FRoot->childCount() > 0 ? FRoot->child(0) : nullptr;
  if (node->childCount() > 0) return node->child(0);
  // A leaf is followed by the next sibling of itself or of its nearest ancestor that has one: in
  // A(a1, a2), B the node after a2 is B.
  for (QTreeWidgetItem *n = node; n; n = ParentOf(n))
    if (QTreeWidgetItem *next = NextSibling(n)) return next;
  return nullptr;
}

QTreeWidgetItem *TSearchWalk::PrevInOrder(QTreeWidgetItem *node) const {
  if (!node) return LastNode();
  QTreeWidgetItem *n = PrevSibling(node);
  // In A(a1, a2), B the node before a1 is its parent A, while the one before B is a2, reached by
  // the descent below.
  if (!n) return ParentOf(node);
  while (n->childCount() > 0) n = n->child(n->childCount() - 1);
  return n;
}

QTreeWidgetItem *TSearchWalk::LastNode() const {
  if (FRoot->childCount() == 0) return nullptr;
  QTreeWidgetItem *n = FRoot->child(FRoot->childCount() - 1);
  while (n->childCount() > 0) n = n->child(n->childCount() - 1);
  return n;
}

// Counting stops at atLeast, so asking whether there are two nodes does not walk a large tree.
int TSearchWalk::NodeCount(int atLeast) const {
  int count = 0;
  for (QTreeWidgetItem *n = NextInOrder(nullptr); n && count < atLeast; n = NextInOrder(n)) ++count;
  return count;
}

QTreeWidgetItem *TSearchWalk::NextSearchItem(QTreeWidgetItem *node) {
  if (FRoot->childCount() == 0) return nullptr;
  if (!node) return FRoot->child(0);
  QTreeWidgetItem *n = NextInOrder(node);
  while (n) {
    if (FHost->ItemExists(n)) return n;
    // The item and its whole subtree are skipped; the walk goes on after them.
    QTreeWidgetItem *after = nullptr;
    for (QTreeWidgetItem *a = n; a && !after; a = ParentOf(a)) after = NextSibling(a);
    n = after;
  }
  return nullptr;
}

QTreeWidgetItem *TSearchWalk::PrevSearchItem(QTreeWidgetItem *node) {
  if (FRoot->childCount() == 0) return nullptr;
  if (!node) return LastNode();
  QTreeWidgetItem *n = PrevInOrder(node);
  while (n) {
    if (FHost->ItemExists(n)) return n;
    QTreeWidgetItem *before = PrevSibling(n);
    n = before ? before : ParentOf(n);
  }
  return nullptr;
}

bool TSearchWalk::Run(QTreeWidgetItem *start) {
  // A null bound switches reading ahead off. Downward walks set their own; the upward walk leaves
  // it null, as NextAhead moves only downward.
  FAheadBound = nullptr;
  if (FSettings->SubItemsOnly) return start ? FindInSubItems(start) : false;
  return FSettings->Below ? _find_next_node(start) : _find_prev_node(start);
}

// True stops the walk. In found-list mode the result is false even after a match, so Run then
// returns false however many items matched.
bool TSearchWalk::SearchOne(QTreeWidgetItem *node) {
  FHost->SearchProgress(QStringLiteral("Search '") + node->text(0) + QLatin1Char('\''));
  return _search_nodes(node) && !FSettings->FoundList;
}

bool TSearchWalk::AskRewind(bool downward) {
  const QString text =
      FSettings->FoundList
          ? QStringLiteral("Do you want to rewind and go on searching?")
          : downward ? QStringLiteral("Search below for '%1' not found. Do you want to rewind "
                                      "and go on searching?")
                           .arg(FSettings->Text)
                     : QStringLiteral("Search above for '%1' not found. Do you want to rewind "
                                      "and go on searching ?")
                           .arg(FSettings->Text);
  const int answer =
      FHost->Ask(text, MyTools::MsgBoxYesNoCancel | MyTools::MsgBoxIconQuestion);
  if (answer == MyTools::ButtonYes) return true;
  if (answer == MyTools::ButtonNo) return false;
  // Cancel ends the whole search by exception, while No merely ends the walk with false.
  Abort("TMainForm::_find_next_node()");
}

bool TSearchWalk::_find_next_node(QTreeWidgetItem *start) {
  if (FSettings->SubItemsOnly) return start ? FindInSubItems(start) : false;
  if (FRoot->childCount() == 0) return false;
  FAheadBound = FRoot;
  for (QTreeWidgetItem *n = NextSearchItem(start); n; n = NextSearchItem(n))
    if (SearchOne(n)) return true;
  // A walk from a null start has covered the tree already, so it never rewinds. With A, B, C, D
  // and start B, the first pass takes C and D, the second A and B.
  if (!start || !FSettings->Wrap || NodeCount(2) < 2 || !AskRewind(true)) return false;
  for (QTreeWidgetItem *n = NextSearchItem(nullptr); n; n = NextSearchItem(n)) {
    if (SearchOne(n)) return true;
    if (n == start) break;
  }
  return false;
}

bool TSearchWalk::_find_prev_node(QTreeWidgetItem *start) {
  if (FRoot->childCount() == 0) return false;
  FAheadBound = nullptr;
  for (QTreeWidgetItem *n = PrevSearchItem(start); n; n = PrevSearchItem(n))
    if (SearchOne(n)) return true;
  if (!start || !FSettings->Wrap || NodeCount(2) < 2 || !AskRewind(false)) return false;
  for (QTreeWidgetItem *n = PrevSearchItem(nullptr); n; n = PrevSearchItem(n)) {
    if (SearchOne(n)) return true;
    if (n == start) break;
  }
  return false;
}

bool TSearchWalk::FindInSubItems(QTreeWidgetItem *parent) {
  // Set by the outermost call; the recursive calls keep it, so reading ahead spans the whole
  // subtree of the first parent.
  if (!FAheadBound) FAheadBound = parent;
  for (int i = 0; i < parent->childCount(); ++i) {
    QTreeWidgetItem *child = parent->child(i);
    FHost->SearchProgress(QStringLiteral("Search '") + child->text(0) + QLatin1Char('\''));
    if (!FHost->ItemExists(child)) continue;
    if (_search_nodes(child) && !FSettings->FoundList) return true;
    if (FindInSubItems(child)) return true;
  }
  return false;
}

bool TSearchWalk::_search_nodes(QTreeWidgetItem *node) {
  FHit.Clear();
  const QString path = FHost->ItemPath(node);
  ReadAhead(node);
  bool matched = false;
  if (FSettings->Outline && FScopes->MatchTitle(node->text(0))) {
    FHit.TitleMatched = 1;
    matched = true;
  }
  // The scope call stands left of || so that it runs even after an earlier scope matched;
  // otherwise FHit would lack its matches.
  if (FSettings->Notes) matched = FScopes->_find_vsk_textfile(path, FHit) || matched;
  if (FSettings->FileName) matched = FScopes->SearchFileNames(path, FHit) || matched;
  if (FSettings->FileBody) matched = FScopes->SearchFileBodies(path, FHit) || matched;
  FScopes->EndItem();
  if (matched) {
    FHit.TreeNode = node;
    FHit.FoundPath = path;
  }
  bool listHidden = false;
  bool appendFailed = false;
  if (FSettings->FoundList) {
    if (matched) appendFailed = !FHost->AddToFoundList(FHit);
    listHidden = !FHost->FoundListVisible();
  }
  // A hidden list or a failed append raises the question too. Unless the answer is Yes, the walk
  // goes on with the list shown again and the request cleared, so that the next item does not ask
  // again for the same reason.
  if (FHost->AbortRequested() || listHidden || appendFailed) {
    if (FHost->Ask(QStringLiteral("Cancel searching ?"),
                   MyTools::MsgBoxYesNo | MyTools::MsgBoxIconQuestion |
                       MyTools::MsgBoxDefaultButton2) == MyTools::ButtonYes)
      Abort("TMainForm::_search_nodes()");
    if (listHidden) FHost->ShowFoundList();
    FHost->ClearAbortRequest();
  }
  return matched;
}

// ---- reading ahead ----

void TSearchWalk::ReadAhead(QTreeWidgetItem *node) {
  if (!FSettings->FoundList || !FAheadBound || !FScopes->CanReadAhead()) return;
  // NextAhead does not ask the host whether items exist, so the queue may hold some that the walk
  // skips. With B, C, D queued and node C, B is dropped from both queues.
  while (!FAhead.empty() && FAhead.front() != node) {
    FAhead.pop_front();
    FScopes->DropOldestAhead();
  }
  if (FAhead.empty()) {
    // The first item, or the walk went elsewhere (a rewind): reading ahead starts again here.
    FScopes->DropAhead();
    if (!SetAheadCursor(node)) return;
    // The node being searched is queued as well, so that it is the front entry when TakeAhead is
    // called below, just as without a restart.
    FAhead.push_back(node);
    FScopes->StartAhead(FHost->ItemPath(node));
  }
  while (FScopes->AheadRoom()) {
    QTreeWidgetItem *next = NextAhead();
    if (!next) break;
    FAhead.push_back(next);
    FScopes->StartAhead(FHost->ItemPath(next));
  }
  FAhead.pop_front();
  FScopes->TakeAhead();
}

// Builds one (parent, index) pair per level, from node upward, then reverses them. For the second
// child of A, itself the bound's first child, the cursor is (bound, 0), (A, 1).
bool TSearchWalk::SetAheadCursor(QTreeWidgetItem *node) {
  FAheadCursor.clear();
  for (QTreeWidgetItem *n = node; n != FAheadBound; n = n->parent() ? n->parent() : FRoot) {
    if (n == FRoot) {  // node is not below the bound
      FAheadCursor.clear();
      return false;
    }
    QTreeWidgetItem *parent = n->parent() ? n->parent() : FRoot;
    FAheadCursor.emplace_back(parent, parent->indexOfChild(n));
  }
  std::reverse(FAheadCursor.begin(), FAheadCursor.end());
  return !FAheadCursor.empty();
}

// Moves the cursor on in the downward walk's order: first child, next sibling, then the next
// sibling of an ancestor. Past the last node the cursor is empty, and the result stays null until
// SetAheadCursor fills it again.
QTreeWidgetItem *TSearchWalk::NextAhead() {
  if (FAheadCursor.empty()) return nullptr;
  const auto [parent, index] = FAheadCursor.back();
  QTreeWidgetItem *node = parent->child(index);
  if (node && node->childCount() > 0) {
    FAheadCursor.emplace_back(node, 0);
    return node->child(0);
  }
  while (!FAheadCursor.empty()) {
    auto &[p, i] = FAheadCursor.back();
    if (i + 1 < p->childCount()) return p->child(++i);
    FAheadCursor.pop_back();
  }
  return nullptr;
}
