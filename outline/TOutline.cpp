/*
 * Opens a document through the engine, mirrors its folder tree as tree nodes, and takes both down
 * again. OpenDocument checks the path, closes the previous document, obtains an engine handle and
 * then calls LoadItems, which replaces nodes through DeleteNodes and LoadSubtree. Nodes and engine
 * folders are tied together by path alone: ItemPath turns a node into an engine path and
 * FindNodeByPath goes the other way. FDocument is 0 while nothing is open, and the loaders return
 * early on that. The host is optional and is told of deleted nodes while they still exist.
 */
#include "TOutline.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include <sys/stat.h>

#include "IOutlineHost.h"
#include "MsgBox.h"
#include "PasswordCallback.h"
#include "ShowEngineError.h"
#include "TAutoRemoveFile.h"
#include "TTempFile.h"
#include "TBeginUpdate.h"
#include "TFindEntries.h"
#include "TMyTreeView.h"
#include "TNodeData.h"
#include "TOutlinePreload.h"
#include "TVSK_DllWrapper.h"
#include "TextUtils.h"
#include "__TViewerOptions.h"

using MyTools::SameTextAscii;
using MyTools::StartsWithAscii;

namespace {

// A null parent stands for the top level of the tree, here and in ChildCount, so callers need no
// special case for the root.
QTreeWidgetItem *ChildAt(QTreeWidget *tree, QTreeWidgetItem *parent, int index) {
  return parent ? parent->child(index) : tree->topLevelItem(index);
}

int ChildCount(QTreeWidget *tree, QTreeWidgetItem *parent) {
  return parent ? parent->childCount() : tree->topLevelItemCount();
}

}  // namespace

TOutline::TOutline(TMyTreeView *tree, __TViewerOptions *options, IOutlineHost *host)
    : FTree(tree), FOptions(options), FHost(host) {}

TOutline::~TOutline() = default;

// Climbs from the node to its top-level ancestor, putting each name in front. The result ends in a
// backslash: node b under a gives RootPath followed by "a\b\", and a null node gives RootPath
// itself.
QString TOutline::ItemPath(QTreeWidgetItem *node) {
  QStringList names;
  for (QTreeWidgetItem *n = node; n; n = n->parent()) {
    const TNodeData *data = TOutlineNode::DataOf(n);
    names.prepend(data ? data->Name : QString());
  }
  QString path = QString::fromLatin1(RootPath);
  for (const QString &name : names) path += name + QLatin1Char('\\');
  return path;
}

// Returns the deepest node that matches, not just an exact hit: for a path ending in "a\b\" with b
// gone, the result is a. Null means that not even the first name was found or that the path holds
// no names. The three root parts are skipped without being compared.
QTreeWidgetItem *TOutline::FindNodeByPath(const QString &path) const {
  const QStringList parts = path.split(QLatin1Char('\\'));
  constexpr int RootParts = 3;  // "", "Organizer", "data"
  QTreeWidgetItem *found = nullptr;
  for (int i = RootParts; i < parts.size(); ++i) {
    const QString &part = parts[i];
    // The closing backslash leaves an empty last part after the split, which ends the walk here.
    if (part.isEmpty()) break;
    QTreeWidgetItem *match = nullptr;
    for (int c = 0, n = ChildCount(FTree, found); c < n && !match; ++c) {
      QTreeWidgetItem *child = ChildAt(FTree, found, c);
      const TNodeData *data = TOutlineNode::DataOf(child);
      if (data && SameTextAscii(data->Name, part)) match = child;
    }
    if (!match) break;
    found = match;
  }
  return found;
}

bool TOutline::ShowEngineError() const {
  return ::ShowEngineError(FDll);
}

bool TOutline::ItemExists(QTreeWidgetItem *node) const {
  if (FDll && FDll->vsk_get_folder(FDocument, ItemPath(node).toUtf8().constData(), 0) != 0)
    return true;
  ShowEngineError();
  return false;
}

// A result of -1 means the listing failed, while 0 means it worked and left no files, so callers
// must tell the two apart. The notes file is filtered out here, after the engine's listing, and
// the count is taken afterwards.
int32_t TOutline::EnumFiles(const QString &folderPath, TFindEntries *entries,
                            bool showRemoved) const {
  if (!FDll || !entries) return -1;
  entries->Mask = showRemoved ? TFindEntries::KeepAll : TFindEntries::DropRemoved;
  entries->Kinds = TFindEntries::CollectFiles;
  if (FDll->vsk_enum_entries(FDocument, folderPath.toUtf8().constData(),
                             &TFindEntries::EntryCallback, 0, entries) == 0)
    return -1;
  if (!ShowsNotesFile()) {
    // The hints are thinned out alike, so that the two lists stay parallel.
    for (size_t i = entries->FileNames.size(); i-- > 0;) {
      // Going from the end towards index 0 keeps the indexes still to be visited valid after an
      // erase.
      if (!IsNotesFile(entries->FileNames[i].Text)) continue;
      entries->FileNames.erase(entries->FileNames.begin() + i);
      if (i < entries->FileHints.size()) entries->FileHints.erase(entries->FileHints.begin() + i);
    }
  }
  return static_cast<int32_t>(entries->FileNames.size());
}

