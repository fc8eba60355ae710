// The found list pane (rows, stepping through all matches, "Out-of-date!", clearing, keys) and
// the find dialog with its history, offscreen, with the real options store.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>
#include <QtTest>

#include "MsgBox.h"
#include "TDlgBox_FindText.h"
#include "TFrame_FoundList.h"
#include "__TViewerOptions.h"

namespace {

__TFoundNode Hit(const QString &path, int ranges, int files = 0, bool title = false) {
  __TFoundNode hit;
  hit.FoundPath = path;
  hit.TitleMatched = title;
  for (int i = 0; i < ranges; ++i) hit.Ranges.push_back({i * 10, i * 10 + 3});
  for (int i = 0; i < files; ++i) hit.Files << path + QStringLiteral("f%1").arg(i);
  return hit;
}

QString Cell(TFrame_FoundList &list, int row, int column) {
  return list.Model()->index(row, column).data().toString();
}

void Key(QWidget *w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, mods);
  QApplication::sendEvent(w, &press);
}

}  // namespace

class TFoundListAndDialogTest : public QObject {
  Q_OBJECT

 private:
  // What the list asked the main window to locate: "path k".
  QStringList Located;
  QStringList Gone;  // paths that lead to no item any more

  void Wire(TFrame_FoundList &list) {
    list.LocateFoundEntry = [this](int k, const __TFoundNode &node) {
      Located << node.FoundPath + QLatin1Char(' ') + QString::number(k);
      return !Gone.contains(node.FoundPath);
    };
  }

 private slots:
  void init() {
    Located.clear();
    Gone.clear();
    __TViewerOptions().ClearSearchHistory();
  }

  void rowsAndColumns() {
    TFrame_FoundList list;
    QVERIFY(list.AddFoundNode(Hit("\\A\\", 3, 2, true), "Item A", "word"));
    QVERIFY(list.AddFoundNode(Hit("\\B\\", 0, 1), "Item B", "other"));
    const QStringList first{"1", "Item A", "Yes", "3", "2", "word", ""};
    const QStringList second{"2", "Item B", "No", "0", "1", "other", ""};
    for (int c = 0; c < 7; ++c) {
      QCOMPARE(Cell(list, 0, c), first[c]);
      QCOMPARE(Cell(list, 1, c), second[c]);
    }
    QCOMPARE(list.Model()->headerData(6, Qt::Horizontal, Qt::DisplayRole).toString(),
             QStringLiteral("Accessible"));
  }

