/*
 * Builds the find dialog in code and carries its settings between the widgets and the options
 * store. The constructor places the widgets in scaled design units, connects them and then calls
 * FormCreate, which fills them from the store. While the dialog is open only the widgets change;
 * Btn_FindClick writes everything back and accepts, whereas Cancel rejects without writing. The
 * combo box list doubles as the find history, with the latest text moved to the top by
 * CBL_FindStrExit.
 */
#include "TDlgBox_FindText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>

#include "__TViewerOptions.h"

namespace {

// The dialog is drawn in the units of its design, made for an 8-point face five pixels wide and
// thirteen high on average. The face that stands in for it here is larger: every position and
// size grows in proportion (never shrinks), so that no caption is cut.
struct TDesignScale {
  double X = 1, Y = 1;
  // An average character width of 7 gives X = 1.4, so the design width 410 becomes 574; a width of
  // 4 would give 0.8 and is held at 1.
  explicit TDesignScale(const QFont &font) {
    const QFontMetricsF metrics(font);
    X = std::max(1.0, metrics.averageCharWidth() / 5.0);
    Y = std::max(1.0, metrics.height() / 13.0);
  }
  // Adding 0.5 before the cut rounds to the nearest pixel, which holds because design units are
  // not negative. Widths go through Left and heights through Top.
  int Left(int x) const { return int(x * X + 0.5); }
  int Top(int y) const { return int(y * Y + 0.5); }
};

// Without a width the widget keeps its own size. With a width but no height, the height comes from
// the size hint, so that it suits the font and style in use.
template <class W>
W *Place(const TDesignScale &scale, W *widget, const char *name, int left, int top, int width = -1,
         int height = -1) {
  widget->setObjectName(QString::fromLatin1(name));
  widget->move(scale.Left(left), scale.Top(top));
  if (width > 0)
    widget->resize(scale.Left(width), height > 0 ? scale.Top(height) : widget->sizeHint().height());
  return widget;
}

// The design puts a group's first row just below a title drawn on the frame; a style that
// draws the title above the frame moves the rows down by what they would overlap it. The
// group's bottom stays where it is: the design leaves room below the last row.
void BelowTitle(QGroupBox *group) {
  const QList<QWidget *> rows = group->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
  // Starting from the group's height makes the shift negative for a group without children, which
  // then returns early.
  int first = group->height();
  for (const QWidget *row : rows) first = std::min(first, row->y());
  // With the contents starting at 24 and the first row at 16 the shift is 8, and rows at 16 and 40
  // move to 24 and 48, keeping their distance.
  const int shift = group->contentsRect().top() - first;
  if (shift <= 0) return;
  for (QWidget *row : rows) row->move(row->x(), row->y() + shift);
}

}  // namespace