bool TOutline::ShowsNotesFile() const { return FOptions && FOptions->ShowDefaultFile(); }

// Compares only the beginning, so a longer name that starts with TextFileName counts as a notes
// file too.
bool TOutline::IsNotesFile(const QString &name) {
  static const QString notes = QString::fromLatin1(TextFileName);
  return StartsWithAscii(name, notes);
}

// Tells whether a name can be one step of a path. A name such as "a\b" would be read back as two
// steps, and an empty one would end FindNodeByPath early.
bool TOutline::IsPathStep(const QString &name) {
  return !name.isEmpty() && !name.contains(QLatin1Char('\\'));
}

// A refusal before CloseDocument leaves the current document open; a failure after it leaves none
// open.
bool TOutline::OpenDocument(const QString &givenPath) {
  // A folder or anything else that is not a file is refused before the open document is closed,
  // told from its status: a named pipe is never opened (that would wait for a writer).
  struct stat status {};
  if (givenPath.isEmpty() || ::stat(QFile::encodeName(givenPath).constData(), &status) != 0) {
    MyTools::MsgBox("File doesn't exist '" + givenPath + "'");
    return false;
  }
  if (!S_ISREG(status.st_mode)) {
    const char *kind = S_ISDIR(status.st_mode)    ? "a folder"
                       : S_ISFIFO(status.st_mode) ? "a named pipe"
                       : S_ISSOCK(status.st_mode) ? "a socket"
                                                  : "a device";
    MyTools::MsgBox(QStringLiteral("'%1' is %2, not a document file.")
                        .arg(givenPath, QLatin1String(kind)));
    return false;
  }
  // One spelling of a document's path everywhere (history, caption, other viewers' questions),
  // whatever the working folder was when it was named.
  const QString path = TOutlinePreload::CanonicalPath(givenPath);
  if (FHost) {
    const IOutlineHost::TOtherHolders holders = FHost->FindOtherHolders(path);
    if (holders.Unshared) {
      const int answer =
          MyTools::MsgBox("The file was opened within another process. Turn to it now?",
                          MyTools::MsgBoxIconInformation | MyTools::MsgBoxYesNoCancel);
      // Whatever the answer, the document is not opened here; Yes merely brings the other holder
      // forward.
      if (answer == MyTools::ButtonYes && holders.BringFirstToTop) holders.BringFirstToTop();
      return false;
    }
  }
  CloseDocument();

  // Has to follow CloseDocument, which clears the package info. The position is handed to the
  // engine as the place to open at, 0 without a host.
  const int32_t position = FHost ? FHost->ReadPackageInfo(path) : 0;
  if (FDll) {
    vsk_password_callback callback = FHost ? FHost->PasswordCallback() : &PasswordCallback;
    // A preparation made at start-up serves only the same document opened the same way.
    FDocument = TOutlinePreload::TakeFor(path, *FDll, position == 0 && callback == &PasswordCallback,
                                         FPreparedFolders);
    // No matching preparation was available, so the document is opened now.
    if (FDocument == 0)
      FDocument = FDll->vsk_open_ex(path.toUtf8().constData(), VSK_MODE_READONLY, callback, position);
  }
  // Also reached when there is no engine at all, since the handle then stays 0.
  if (FDocument == 0) {
    if (FHost) FHost->ClearPackageInfo();
    // An engine that fails without saying why still gets its failure reported.
    if (!ShowEngineError()) MyTools::MsgBox("Fails to open '" + path + "'");
    return false;
  }

  // Set only once the open has succeeded, because CloseDocument writes a history entry whenever
  // this path is not empty.
  FDocumentPath = path;
  SetCaption(path + " - " + ApplicationName, QFileInfo(path).completeBaseName());
  if (FHost) {
    FHost->LoadFolderLinks();
    FHost->LoadNodeIcons();
  }
  // The return value speaks for the document, not its items: if loading them fails, the document
  // stays open and the result is still true.
  if (LoadItems(nullptr)) {
    const QString remembered = FOptions ? FOptions->RememberedItemPath(path) : QString();
    if (!remembered.isEmpty() && FOptions->LocateLastNode()) {
      // If the remembered item is gone, its nearest surviving ancestor is selected instead.
      if (QTreeWidgetItem *node = FindNodeByPath(remembered)) FTree->setCurrentItem(node);
    }
    // A document without a remembered item shows its first item rather than an empty pane.
    if (remembered.isEmpty() && FTree->topLevelItemCount() > 0)
      FTree->setCurrentItem(FTree->topLevelItem(0));
    if (FOptions) FOptions->AddDocHistory(path, remembered);
    if (FTree->isVisible()) FTree->setFocus();
  }
  return true;
}

