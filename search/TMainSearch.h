#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

#include "ISearchHost.h"
#include "TFrame_FoundList.h"
#include "TSearchSettings.h"
#include "__TFoundNode.h"

class QTreeWidgetItem;
class QWidget;
class TFrame_RTFViewer;
class TOutline;
class __TViewerOptions;

// The main window's search: the Find, Find Next and Find Previous commands, step mode (select
// the first matching item and mark the match) and found-list mode (a row per matching item),
// and going to a found-list row's item. The main window holds one and forwards its commands;
// what it needs of the window comes through TWindow.
class TMainSearch : public QObject, public ISearchHost {
  Q_OBJECT

 public:
  struct TWindow {
    QWidget *Window = nullptr;          // parent of the dialog and the scratch objects
    QWidget *FoundListPanel = nullptr;  // where the found list pane goes
    std::function<void(QTreeWidgetItem *)> SelectNode;  // selects and shows an item
    std::function<bool()> FoundListAreaVisible;
    std::function<void(bool)> SetFoundListArea;
    std::function<void()> HideFoundList;  // the window's "Found List Area" toggle
    std::function<void()> ShowAttachmentArea;
    // Selects the attachment list row of the file at filePath (an engine path; the caption is
    // compared without regard to case), listing the file's item first when the list shows
    // another, as it does after the area was hidden.
    std::function<bool(const QString &filePath)> LocateAttachment;
    // The window's own Escape flag.
    std::function<bool()> CancelRequested;
    std::function<void()> ClearCancelRequest;
  };

  // None of the pointers is owned.
  TMainSearch(TOutline *outline, TFrame_RTFViewer *pane, __TViewerOptions *options,
              TWindow window, QObject *parent = nullptr);
  ~TMainSearch() override;

  void Menu_FindClick();
  void Menu_FindNextClick();
  void Menu_FindPrevClick();
  // Runs the search the commands post (after their menu or dialog has closed).
  void StartSearch();
  bool SearchAndLocate();
  bool SearchToFoundList();
  bool RunSearch();
  bool LocateMatch(const __TFoundNode &hit, int match);
  // Goes to a found-list row's item by its path; false when no item has that path any more.
  bool LocateFoundEntry(int match, const __TFoundNode &entry);

  // The found list pane, made on first need.
  TFrame_FoundList *FoundList();
  TFrame_FoundList *FoundListIfMade() const { return FFoundList; }
  void ClearFoundList();
  bool Busy() const { return FBusy; }
  const __TFoundNode &CurrentHit() const { return FHit; }

  // ISearchHost
  QString ItemPath(QTreeWidgetItem *node) const override;
  bool ItemExists(QTreeWidgetItem *node) override;
  void SearchProgress(const QString &caption) override;
  bool AbortRequested() override;
  void ClearAbortRequest() override;
  bool AddToFoundList(const __TFoundNode &hit) override;
  bool FoundListVisible() const override;
  void ShowFoundList() override;
  int Ask(const QString &text, unsigned flags) override;

 signals:
  // A search ended (for tests and the status bar).
  void SearchFinished(bool found);

 private:
  void PostSearch();
  // The rest of the selected item's note in the text pane, from the caret.
  bool SearchCurrentNote(QTreeWidgetItem *start, const TSearchSettings &settings);

  TOutline *FOutline;
  TFrame_RTFViewer *FPane;
  __TViewerOptions *FOptions;
  TWindow FWindow;
  QPointer<TFrame_FoundList> FFoundList;
  __TFoundNode FHit;
  bool FAbort = false;
  bool FBusy = false;
  bool FPosted = false;
  int FFoundRows = 0;  // rows the running found-list search added
};
