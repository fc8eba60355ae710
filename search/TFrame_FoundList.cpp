/*
 * Puts a TFoundListModel on show as a flat list and steps through its match sequence. Go, the two
 * stepping commands, a double click and the list's keys each set the model's position and then
 * call LocateCurrent. That call wraps the position, turns it into a row and a match number,
 * selects the row and passes the hit to the LocateFoundEntry callback. The callback's answer goes
 * back into the row through SetAccessible. The position belongs to the model and is separate from
 * the selection; only Go sets it from the selected row.
 */
#include "TFrame_FoundList.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QTreeView>
#include <QVBoxLayout>

#include "MsgBox.h"

TFrame_FoundList::TFrame_FoundList(QWidget *parent)
    : TViewerFrame(parent), FModel(new TFoundListModel(this)) {
  setObjectName(QStringLiteral("Frame_FoundList"));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  ListView2 = new QTreeView(this);
  ListView2->setObjectName(QStringLiteral("ListView2"));
  ListView2->setRootIsDecorated(false);
  ListView2->setItemsExpandable(false);
  ListView2->setUniformRowHeights(true);
  ListView2->setAllColumnsShowFocus(true);
  ListView2->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView2->setSelectionMode(QAbstractItemView::SingleSelection);
  ListView2->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The row under the mouse puts its item's path on the hint line, which needs every move.
  ListView2->setMouseTracking(true);
  ListView2->setContextMenuPolicy(Qt::CustomContextMenu);
  ListView2->setModel(FModel);
  // The selection stays as visible without the focus as with it.
  QPalette palette = ListView2->palette();
  for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
    palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
  ListView2->setPalette(palette);
  QHeaderView *header = ListView2->header();
  header->setStretchLastSection(false);
  // One width per TColumn value, in that order, so a new column needs an entry here or the loop
  // reads past the array. The 0 for ColItem is never used: that column stretches over what the
  // other six, 436 pixels together, leave free. The last section must not stretch, or it would
  // compete for that space.
  const int widths[] = {36, 0, 70, 90, 80, 80, 80};
  for (int c = 0; c < TFoundListModel::ColumnCount; ++c) {
    if (c == TFoundListModel::ColItem) header->setSectionResizeMode(c, QHeaderView::Stretch);
    else header->resizeSection(c, widths[c]);
  }
  layout->addWidget(ListView2);
  // The filter sees key presses before the tree view does, which would otherwise use Enter and the
  // arrows itself.
  ListView2->installEventFilter(this);
  // The clicked index is dropped, since Go works from the selected row.
  connect(ListView2, &QTreeView::doubleClicked, this, [this] { ListView2DblClick(); });
  connect(ListView2, &QWidget::customContextMenuRequested, this,
          &TFrame_FoundList::ListView2ContextPopup);

  PopMenu_FoundList = new QMenu(this);
  PopMenu_FoundList->setObjectName(QStringLiteral("PopMenu_FoundList"));
  auto add = [this](const char *name, const QString &caption, const QString &hint,
                    const QString &shortcut, std::function<void()> handler) {
    QAction *action = PopMenu_FoundList->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    action->setStatusTip(hint);
    if (!shortcut.isEmpty()) action->setShortcut(QKeySequence(shortcut));
    action->setShortcutContext(Qt::WidgetShortcut);  // the list's own keys do the work
    connect(action, &QAction::triggered, this, std::move(handler));
    return action;
  };
  Menu_Go = add("Menu_Go", QStringLiteral("Go"),
                QStringLiteral("Locate the first match position of selected found entry"),
                QStringLiteral("Enter"), [this] { Menu_GoClick(); });
  PopMenu_FoundList->addSeparator();
  Menu_SeekPrev = add("Menu_SeekPrev", QStringLiteral("Previous Match"),
                      QStringLiteral("Locate the previous match"), QStringLiteral("Ctrl+Alt+Up"),
                      [this] { Menu_SeekPrevClick(); });
  Menu_SeekNext = add("Menu_SeekNext", QStringLiteral("Next Match"),
                      QStringLiteral("Locate the next match"), QStringLiteral("Ctrl+Alt+Down"),
                      [this] { Menu_SeekNextClick(); });
  PopMenu_FoundList->addSeparator();
  Menu_ClearFoundList = add("Menu_ClearFoundList", QStringLiteral("Clear Found List"),
                            QStringLiteral("Clear all found entries from the list"), QString(),
                            [this] { Menu_ClearFoundListClick(); });
  PopMenu_FoundList->addSeparator();
  Menu_HideFoundList = add("Menu_HideFoundList", QStringLiteral("Hide Found List"),
                           QStringLiteral("Hide the found list area"), QString(), [this] {
                             if (HideFoundList) HideFoundList();
                           });
  connect(PopMenu_FoundList, &QMenu::aboutToShow, this, &TFrame_FoundList::PopMenu_FoundListPopup);
}

TFrame_FoundList::~TFrame_FoundList() = default;