// The order matters. The history entry needs the current node and the path, so it is written
// first; the nodes go while the engine document is still open; the temporary files are cleared
// after the handle is closed. With nothing open, the history and engine steps are skipped but the
// host is still reset and notified.
void TOutline::CloseDocument() {
  if (FOptions && !FDocumentPath.isEmpty())
    FOptions->AddDocHistory(FDocumentPath, ItemPath(FTree->currentItem()));
  FDocumentPath.clear();
  FPreparedFolders.clear();
  if (FHost) FHost->ResetPanes();
  FTree->setCurrentItem(nullptr);
  DeleteNodes(nullptr);
  if (FDocument != 0) {
    if (FDll) FDll->vsk_close(FDocument);
    FDocument = 0;
  }
  if (FHost) {
    FHost->ClearPackageInfo();
    FHost->ClearVisitHistory();
  }
  ClearDocTempFiles();
  if (FHost) {
    FHost->DropNodeIcons();
    FHost->ClearFoundList();
  }
  SetCaption(ApplicationName, ApplicationName);
  if (FHost) FHost->DocumentClosed();
}

// Replaces the children of node, or the whole tree when node is null. Existing children are
// deleted before the folder is checked, so a failure can leave the node with no children or with
// part of them.
bool TOutline::LoadItems(QTreeWidgetItem *node) {
  if (!FDll || FDocument == 0) return false;
  // One option read serves the whole load.
  const bool showRemoved = FOptions && FOptions->ShowRemovedEntries();
  TBeginUpdate_TreeNodes update(FTree);
  if (!node) FTree->setCurrentItem(nullptr);
  DeleteNodes(node);
  const QByteArray path = ItemPath(node).toUtf8();
  if (FDll->vsk_get_folder(FDocument, path.constData(), 0) == 0) return false;
  const bool loaded = LoadSubtree(node, path, showRemoved);
  FPreparedFolders.clear();  // later loads ask the engine afresh
  return loaded;
}

// Unlike LoadItems, appends to the children already there and takes the folder path from the
// caller.
bool TOutline::LoadChildren(QTreeWidgetItem *parent, const QString &folderPath) {
  if (!FDll || FDocument == 0) return false;
  const bool showRemoved = FOptions && FOptions->ShowRemovedEntries();
  return LoadSubtree(parent, folderPath.toUtf8(), showRemoved);
}

// Depth first, in the engine's order, as a recursion would go; but on an explicit stack, so
// that a document nested deeper than the thread's stack allows still loads. New nodes are
// built apart from the view and handed to it in one step at the end.
bool TOutline::LoadSubtree(QTreeWidgetItem *parent, const QByteArray &folderPath,
                           bool showRemoved) {
  // One folder being listed: its entries and the index of the next one to turn into a node.
  struct TFrame {
    QTreeWidgetItem *node;  // null for the nodes that go to parent
    QByteArray path;
    TFindEntries entries;
    size_t next = 0;
  };
  // Frames are held by pointer so that a reference to one stays valid when the vector grows.
  std::vector<std::unique_ptr<TFrame>> stack;
  QList<QTreeWidgetItem *> added;
  // Starts a folder by pushing its frame. A prepared listing is moved out and erased, so it serves
  // once; otherwise the engine is asked, and a failure there stops the whole load.
  auto enter = [&](QTreeWidgetItem *node, QByteArray path) {
    auto frame = std::make_unique<TFrame>();
    frame->node = node;
    frame->path = std::move(path);
    if (const auto prepared = FPreparedFolders.find(frame->path); prepared != FPreparedFolders.end()) {
      frame->entries.FolderNames = std::move(prepared->second->FolderNames);
      frame->entries.FolderHints = std::move(prepared->second->FolderHints);
      FPreparedFolders.erase(prepared);
    } else if (FDll->EnumFolders(FDocument, frame->path.constData(), &frame->entries, true, 0) < 0) {
      return false;
    }
    stack.push_back(std::move(frame));
    return true;
  };

  bool ok = enter(nullptr, folderPath);
  while (ok && !stack.empty()) {
    TFrame &frame = *stack.back();
    if (frame.next >= frame.entries.FolderNames.size()) {
      stack.pop_back();
      continue;
    }
    const size_t i = frame.next++;
    TFindEntries::TEntry &name = frame.entries.FolderNames[i];
    // Skipped before a node is made or the folder entered, so everything below a hidden removed
    // entry is left out as well.
    if ((name.Value & VSK_ATTR_REMOVED) && !showRemoved) continue;
    QByteArray childPath;
    // Must be built before the name is moved into the node below. A name that is no valid step
    // leaves the path empty: the node appears but is not descended into.
    if (IsPathStep(name.Text)) childPath = frame.path + name.Text.toUtf8() + '\\';
    auto *node = new TOutlineNode(
        {std::move(name.Text), std::move(frame.entries.FolderHints[i].Text), name.Value});
    // With folders a, holding a1, and b, the nodes are made in the order a, a1, b; a1 goes under
    // a, while a and b wait in the added list.
    if (frame.node)
      frame.node->addChild(node);
    else
      added.append(node);
    if (!childPath.isEmpty()) ok = enter(node, std::move(childPath));
  }

  // Runs after a failure too, so the nodes built so far are owned by the tree and remain visible.
  if (parent)
    parent->addChildren(added);
  else
    FTree->addTopLevelItems(added);
  return ok;
}

