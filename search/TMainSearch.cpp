/*
 * Runs the searches of the open document and shows their result, as a selected item with its match
 * marked or as rows in the found list. The commands only post a search through a zero timer;
 * StartSearch then picks the mode from the options. Both modes go through RunSearch, which tries
 * the note in the text pane first and then lets a TSearchWalk go through the tree, with this
 * object as its host for progress, aborts and rows. FPosted and FBusy keep searches from
 * overlapping, and FHit holds the latest hit.
 */
#include "TMainSearch.h"

#include <QLayout>
#include <QTimer>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

#include "EMyLocaleException.h"
#include "HintLine.h"
#include "MsgBox.h"
#include "RxFindDialog.h"
#include "RxRichEdit.h"
#include "TAutoTempState.h"
#include "TDlgBox_FindText.h"
#include "TFrame_FoundList.h"
#include "TFrame_RTFViewer.h"
#include "TMyTreeView.h"
#include "TOutline.h"
#include "TSearchScopes.h"
#include "TSearchWalk.h"
#include "TextUtils.h"
#include "__TViewerOptions.h"

TMainSearch::TMainSearch(TOutline *outline, TFrame_RTFViewer *pane, __TViewerOptions *options,
                         TWindow window, QObject *parent)
    : QObject(parent), FOutline(outline), FPane(pane), FOptions(options), FWindow(std::move(window)) {}

TMainSearch::~TMainSearch() = default;

// ---- commands ----

void TMainSearch::Menu_FindClick() {
  if (!FOutline->Document() || FBusy) return;
  TDlgBox_FindText dialog(FOptions, FWindow.Window);
  if (dialog.exec() == QDialog::Accepted) PostSearch();
}

void TMainSearch::Menu_FindNextClick() {
  if (!FOutline->Document() || FBusy) return;
  // The direction is kept in the options, where RunSearch picks it up when it makes its settings.
  FOptions->SetSearchBelow(true);
  PostSearch();
}

void TMainSearch::Menu_FindPrevClick() {
  if (!FOutline->Document() || FBusy) return;
  FOptions->SetSearchBelow(false);
  PostSearch();
}

void TMainSearch::PostSearch() {
  // One search at a time: commands that come while one is pending or running are dropped.
  if (FPosted) return;
  FPosted = true;
  QTimer::singleShot(0, this, [this] {
    // Cleared before the search starts: with an empty search text StartSearch opens the Find
    // dialog, and the search that the dialog posts would be dropped if the flag were still set.
    FPosted = false;
    StartSearch();
  });
}

void TMainSearch::StartSearch() {
  // Tested again because the document may have been closed between the command and the timer.
  if (!FOutline->Document() || FBusy) return;
  bool found = false;
  try {
    found = FOptions->SearchFoundList() ? SearchToFoundList() : SearchAndLocate();
  } catch (const EMyLocaleException &e) {
    // A user abort ends the search quietly; an item that cannot be opened has had the
    // engine's message already.
    if (e.Id() != QLatin1String(".userabort") && e.Id() != QLatin1String(".passwderr")) throw;
  }
  emit SearchFinished(found);
}

bool TMainSearch::SearchAndLocate() {
  const QString text = FOptions->SearchText();
  if (text.isEmpty()) {
    // An accepted dialog posts a new search of its own, so this one just ends.
    Menu_FindClick();
    return false;
  }
  if (RunSearch()) {
    // The item is selected before the match is marked, because the range counts in the text of
    // that item's note. Step mode stops at its first match, hence number 0.
    if (FHit.TreeNode && FWindow.SelectNode) FWindow.SelectNode(FHit.TreeNode);
    LocateMatch(FHit, 0);
    return true;
  }
  MyTools::MsgBox(QStringLiteral("Search for '%1' not found.").arg(text),
                  MyTools::MsgBoxIconInformation | MyTools::MsgBoxOk);
  return false;
}

bool TMainSearch::SearchToFoundList() {
  ShowFoundList();
  if (FOptions->SearchText().isEmpty()) {
    Menu_FindClick();
    return false;
  }
  // The count decides on the message, not RunSearch's result, which tells only of the walk: a row
  // from the current note may be the only one. The true returned below means that the search ran,
  // even when it added no rows.
  FFoundRows = 0;
  RunSearch();
  if (FFoundRows == 0)
    MyTools::MsgBox(QStringLiteral("Search for '%1' not found.").arg(FOptions->SearchText()),
                    MyTools::MsgBoxIconInformation | MyTools::MsgBoxOk);
  return true;
}

bool TMainSearch::SearchCurrentNote(QTreeWidgetItem *start, const TSearchSettings &settings) {
  TRxRichEdit *edit = FPane->RxRichEdit1;
  const QString text = edit->Text();
  // With 5 characters selected at 10, a downward search starts at 15 and an upward one at 10, so a
  // match that is still marked from the last step is not found again.
  const int from = settings.Downward() ? edit->SelStart() + edit->SelLength() : edit->SelStart();
  TSearchScopes scopes(FOutline->Engine(), FOutline->Document(), &settings);
  if (!scopes.FindInText(text, from, FHit)) return false;
  // FindInText fills in just the ranges; the item and its path are added here, where the item is
  // known.
  FHit.TreeNode = start;
  FHit.FoundPath = TOutline::ItemPath(start);
  return true;
}