TDlgBox_FindText::TDlgBox_FindText(__TViewerOptions *options, QWidget *parent)
    : QDialog(parent), FOptions(options) {
  setObjectName(QStringLiteral("DlgBox_FindText"));
  setWindowTitle(QStringLiteral("Find Text"));
  const TDesignScale scale(font());
  setFixedSize(scale.Left(410), scale.Top(212));
  Label_FindTxt = Place(scale, new QLabel(QStringLiteral("Text to find:"), this), "Label_FindTxt", 8, 12);
  CBL_FindStr = Place(scale, new QComboBox(this), "CBL_FindStr", 88, 8, 217);
  CBL_FindStr->setEditable(true);
  // Pressing Enter must not add items by itself; CBL_FindStrExit maintains the list and keeps
  // duplicates out.
  CBL_FindStr->setInsertPolicy(QComboBox::NoInsert);
  // What is typed is searched as typed: no completion from the history, which would also match
  // a history entry of another case in place of the text.
  CBL_FindStr->setCompleter(nullptr);
  CBL_FindStr->setMaxVisibleItems(16);
  Btn_Find = Place(scale, new QPushButton(QStringLiteral("&Find"), this), "Btn_Find", 320, 8, 75, 22);
  Btn_Find->setDefault(true);
  Btn_Find->setEnabled(false);
  CancelBtn = Place(scale, new QPushButton(QStringLiteral("Cancel"), this), "CancelBtn", 320, 40, 75, 22);
  GroupBox_Scope = Place(scale, new QGroupBox(QStringLiteral(" Scope "), this), "GroupBox_Scope", 8, 40, 161, 161);
  // Pairs each member pointer with its object name and caption. The order of the entries is the
  // order of the rows, at design heights 16, 40 and so on to 136.
  const struct {
    QCheckBox **box;
    const char *name, *caption;
  } scope[] = {{&CB_Outline, "CB_Outline", "Search outline"},
               {&CB_Editor, "CB_Editor", "Search editor"},
               {&CB_Filename, "CB_Filename", "Search file name"},
               {&CB_Filebody, "CB_Filebody", "Search file body"},
               {&CB_LinkedFile, "CB_LinkedFile", "Search linked file"},
               {&CB_SubNodes, "CB_SubNodes", "Search sub items only"}};
  int top = 16;
  for (const auto &s : scope) {
    *s.box = Place(scale, new QCheckBox(QString::fromLatin1(s.caption), GroupBox_Scope), s.name, 16, top, 140);
    top += 24;
  }
  // Has to follow the loop, since only rows that already exist are moved.
  BelowTitle(GroupBox_Scope);
  RadioGroup_Dir = Place(scale, new QGroupBox(QStringLiteral(" Direction "), this), "RadioGroup_Dir", 176, 40, 129, 65);
  Radio_Above = Place(scale, new QRadioButton(QStringLiteral("Search above"), RadioGroup_Dir), "Radio_Above", 8, 18, 115);
  Radio_Below = Place(scale, new QRadioButton(QStringLiteral("Search below"), RadioGroup_Dir), "Radio_Below", 8, 40, 115);
  GroupBox_Options = Place(scale, new QGroupBox(QStringLiteral(" Options "), this), "GroupBox_Options", 176, 112, 129, 89);
  CB_Case = Place(scale, new QCheckBox(QStringLiteral("Case sensitive"), GroupBox_Options), "CB_Case", 16, 16, 110);
  CB_Rewind = Place(scale, new QCheckBox(QStringLiteral("Rewind"), GroupBox_Options), "CB_Rewind", 16, 40, 110);
  CB_FoundList = Place(scale, new QCheckBox(QStringLiteral("Found list"), GroupBox_Options), "CB_FoundList", 16, 64, 110);
  BelowTitle(RadioGroup_Dir);
  BelowTitle(GroupBox_Options);

  connect(Btn_Find, &QPushButton::clicked, this, &TDlgBox_FindText::Btn_FindClick);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  // The clicked signal comes from the user and not from setChecked, which is why FormCreate calls
  // CB_SubNodesClick itself.
  connect(CB_SubNodes, &QCheckBox::clicked, this, &TDlgBox_FindText::CB_SubNodesClick);
  connect(CBL_FindStr, &QComboBox::editTextChanged, this, &TDlgBox_FindText::CBL_FindStrChange);
  CBL_FindStr->installEventFilter(this);
  // The line edit exists only because setEditable was called above; its focus events are the ones
  // eventFilter acts on.
  CBL_FindStr->lineEdit()->installEventFilter(this);
  // Comes last because it touches nearly all the widgets made above.
  FormCreate();
}

int TDlgBox_FindText::Direction() const { return Radio_Below->isChecked() ? 1 : 0; }

void TDlgBox_FindText::SetDirection(int item) {
  (item == 1 ? Radio_Below : Radio_Above)->setChecked(true);
}