bool TFrame_FoundList::AddFoundNode(const __TFoundNode &hit, const QString &caption,
                                    const QString &lookFor) {
  return FModel->AddFoundNode(hit, caption, lookFor);
}

void TFrame_FoundList::ClearFoundList() { FModel->ClearFoundList(); }

// Single selection allows at most one row here, so the first is the answer; -1 means that nothing
// is selected.
int TFrame_FoundList::SelectedRow() const {
  const QModelIndexList rows = ListView2->selectionModel()->selectedRows();
  return rows.isEmpty() ? -1 : rows.first().row();
}

// With five matches, position -1 becomes 4 and position 5 becomes 0. With an empty sequence the
// position ends as -1 or 0, Match gives (-1, -1), and the call returns false before it touches the
// selection.
bool TFrame_FoundList::LocateCurrent() {
  int position = FModel->Position();
  if (position < 0) position = FModel->MatchCount() - 1;
  else if (position >= FModel->MatchCount()) position = 0;
  // The wrapped value is stored, so the next step counts from it: Next at 4 of five sets 5, which
  // becomes 0 here, and another Next goes to 1.
  FModel->SetPosition(position);
  const auto [row, k] = FModel->Match(position);
  if (row < 0 || row >= FModel->rowCount()) return false;
  const QModelIndex index = FModel->index(row, 0);
  ListView2->selectionModel()->setCurrentIndex(
      index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  ListView2->scrollTo(index);
  const __TFoundNode *node = FModel->Node(row);
  if (!node) return false;
  // Without a callback this is false, and the row is marked like one whose item was not found. The
  // mark is set anew at each visit, so it tells the outcome of the latest try. For a row without
  // note matches k is -1.
  const bool ok = LocateFoundEntry && LocateFoundEntry(k, *node);
  FModel->SetAccessible(row, ok);
  return ok;
}

// The position is reset first, so that without a selected row the next step starts at an end of
// the sequence. If row 0 has two matches, row 1 none and row 2 three, the pairs of row 2 start at
// index 3, and Go on row 2 sets that position.
void TFrame_FoundList::Menu_GoClick() {
  FModel->SetPosition(-1);
  const int row = SelectedRow();
  if (row < 0) return;
  FModel->SetPosition(FModel->FirstMatchOf(row));
  LocateCurrent();
}

// Steps from the stored position, not from the selected row. From -1 this gives -2, which
// LocateCurrent wraps to the last match.
void TFrame_FoundList::Menu_SeekPrevClick() {
  FModel->SetPosition(FModel->Position() - 1);
  LocateCurrent();
}

// From -1 this gives 0, the first match; past the last one LocateCurrent goes back to the first.
void TFrame_FoundList::Menu_SeekNextClick() {
  FModel->SetPosition(FModel->Position() + 1);
  LocateCurrent();
}

void TFrame_FoundList::Menu_ClearFoundListClick() {
  if (MyTools::MsgBox(QStringLiteral("Do you really want to clear found list?"),
                      MyTools::MsgBoxYesNo | MyTools::MsgBoxIconQuestion) == MyTools::ButtonYes)
    ClearFoundList();
}

void TFrame_FoundList::PopMenu_FoundListPopup() {
  // The commands depend on there being rows, not on a selection; Go without a selected row just
  // resets the position.
  const bool any = FModel->rowCount() > 0;
  for (QAction *action : {Menu_Go, Menu_SeekPrev, Menu_SeekNext, Menu_ClearFoundList})
    action->setEnabled(any);
  Menu_HideFoundList->setEnabled(true);
}

void TFrame_FoundList::ListView2ContextPopup(const QPoint &at) {
  // The point comes in viewport coordinates, below the header, so it is the viewport that must map
  // it. popup returns at once and does not wait for a choice.
  PopMenu_FoundList->popup(ListView2->viewport()->mapToGlobal(at));
}

void TFrame_FoundList::ListView2DblClick() { Menu_GoClick(); }

bool TFrame_FoundList::eventFilter(QObject *watched, QEvent *event) {
  if (watched == ListView2 && event->type() == QEvent::KeyPress) {
    auto *key = static_cast<QKeyEvent *>(event);
    const Qt::KeyboardModifiers mods = key->modifiers();
    // Only Ctrl and Alt are looked at: Enter on the number pad also carries the keypad modifier,
    // so a test for no modifiers at all would miss it.
    const bool ctrl = mods & Qt::ControlModifier, alt = mods & Qt::AltModifier;
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !ctrl && !alt) {
      Menu_GoClick();
      return true;
    }
    if (key->key() == Qt::Key_Up && ctrl && alt) {
      Menu_SeekPrevClick();
      // Returning true keeps the key from the tree view, which would otherwise also act on the
      // arrow.
      return true;
    }
    if (key->key() == Qt::Key_Down && ctrl && alt) {
      Menu_SeekNextClick();
      return true;
    }
  }
  return TViewerFrame::eventFilter(watched, event);
}