// Reports the whole subtrees to the host first, while the nodes and their parent links are intact,
// then deletes them. The parent itself stays.
void TOutline::DeleteNodes(QTreeWidgetItem *parent) {
  if (FHost) {
    for (int i = 0, n = ChildCount(FTree, parent); i < n; ++i)
      ReportDeleted(ChildAt(FTree, parent, i));
  }
  if (parent)
    qDeleteAll(parent->takeChildren());
  else
    FTree->clear();
}

// Uses an explicit stack, like LoadSubtree, so depth is no limit. A parent is reported before its
// children, and the last child before the first. Needs a host, which DeleteNodes checks.
void TOutline::ReportDeleted(QTreeWidgetItem *node) {
  std::vector<QTreeWidgetItem *> pending{node};
  while (!pending.empty()) {
    QTreeWidgetItem *n = pending.back();
    pending.pop_back();
    for (int i = 0; i < n->childCount(); ++i) pending.push_back(n->child(i));
    FHost->NodeDeleted(n);
  }
}

void TOutline::SetCaption(const QString &caption, const QString &applicationTitle) {
  if (FHost) FHost->SetDocumentCaption(caption, applicationTitle);
}

// Joined, the first pair reads "(*.olv;*.exe)|*.olv;*.exe" after its description, and the second
// is the any-file entry.
QString TOutline::OpenDialogFilter() {
  const char *const pieces[] = {"Arbora Databases(", "*.olv", ";*.exe", ")|", "*.olv", ";*.exe",
                                "|Any file(*.*)|*.*"};
  QString filter;
  for (const char *piece : pieces) filter += QLatin1String(piece);
  return filter;
}

// "description|patterns|..." as the dialog takes it. Each description already ends in its
// patterns ("Any file(*.*)"); the dialog reads them from those parentheses once they are
// separated by blanks, so they are not added a second time.
QStringList TOutline::OpenDialogNameFilters() {
  return MyTools::DialogNameFilters(OpenDialogFilter());
}

void TOutline::Menu_OpenClick() {
  QFileDialog dialog(FTree ? FTree->window() : nullptr, "Select database to view");
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setDefaultSuffix("olv");
  const QStringList filters = OpenDialogNameFilters();
  dialog.setNameFilters(filters);
  // The remembered index counts from 1, so 2 picks the second filter; an index outside the list
  // falls back to the first.
  dialog.selectNameFilter(filters.value(FOpenFilterIndex - 1, filters.first()));
  if (!FLastOpenFolder.isEmpty()) dialog.setDirectory(FLastOpenFolder);
  if (!FLastOpenName.isEmpty()) dialog.selectFile(FLastOpenName);
  if (dialog.exec() != QDialog::Accepted) return;
  const QString file = dialog.selectedFiles().value(0);
  if (file.isEmpty()) return;
  const QFileInfo info(file);
  // Folder, name and filter are remembered before the open is tried, so the dialog starts there
  // again even if it fails. Cancelling changes none of them.
  FLastOpenFolder = info.absolutePath();
  FLastOpenName = info.fileName();
  // A filter not in the list gives -1 + 1 = 0, which is raised to 1.
  FOpenFilterIndex = std::max<int>(1, filters.indexOf(dialog.selectedNameFilter()) + 1);
  OpenDocument(file);
}

void TOutline::Menu_CloseClick() {
  CloseDocument();
}

// Ties a temporary file to the open document: its record is kept until ClearDocTempFiles.
void TOutline::AddDocTempFile(const QString &path) {
  FDocTempFiles.push_back(std::make_unique<TAutoRemoveFile>(path, true));
}

// Destroys the file records before the instance's temporary folder is removed.
void TOutline::ClearDocTempFiles() {
  FDocTempFiles.clear();
  MyTools::RemoveInstanceTempFolder();
}