  // Next runs through every match of every row and wraps; Previous from the start goes to the
  // very last match; Go starts at a row's first match.
  void steppingThroughAllMatches() {
    TFrame_FoundList list;
    Wire(list);
    list.AddFoundNode(Hit("A", 3), "A", "w");
    list.AddFoundNode(Hit("B", 0), "B", "w");
    list.AddFoundNode(Hit("C", 1), "C", "w");  // a second search's row, numbered on
    QCOMPARE(Cell(list, 2, 0), QStringLiteral("3"));
    list.Menu_SeekPrevClick();
    QCOMPARE(Located.last(), QStringLiteral("C 0"));
    Located.clear();
    for (int i = 0; i < 6; ++i) list.Menu_SeekNextClick();
    QCOMPARE(Located, (QStringList{"A 0", "A 1", "A 2", "B -1", "C 0", "A 0"}));
    list.ListView2->setCurrentIndex(list.Model()->index(1, 0));
    Located.clear();
    list.Menu_GoClick();
    QCOMPARE(Located, QStringList{"B -1"});
    // Enter is Go, and the menu says so; Enter with Ctrl does nothing; Ctrl+Alt+Down is Next Match.
    QCOMPARE(list.Menu_Go->shortcut().toString(QKeySequence::NativeText), QStringLiteral("Enter"));
    Key(list.ListView2, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(Located.size(), 1);
    Key(list.ListView2, Qt::Key_Return);
    QCOMPARE(Located.last(), QStringLiteral("B -1"));
    Key(list.ListView2, Qt::Key_Down, Qt::ControlModifier | Qt::AltModifier);
    QCOMPARE(Located.last(), QStringLiteral("C 0"));
    QCOMPARE(list.ListView2->currentIndex().row(), 2);
  }

  void outOfDateRows() {
    TFrame_FoundList list;
    Wire(list);
    list.AddFoundNode(Hit("A", 1), "A", "w");
    list.AddFoundNode(Hit("B", 1), "B", "w");
    Gone << "B";
    list.Menu_SeekNextClick();
    list.Menu_SeekNextClick();
    QCOMPARE(Cell(list, 0, 6), QStringLiteral("OK."));
    QCOMPARE(Cell(list, 1, 6), QStringLiteral("Out-of-date!"));
  }

  void clearingAsksFirst() {
    TFrame_FoundList list;
    Wire(list);
    list.AddFoundNode(Hit("A", 2), "A", "w");
    MyTools::TMsgBoxRecorder boxes(MyTools::ButtonNo);
    list.Menu_ClearFoundListClick();
    QCOMPARE(boxes.Texts(), QStringList{"Do you really want to clear found list?"});
    QCOMPARE(list.RowCount(), 1);
    boxes.SetDefaultAnswer(MyTools::ButtonYes);
    list.Menu_ClearFoundListClick();
    QCOMPARE(list.RowCount(), 0);
    list.Menu_SeekNextClick();
    list.Menu_SeekPrevClick();
    QVERIFY(Located.isEmpty());
    emit list.PopMenu_FoundList->aboutToShow();
    QVERIFY(!list.Menu_Go->isEnabled());
    QVERIFY(list.Menu_HideFoundList->isEnabled());
  }

  void dialogFirstUse() {
    __TViewerOptions options;
    TDlgBox_FindText dialog(&options);
    QCOMPARE(dialog.CBL_FindStr->count(), 0);
    QVERIFY(!dialog.Btn_Find->isEnabled());
    dialog.CBL_FindStr->setEditText("x");
    QVERIFY(dialog.Btn_Find->isEnabled());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Find Text"));
  }

  // Sixteen entries are kept; a new text pushes the oldest out; a text further down moves to
  // the top once, and an entry that differs only in case stays.
  void dialogHistory() {
    __TViewerOptions options;
    for (int i = 0; i < 16; ++i) options.SetSearchHistory(i, QStringLiteral("text%1").arg(i));
    {
      TDlgBox_FindText dialog(&options);
      QCOMPARE(dialog.CBL_FindStr->currentText(), QStringLiteral("text0"));
      dialog.CBL_FindStr->setEditText("the 17th");
      dialog.Btn_FindClick();
      QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    QCOMPARE(options.SearchHistory(0), QStringLiteral("the 17th"));
    QCOMPARE(options.SearchHistory(15), QStringLiteral("text14"));
    options.SetSearchHistory(3, QStringLiteral("TEXT5"));
    {
      TDlgBox_FindText dialog(&options);
      dialog.CBL_FindStr->setEditText("text5");
      dialog.Btn_FindClick();
    }
    QStringList history;
    for (int i = 0; i < 16; ++i) history << options.SearchHistory(i);
    QCOMPARE(history.count("text5"), 1);
    QCOMPARE(history.first(), QStringLiteral("text5"));
    QVERIFY(history.contains("TEXT5"));
  }

  void dialogOptionsAndCancel() {
    __TViewerOptions options;
    options.SetSearchSubItemsOnly(true);
    options.SetSearchBelow(false);
    options.SetSearchHistory(0, "kept");
    {
      TDlgBox_FindText dialog(&options);
      // Opening with sub items on and the direction upward: both disabled, "Search above" shown.
      QVERIFY(!dialog.CB_Rewind->isEnabled());
      QVERIFY(!dialog.RadioGroup_Dir->isEnabled());
      QCOMPARE(dialog.Direction(), 0);
      dialog.CB_SubNodes->click();
      QVERIFY(dialog.CB_Rewind->isEnabled());
      QCOMPARE(dialog.Direction(), 1);
      dialog.CB_Case->setChecked(true);
      dialog.CBL_FindStr->setEditText("changed");
      dialog.CancelBtn->click();
      QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }
    QVERIFY(options.SearchSubItemsOnly());
    QVERIFY(!options.SearchBelow());
    QVERIFY(!options.SearchCaseSensitive());
    QCOMPARE(options.SearchText(), QStringLiteral("kept"));
    {
      TDlgBox_FindText dialog(&options);
      dialog.CB_SubNodes->click();
      dialog.CB_Outline->setChecked(false);
      dialog.CB_FoundList->setChecked(false);
      dialog.Btn_FindClick();
    }
    QVERIFY(!options.SearchSubItemsOnly());
    QVERIFY(options.SearchBelow());
    QVERIFY(!options.SearchOutline());
    QVERIFY(!options.SearchFoundList());
  }

  // Enter runs "&Find" with exactly what was typed: nothing is completed from the history, and
  // an entry that differs only in case is kept beside the new one.
  void dialogEnterRunsFind_data() {
    QTest::addColumn<QString>("history");
    QTest::addColumn<QString>("typed");
    QTest::newRow("new text") << "" << "typed";
    QTest::newRow("start of an entry") << "needle" << "ne";
    QTest::newRow("entry in other case") << "fox" << "FOX";
  }
  void dialogEnterRunsFind() {
    QFETCH(QString, history);
    QFETCH(QString, typed);
    __TViewerOptions options;
    options.SetSearchHistory(0, history);
    TDlgBox_FindText dialog(&options);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    dialog.CBL_FindStr->setFocus();
    dialog.CBL_FindStr->lineEdit()->clear();
    QTest::keyClicks(dialog.CBL_FindStr->lineEdit(), typed);
    QTest::keyClick(dialog.CBL_FindStr->lineEdit(), Qt::Key_Return);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(options.SearchText(), typed);
    QCOMPARE(options.SearchHistory(1), history);
  }
};

QTEST_MAIN(TFoundListAndDialogTest)
#include "TFoundListAndDialog_qtest.moc"