void TDlgBox_FindText::FormCreate() {
  CB_Outline->setChecked(FOptions->SearchOutline());
  CB_Editor->setChecked(FOptions->SearchNotes());
  CB_Filename->setChecked(FOptions->SearchFileName());
  CB_Filebody->setChecked(FOptions->SearchFileBody());
  CB_LinkedFile->setChecked(FOptions->SearchLinkedFile());
  CB_SubNodes->setChecked(FOptions->SearchSubItemsOnly());
  // Brings the dependent controls into line with the stored tick. This also selects "Search
  // below", so the stored direction is set after it.
  if (CB_SubNodes->isChecked()) CB_SubNodesClick();
  SetDirection(FOptions->SearchBelow() ? 1 : 0);
  CB_Case->setChecked(FOptions->SearchCaseSensitive());
  CB_Rewind->setChecked(FOptions->SearchWrap());
  CB_FoundList->setChecked(FOptions->SearchFoundList());
  // Slot 0 holds the latest text, so the list is filled in that order and its first entry becomes
  // the text to find. Empty slots are skipped.
  for (int i = 0; i < __TViewerOptions::HistorySize; ++i) {
    const QString entry = FOptions->SearchHistory(i);
    if (!entry.isEmpty()) CBL_FindStr->addItem(entry);
  }
  if (CBL_FindStr->count() > 0) CBL_FindStr->setCurrentIndex(0);
  else CBL_FindStr->setEditText(QString());
  // Called directly, because the edit text may not have changed, and then no signal sets the
  // button.
  CBL_FindStrChange();
}

void TDlgBox_FindText::CBL_FindStrChange() {
  Btn_Find->setEnabled(!CBL_FindStr->currentText().isEmpty());
}

// A search through sub items has no use for direction or rewind, so both are disabled. The
// direction goes to "Search below" on unticking as well, and Rewind keeps its tick.
void TDlgBox_FindText::CB_SubNodesClick() {
  const bool on = CB_SubNodes->isChecked();
  CB_Rewind->setEnabled(!on);
  RadioGroup_Dir->setEnabled(!on);
  SetDirection(1);
}

// Moves the current text to the top of the list: with a, b, c in the list and b typed, it becomes
// b, a, c. The comparison is exact, so Foo and foo remain separate entries.
void TDlgBox_FindText::CBL_FindStrExit() {
  const QString text = CBL_FindStr->currentText();
  if (text.isEmpty()) return;
  // Counting down keeps the remaining indexes valid while items are removed.
  for (int i = CBL_FindStr->count(); i-- > 0;)
    if (CBL_FindStr->itemText(i) == text) CBL_FindStr->removeItem(i);
  CBL_FindStr->insertItem(0, text);
  CBL_FindStr->setCurrentIndex(0);
  // Removing the selected item can change the edit text, so the copy taken at the start is put
  // back.
  CBL_FindStr->setEditText(text);
}

void TDlgBox_FindText::Btn_FindClick() {
  Btn_Find->setFocus();
  // The focus change above runs this only if the text field had the focus; a second run leaves the
  // list as it is.
  CBL_FindStrExit();
  FOptions->SetSearchOutline(CB_Outline->isChecked());
  FOptions->SetSearchNotes(CB_Editor->isChecked());
  FOptions->SetSearchFileName(CB_Filename->isChecked());
  FOptions->SetSearchFileBody(CB_Filebody->isChecked());
  FOptions->SetSearchLinkedFile(CB_LinkedFile->isChecked());
  FOptions->SetSearchSubItemsOnly(CB_SubNodes->isChecked());
  FOptions->SetSearchBelow(Direction() == 1);
  FOptions->SetSearchCaseSensitive(CB_Case->isChecked());
  FOptions->SetSearchWrap(CB_Rewind->isChecked());
  FOptions->SetSearchFoundList(CB_FoundList->isChecked());
  // Writes the entries without gaps: a, empty, b ends as a, b, empty. The write index never passes
  // j, so clearing slot j cannot wipe an entry already stored. Entries beyond HistorySize are
  // dropped.
  int written = 0;
  for (int j = 0; j < __TViewerOptions::HistorySize; ++j) {
    FOptions->SetSearchHistory(j, QString());
    const QString entry = j < CBL_FindStr->count() ? CBL_FindStr->itemText(j) : QString();
    if (!entry.isEmpty()) FOptions->SetSearchHistory(written++, entry);
  }
  accept();
}

bool TDlgBox_FindText::eventFilter(QObject *watched, QEvent *event) {
  // Leaving the text, and opening its drop-down list, put the text at the top of the list.
  if (event->type() == QEvent::FocusOut && watched == CBL_FindStr->lineEdit()) CBL_FindStrExit();
  // The event is passed on, so the line edit still handles its own loss of focus.
  return QDialog::eventFilter(watched, event);
}
