#pragma once

#include <functional>

#include "TFoundListModel.h"
#include "TViewerFrame.h"

class QAction;
class QMenu;
class QTreeView;

// The found list pane: the rows of found-list searches in a report-style list, a context menu,
// and the stepping through all note matches of all rows.
class TFrame_FoundList : public TViewerFrame {
  Q_OBJECT

 public:
  explicit TFrame_FoundList(QWidget *parent = nullptr);
  ~TFrame_FoundList() override;

  // The main window's LocateFoundEntry: finds the row's item by its path, selects it and marks
  // match number k; true when the item was found.
  std::function<bool(int k, const __TFoundNode &node)> LocateFoundEntry;
  // "Hide Found List".
  std::function<void()> HideFoundList;

  bool AddFoundNode(const __TFoundNode &hit, const QString &caption, const QString &lookFor);
  void ClearFoundList();
  int RowCount() const { return FModel->rowCount(); }
  TFoundListModel *Model() const { return FModel; }

  // Locates the match at the sequence position (wrapped at either end); false when nothing
  // was shown.
  bool LocateCurrent();

  void Menu_GoClick();
  void Menu_SeekPrevClick();
  void Menu_SeekNextClick();
  void Menu_ClearFoundListClick();
  void PopMenu_FoundListPopup();
  void ListView2ContextPopup(const QPoint &at);
  void ListView2DblClick();

  QTreeView *ListView2 = nullptr;
  QMenu *PopMenu_FoundList = nullptr;
  QAction *Menu_Go = nullptr;
  QAction *Menu_SeekPrev = nullptr;
  QAction *Menu_SeekNext = nullptr;
  QAction *Menu_ClearFoundList = nullptr;
  QAction *Menu_HideFoundList = nullptr;

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  int SelectedRow() const;
  TFoundListModel *FModel;
};