bool TMainSearch::RunSearch() {
  // While this is set, the Find commands, StartSearch and LocateFoundEntry return at once.
  TAutoTempState<bool> busy(FBusy, true);
  // Both sources that AbortRequested looks at are reset; an Escape left over from earlier would
  // otherwise end this search.
  FAbort = false;
  if (FWindow.ClearCancelRequest) FWindow.ClearCancelRequest();
  TMyTreeView *tree = FOutline->Tree();
  if (!tree || tree->topLevelItemCount() == 0) return false;
  QTreeWidgetItem *start = tree->currentItem();
  TAutoHintLine progress(QStringLiteral("Searching ..."), true, true);
  FHit.Clear();
  // One copy of the options serves the whole run. TSearchScopes keeps its address, so it must be
  // declared before scopes and outlive it.
  const TSearchSettings settings = TSearchSettings::FromOptions(*FOptions);
  if (start && settings.Notes && SearchCurrentNote(start, settings)) {
    // Step mode is done with a match in the current note; found-list mode adds it as a row and
    // goes on to the walk, unless the row could not be added.
    if (!settings.FoundList) return true;
    if (!AddToFoundList(FHit)) return false;
  }
  // One scratch document for the whole search.
  TSearchScopes scopes(FOutline->Engine(), FOutline->Document(), &settings);
  scopes.ShowEngineError = [this] { FOutline->ShowEngineError(); };
  scopes.EscPressed = [] { return MyTools::EscPressed(); };
  TSearchWalk walk(tree->invisibleRootItem(), this, &scopes, &settings);
  const bool found = walk.Run(start);
  if (found) FHit = walk.Hit();
  return found;
}

bool TMainSearch::LocateMatch(const __TFoundNode &hit, int match) {
  bool result = false;
  if (!hit.Files.isEmpty()) {
    if (FWindow.ShowAttachmentArea) FWindow.ShowAttachmentArea();
    for (const QString &path : hit.Files)
      if (FWindow.LocateAttachment) FWindow.LocateAttachment(path);
    result = true;
  }
  const __TFoundNode::TRange range = hit.Range(match);
  if (range.first >= 0) {
    // The range holds start and end, while the pane wants start and length: (10, 14) selects 4
    // characters from 10. A negative start means that there is no note match to mark.
    FPane->SelectRange(range.first, range.second - range.first);
    result = true;
  }
  return result;
}

bool TMainSearch::LocateFoundEntry(int match, const __TFoundNode &entry) {
  if (FBusy) return false;
  // The item is looked up by path, not by the hit's TreeNode, which may be gone by the time the
  // row is used. A node whose own path differs from the row's counts as not found.
  QTreeWidgetItem *node = FOutline->FindNodeByPath(entry.FoundPath);
  if (node && !MyTools::SameTextAscii(TOutline::ItemPath(node), entry.FoundPath)) node = nullptr;
  if (!node) return false;
  if (FWindow.SelectNode) FWindow.SelectNode(node);
  // The result is ignored: reaching the item is enough, as a row found by its title may have
  // nothing to mark.
  LocateMatch(entry, match);
  return true;
}

// ---- found list ----

TFrame_FoundList *TMainSearch::FoundList() {
  // FFoundList is a QPointer, so it turns null when the panel deletes the pane, and the next call
  // makes a new one.
  if (!FFoundList) {
    FFoundList = new TFrame_FoundList(FWindow.FoundListPanel);
    if (FWindow.FoundListPanel) {
      if (!FWindow.FoundListPanel->layout()) {
        auto *layout = new QVBoxLayout(FWindow.FoundListPanel);
        layout->setContentsMargins(0, 0, 0, 0);
      }
      FWindow.FoundListPanel->layout()->addWidget(FFoundList);
    }
    FFoundList->LocateFoundEntry = [this](int k, const __TFoundNode &node) {
      return LocateFoundEntry(k, node);
    };
    FFoundList->HideFoundList = [this] {
      if (FWindow.HideFoundList) FWindow.HideFoundList();
    };
  }
  return FFoundList;
}

void TMainSearch::ClearFoundList() {
  // Tests the pointer instead of calling FoundList(), so that clearing does not create the pane.
  if (FFoundList) FFoundList->ClearFoundList();
}

bool TMainSearch::AddToFoundList(const __TFoundNode &hit) {
  const QString caption = hit.TreeNode ? hit.TreeNode->text(0) : QString();
  if (!FoundList()->AddFoundNode(hit, caption, FOptions->SearchText())) return false;
  // Counted only once the model has taken the row, since SearchToFoundList reads this to tell
  // whether anything was found.
  ++FFoundRows;
  return true;
}

bool TMainSearch::FoundListVisible() const {
  return FWindow.FoundListAreaVisible ? FWindow.FoundListAreaVisible() : true;
}

void TMainSearch::ShowFoundList() {
  // Makes the pane first, so that the area has its content when it opens.
  FoundList();
  if (FWindow.SetFoundListArea) FWindow.SetFoundListArea(true);
}

// ---- ISearchHost ----

QString TMainSearch::ItemPath(QTreeWidgetItem *node) const { return TOutline::ItemPath(node); }

bool TMainSearch::ItemExists(QTreeWidgetItem *node) { return FOutline->ItemExists(node); }

void TMainSearch::SearchProgress(const QString &caption) {
  MyTools::StatusSink().SetHintLine(TAutoHintLine::BusyText(caption), true);
  // Escape is polled along with the progress display and kept in FAbort, so that a key press seen
  // here still counts when AbortRequested is next called.
  if (MyTools::EscPressed()) FAbort = true;
}

bool TMainSearch::AbortRequested() {
  return FAbort || (FWindow.CancelRequested && FWindow.CancelRequested());
}

void TMainSearch::ClearAbortRequest() {
  FAbort = false;
  if (FWindow.ClearCancelRequest) FWindow.ClearCancelRequest();
}

int TMainSearch::Ask(const QString &text, unsigned flags) { return MyTools::MsgBox(text, flags); }
