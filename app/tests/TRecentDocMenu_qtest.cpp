/*
 * Checks the two menus of recently opened documents, the Reopen submenu and the open button's
 * drop-down, against the history kept in the viewer options. Five documents written once in
 * initTestCase serve the tests that really open something. A test puts entries into history slots
 * first, then makes a main form, then emits aboutToShow so that the menu is filled, and only then
 * reads its actions. The caption of an action is what the user sees, while its data holds the
 * history slot. The last test drives TRecentDocMenu without a form.
 */
#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "MsgBox.h"
#include "TMainForm.h"
#include "TRecentDocMenu.h"
#include "TTestDocument.h"
#include "__TViewerOptions.h"

namespace {

std::unique_ptr<TMainForm> NewForm() {
  TMainForm::TSetup setup;
  setup.engineFolder = QStringLiteral(OLV_BIN_DIR);
  setup.listen = false;
  return std::make_unique<TMainForm>(setup);
}

// Emitting the signal by hand fills the menu without showing it. Call this again after the history
// has changed, as a menu filled earlier keeps its old lines.
QMenu *ReopenMenu(TMainForm &form) {
  // The File menu fills its "Reopen" submenu as it pops up.
  emit form.PopMenu_File->aboutToShow();
  return form.Action("Menu_Reopen")->menu();
}

QMenu *DropDown(TMainForm &form) {
  QMenu *menu = form.OpenButtonMenu();
  emit menu->aboutToShow();
  return menu;
}

QStringList Captions(const QMenu *menu) {
  QStringList captions;
  for (const QAction *action : menu->actions()) captions << action->text();
  return captions;
}

// An action without data would read as 0 here, the same as slot 0.
QList<int> Slots(const QMenu *menu) {
  QList<int> numbers;
  for (const QAction *action : menu->actions()) numbers << action->data().toInt();
  return numbers;
}

}  // namespace

class TRecentDocMenuTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(FDir.isValid());
    for (int i = 0; i < 5; ++i) {
      FDocuments << FDir.filePath(QStringLiteral("doc%1.olv").arg(i));
      QVERIFY(MakeDocument(FDocuments.last(), {QStringLiteral("Item%1").arg(i)}));
    }
  }

  // QtTest runs this before each test function and each data row, so no history passes from one to
  // the next. The whole folder goes, so the variable must name one that may be lost.
  void init() { QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).removeRecursively(); }

  // Slots given as "slot=entry"; captions and slots expected in menu order.
  void menusFollowTheHistory_data() {
    QTest::addColumn<QStringList>("history");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QList<int>>("slotNumbers");
    QTest::newRow("empty") << QStringList() << QStringList() << QList<int>();
    QTest::newRow("gap between slots 0 and 2")
        << QStringList{"0=/a.olv<::>\\Organizer\\data\\X\\", "2=/c.olv<::>"}
        << QStringList{"&0. /a.olv", "&1. /c.olv"} << QList<int>{0, 2};
    QTest::newRow("entry without separator")
        << QStringList{"3=/plain path.olv"} << QStringList{"&0. /plain path.olv"} << QList<int>{3};
    // Slot 0 has an item but no path, so it gets no line and the number 0 goes to slot 1.
    QTest::newRow("empty path is skipped")
        << QStringList{"0=<::>\\Organizer\\data\\X\\", "1=/b.olv"} << QStringList{"&0. /b.olv"}
        << QList<int>{1};
    // A single ampersand in a menu text marks the shortcut key, so one that belongs to the path is
    // doubled.
    QTest::newRow("ampersand in a path")
        << QStringList{"0=/R&D.olv"} << QStringList{"&0. /R&&D.olv"} << QList<int>{0};
    QStringList sixteen, captions;
    QList<int> all;
    for (int i = 0; i < 16; ++i) {
      sixteen << QStringLiteral("%1=/d%1.olv<::>").arg(i);
      // The line number is one hexadecimal digit, which keeps the shortcut to a single key: i = 10
      // gives "&A. /d10.olv".
      captions << QStringLiteral("&%1. /d%2.olv").arg(QString::number(i, 16).toUpper()).arg(i);
      all << i;
    }
    QTest::newRow("sixteen, 0 to F") << sixteen << captions << all;
  }
  void menusFollowTheHistory() {
    QFETCH(QStringList, history);
    QFETCH(QStringList, captions);
    QFETCH(QList<int>, slotNumbers);
    __TViewerOptions options;
    for (const QString &entry : history)
      options.SetDocHistory(entry.section('=', 0, 0).toInt(), entry.section('=', 1));
    auto form = NewForm();
    QMenu *reopen = ReopenMenu(*form);
    QCOMPARE(Captions(reopen), captions);
    QCOMPARE(Slots(reopen), slotNumbers);
    QCOMPARE(form->Action("Menu_Reopen")->isEnabled(), !captions.isEmpty());
    QCOMPARE(form->Action("Menu_Reopen")->text(), QString("Reopen"));
    QCOMPARE(form->Action("Menu_Reopen")->statusTip(), QString("View recent files"));
    QMenu *dropDown = DropDown(*form);
    QCOMPARE(dropDown->objectName(), QString("PopMenu_DocHistory"));
    QCOMPARE(Captions(dropDown), captions);
    QCOMPARE(Slots(dropDown), slotNumbers);
  }

  void reopenWithFiveEntriesAndAMissingOne() {
    __TViewerOptions options;
    // Each entry added goes to the front, so adding from 4 down to 0 leaves document i in slot i.
    for (int i = 4; i >= 0; --i) options.AddDocHistory(FDocuments[i], QString());
    auto form = NewForm();
    QMenu *reopen = ReopenMenu(*form);
    QCOMPARE(reopen->actions().size(), 5);
    QCOMPARE(reopen->actions()[3]->statusTip(), "Reopen '" + FDocuments[3] + "'");

    // Choosing an entry opens its document, which moves to the front of the history.
    reopen->actions()[3]->trigger();
    QCOMPARE(form->DocumentPath(), FDocuments[3]);
    QString path, item;
    __TViewerOptions::SplitDocEntry(options.DocHistory(0), path, item);
    QCOMPARE(path, FDocuments[3]);
    reopen = ReopenMenu(*form);
    QCOMPARE(Captions(reopen).first(), "&0. " + FDocuments[3]);

    // A document deleted since gives the missing-file report and opens nothing.
    const QString gone = FDir.filePath("gone.olv");
    // The copy exists while it enters the history and while the menu is filled. It is removed only
    // then, so the click itself meets the missing file.
    QVERIFY(QFile::copy(FDocuments[4], gone));
    options.AddDocHistory(gone, QString());
    reopen = ReopenMenu(*form);
    QVERIFY(QFile::remove(gone));
    MyTools::TMsgBoxRecorder boxes;
    reopen->actions()[0]->trigger();
    QCOMPARE(boxes.Texts(), QStringList{"File doesn't exist '" + gone + "'"});
    // The document opened before stays open.
    QCOMPARE(form->DocumentPath(), FDocuments[3]);
  }

  // The slot is rewritten after the menu was filled, so the action still carries the caption of
  // document 0. Opening document 1 shows that the click looks the slot up again and does not use
  // the caption.
  void entryOpensWhatItsSlotHoldsNow() {
    __TViewerOptions options;
    options.SetDocHistory(0, FDocuments[0] + "<::>");
    auto form = NewForm();
    QMenu *dropDown = DropDown(*form);
    QCOMPARE(dropDown->actions().size(), 1);
    options.SetDocHistory(0, FDocuments[1] + "<::>");
    dropDown->actions()[0]->trigger();
    QCOMPARE(form->DocumentPath(), FDocuments[1]);
  }

  void entryWithoutSlotDoesNothing() {
    __TViewerOptions options;
    // Slot 0 is filled on purpose: an action without data, if read as slot 0, would open this
    // document and raise the count.
    options.SetDocHistory(0, FDocuments[0]);
    int opened = 0;
    TRecentDocMenu menus(&options, [&](const QString &) { return ++opened > 0; });
    QAction stray(QStringLiteral("stray"));
    menus.RecentItemClick(&stray);
    stray.setData(-1);
    menus.RecentItemClick(&stray);
    menus.RecentItemClick(nullptr);
    QCOMPARE(opened, 0);
  }

 private:
  QTemporaryDir FDir;
  QStringList FDocuments;
};

QTEST_MAIN(TRecentDocMenuTest)
#include "TRecentDocMenu_qtest.moc"
