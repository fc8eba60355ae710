/*
 * Tests the About box and the facts it shows, against a document and a package built once in a
 * temporary folder. The database page is checked by filling a bare list from a main window's
 * AboutFacts, with nothing, a plain document or a package open. The box itself is checked both
 * through the menu handler, where a timer inspects and closes it, and by constructing it directly.
 * The built-in RTF texts are read in two independent ways and compared. Web addresses end up in a
 * list instead of on the desktop.
 */
#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>
#include <algorithm>
#include <memory>

// The control's header needs its find dialog complete.
#include "RxFindDialog.h"
#include "RxRichEdit.h"
#include "MsgBox.h"
#include "ProductInfo.h"
#include "TDlgBox_About.h"
#include "TMainForm.h"
#include "TMyTreeView.h"
#include "TOutline.h"
#include "TPackageWriter.h"
#include "TTestDocument.h"
#include "TVSK_DllWrapper.h"
#include "__TSelfViewerInfo.h"

namespace {

// A main window whose desktop hand-over is recorded instead of carried out.
class TRecordingForm : public TMainForm {
 public:
  using TMainForm::TMainForm;
  void ShellOpen(const QString &address) override { Opened << address; }
  QStringList Opened;
};

// Each caller gets a window of its own, so no open document or recorded address carries over from
// one test to the next.
std::unique_ptr<TRecordingForm> NewForm() {
  TMainForm::TSetup setup;
  setup.engineFolder = QStringLiteral(OLV_BIN_DIR);
  setup.listen = false;
  return std::make_unique<TRecordingForm>(setup);
}

QStringList Column(const QTreeWidget &list, int column) {
  QStringList texts;
  for (int i = 0; i < list.topLevelItemCount(); ++i) texts << list.topLevelItem(i)->text(column);
  return texts;
}

// These sixteen rows close the list in each case; what comes before them shifts their row numbers.
// "Outline Items" has index 6 here, so it is row 7 after "Current File" alone and row 19 after the
// thirteen package rows.
const QStringList StatisticNames{
    "",           "Statistic",     "Block Count", "Total Size", "Fragment Size",
    "Stream Size", "Outline Items", "Item Links",  "Current Node", "Node Icons",
    "",           "Database Engine", "Filename",  "Version",     "Copyright",
    "Contact"};

// The paragraphs of one of our RTF texts as its writer meant them: the header and the bold
// groups go, and every paragraph mark ends a paragraph, whatever follows it. Any other control
// word stays in, so a text this reading does not cover fails the comparison rather than
// passing it unread.
QStringList IntendedParagraphs(QString rtf) {
  // Traced on {\rtf1\fs20{\b Hi}\par There\par}: the header goes up to the first font size, the
  // bold group becomes Hi, both marks become line breaks, the brace that closed the header's group
  // is chopped, and the empty last piece is dropped, leaving "Hi" and "There".
  rtf.remove(QRegularExpression(R"(^\{\\rtf1.*?\\fs\d+)"));
  rtf.replace(QRegularExpression(R"(\{\\b ([^{}]*)\})"), QStringLiteral("\\1"));
  rtf.replace(QRegularExpression(R"(\\par ?)"), QStringLiteral("\n"));
  if (rtf.endsWith(QLatin1Char('}'))) rtf.chop(1);
  QStringList paragraphs = rtf.split(QLatin1Char('\n'));
  while (!paragraphs.isEmpty() && paragraphs.last().isEmpty()) paragraphs.removeLast();
  return paragraphs;
}

// The paragraphs a rich-text control shows.
QStringList ShownParagraphs(TRxRichEdit *edit) {
  QStringList paragraphs;
  // Blank paragraphs at the end are dropped as in IntendedParagraphs, so a closing paragraph mark
  // makes no difference; those in between stay and are compared.
  for (QTextBlock block = edit->document()->begin(); block.isValid(); block = block.next())
    paragraphs << block.text();
  while (!paragraphs.isEmpty() && paragraphs.last().isEmpty()) paragraphs.removeLast();
  return paragraphs;
}

}  // namespace

// Qt Test calls each private slot as a test, initTestCase first and once. The files and the
// package information made there serve the tests that follow, while windows and boxes are made
// anew in each test.
class TDlgBox_AboutTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // Set before any document, package or window is made, so that a temporary folder looked up
    // through TMPDIR from here on lies inside FDir.
    qputenv("TMPDIR", FDir.filePath("tmp").toUtf8());
    FDocument = FDir.filePath("doc.olv");
    QVERIFY(MakeDocument(FDocument, {"Alpha", "Alpha\\Child", "Beta"}));
    QFile viewer(FDir.filePath("viewer"));
    QVERIFY(viewer.open(QIODevice::WriteOnly));
    // Filler is enough for the viewer part, since the package is opened as a document here and not
    // run.
    viewer.write(QByteArray(2000, 'v'));
    viewer.close();
    FPackage = FDir.filePath("doc.exe");
    __TSelfViewerInfo info;
    QVERIFY(!TPackageWriter::WritePackageFile(FDir.filePath("viewer"), OLV_ENGINE_PATH, FDocument,
                                              FPackage, info)
                 .has_value());
    // Read back from the finished file, so the checksum compared later is the one the package
    // really carries.
    QVERIFY(ReadPackageInfo(FPackage, FInfo));
  }

  void noDocumentLeavesTheDatabasePageEmpty() {
    auto form = NewForm();
    QTreeWidget list;
    // The old row shows that the list is emptied even when there is nothing to fill in and the
    // result is false.
    list.addTopLevelItem(new QTreeWidgetItem(QStringList{"stale"}));
    QVERIFY(!TDlgBox_About::FillDatabaseStatistics(&list, form->AboutFacts()));
    QCOMPARE(list.topLevelItemCount(), 0);
  }

  void plainDocumentGivesSeventeenRows() {
    auto form = NewForm();
    QVERIFY(form->OpenDocument(FDocument));
    // The "Current Node" row depends on the selection, so a known node is selected before the
    // facts are taken.
    form->MyTreeView1->setCurrentItem(
        form->Outline()->FindNodeByPath("\\Organizer\\data\\Alpha\\Child\\"));
    QTreeWidget list;
    list.setColumnCount(2);
    QVERIFY(TDlgBox_About::FillDatabaseStatistics(&list, form->AboutFacts()));
    QCOMPARE(Column(list, 0), QStringList{"Current File"} + StatisticNames);
    const QStringList values = Column(list, 1);
    QCOMPARE(values.value(0), FDocument);
    // Alpha, its Child and Beta; the Organizer and data levels of the path are not counted.
    QCOMPARE(values.value(7), QString("3"));  // outline items
    QCOMPARE(values.value(8), QString("0"));  // item links
    QCOMPARE(values.value(9), QString("\\Organizer\\data\\Alpha\\Child\\"));
    QCOMPARE(values.value(13), QString::fromStdString(form->Engine()->Path()));
    const quint32 version = form->Engine()->_get_version();
    // The upper 16 bits are the major number and the lower 16 the minor: 0x00020005 would read
    // "2.5".
    QCOMPARE(values.value(14), QString("%1.%2").arg(version >> 16).arg(version & 0xffff));
    QCOMPARE(values.value(15), QString::fromUtf8(form->Engine()->_get_copyright()));
    const vsk_handle doc = form->Outline()->Document();
    QCOMPARE(values.value(3), QString::number(form->Engine()->vsk_get_blockcount(doc)));
    QCOMPARE(values.value(4), QString::number(form->Engine()->vsk_get_totalsize(doc)));
  }

  void packageOpenedAsDocumentGivesAllRows() {
    auto form = NewForm();
    QVERIFY(form->OpenDocument(FPackage));
    QVERIFY(form->PackageInfo().IsPackage());
    QTreeWidget list;
    list.setColumnCount(2);
    QVERIFY(TDlgBox_About::FillDatabaseStatistics(&list, form->AboutFacts()));
    const QStringList packageNames{"Current File", "", "Package", "Type", "Version", "Publisher",
                                   "Copyright", "URL", "Contact", "Source", "ViewerChecksum",
                                   "EngineChecksum", "DataChecksum"};
    QCOMPARE(Column(list, 0), packageNames + StatisticNames);
    const QStringList values = Column(list, 1);
    QCOMPARE(values.value(3), QString("Self viewing executable"));
    QCOMPARE(values.value(4), QString("1.0"));
    QCOMPARE(values.value(5), QString(ProductInfo::Publisher));
    // The source is the document the package was made from, not the package that is open.
    QCOMPARE(values.value(9), FDocument);
    const QRegularExpression hex("^0x[0-9a-f]{8}$");
    for (int row : {10, 11, 12}) QVERIFY2(hex.match(values.value(row)).hasMatch(), qPrintable(values.value(row)));
    // The number is padded to eight digits, so a checksum of 0x1a2b must appear as 0x00001a2b.
    QCOMPARE(values.value(12), QString::asprintf("0x%08x", FInfo.Document.Checksum));
    QCOMPARE(values.value(13 + 6), QString("3"));  // outline items
    // Closing forgets the package.
    form->CloseDocument();
    QVERIFY(!form->PackageInfo().IsPackage());
  }

  void boxShowsTheProgramAndRemembersItsPage() {
    auto form = NewForm();
    QStringList seen;
    // Must be called before Menu_AboutClick, which does not return until the box closes: the timer
    // then fires inside the box's own loop. switchTo is captured by value because the call to
    // inspect has returned by that time.
    auto inspect = [&](int switchTo) {
      QTimer::singleShot(0, [&, switchTo] {
        auto *box = qobject_cast<TDlgBox_About *>(QApplication::activeModalWidget());
        // Without a box nothing is recorded, and the comparison after the click fails.
        if (!box) return;
        seen << box->windowTitle() << box->Label_AppTitle->text() << box->Label_URL->text()
             << QString::number(box->PageControl1->currentIndex())
             << QString::number(box->ListView1->topLevelItemCount())
             << box->CancelBtn->text();
        for (int i = 0; i < box->PageControl1->count(); ++i) seen << box->PageControl1->tabText(i);
        // The page is switched after everything was recorded and just before closing, so seen
        // holds the page the box opened on and RememberedPage the one it was left on.
        box->PageControl1->setCurrentIndex(switchTo);
        box->CancelBtn->click();
      });
    };
    inspect(3);
    form->Menu_AboutClick();
    // The two zeros are the first page and a database list without rows, as no document is open.
    QCOMPARE(seen, (QStringList{"About ...", "Arbora Viewer 1.0b-5", ProductInfo::WebAddress,
                                "0", "0",
                                "OK", "Program", "Database", "Readme", "License"}));
    QCOMPARE(TDlgBox_About::RememberedPage(), 3);
    seen.clear();
    inspect(0);
    form->Menu_AboutClick();
    QCOMPARE(seen.value(3), QString("3"));  // opens on the page it was closed on
    QCOMPARE(TDlgBox_About::RememberedPage(), 0);
  }

  void linksOpenWithBlanksForPercentTwenty() {
    QStringList opened;
    TDlgBox_About box(nullptr, TAboutFacts(), [&](const QString &address) { opened << address; });
    QVERIFY(box.RxRichEdit1->Text().contains("https://arbora.example/guide%20book/"));
    QVERIFY(box.RxRichEdit2->Text().contains("Licence"));
    // Emitting the signal takes the place of a mouse click. The text keeps its %20, and only the
    // address handed to the callback has blanks.
    emit box.RxRichEdit1->URLClick("https://arbora.example/guide%20book/");
    emit box.RxRichEdit2->URLClick("mailto:a%20b@arbora.example");
    QCOMPARE(opened, (QStringList{"https://arbora.example/guide book/", "mailto:a b@arbora.example"}));
    // The texts take the default text font: Verdana, green.
    QCOMPARE(box.RxRichEdit1->currentCharFormat().foreground().color(), QColor(0, 0x80, 0));
  }

  // Every RTF text built into the viewer, as the About box shows it through our RTF reader.
  void builtInTextsReadAsWritten_data() {
    // Each row feeds one run of builtInTextsReadAsWritten; page is the index of the tab that must
    // hold the text.
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("rtf");
    QTest::addColumn<QStringList>("paragraphsThatBegin");
    QTest::newRow("readme") << 2 << TDlgBox_About::ReadmeText()
                            << QStringList{"Arbora Viewer", "Arbora Viewer shows Arbora outline",
                                           "A short guide", "- Open a document",
                                           "The user guide and news:"};
    QTest::newRow("licence") << 3 << TDlgBox_About::LicenseText()
                             << QStringList{"Licence", "Arbora Viewer is free to use",
                                            "The program comes as it is",
                                            "Copyright (c) 2026 The Arbora authors."};
  }
  void builtInTextsReadAsWritten() {
    QFETCH(int, page);
    QFETCH(QString, rtf);
    QFETCH(QStringList, paragraphsThatBegin);
    TDlgBox_About box(nullptr, TAboutFacts(), {});
    TRxRichEdit *edit = page == 2 ? box.RxRichEdit1 : box.RxRichEdit2;
    // Confirms that the control picked by number really sits on that tab.
    QVERIFY(box.PageControl1->widget(page)->isAncestorOf(edit));
    const QStringList shown = ShownParagraphs(edit);
    QCOMPARE(shown, IntendedParagraphs(rtf));
    // Two readings that lost the same paragraph would still agree, so the expected beginnings are
    // looked for separately.
    for (const QString &begin : paragraphsThatBegin) {
      const bool found = std::any_of(shown.begin(), shown.end(),
                                     [&](const QString &p) { return p.startsWith(begin); });
      QVERIFY2(found, qPrintable(begin));
    }
    // Paragraphs are set apart by blank lines.
    QVERIFY(shown.contains(QString()));
  }

  void databaseNamesAreShownWhole() {
    auto form = NewForm();
    QVERIFY(form->OpenDocument(FPackage));
    TDlgBox_About box(form.get(), form->AboutFacts(), {});
    // The page is brought to the front before the box is shown, so the list is visible when its
    // columns are measured.
    box.PageControl1->setCurrentIndex(1);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QTreeWidget *list = box.ListView1;
    // Thirteen package rows and sixteen statistic rows.
    QCOMPARE(list->topLevelItemCount(), 29);
    const QFontMetrics metrics(list->font());
    int longest = 0;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      longest = qMax(longest, metrics.horizontalAdvance(list->topLevelItem(i)->text(0)));
    QVERIFY(longest >= metrics.horizontalAdvance("ViewerChecksum"));
    // The name column holds its longest name with the cell's margins; the values keep room.
    const int needed = static_cast<const QAbstractItemView *>(list)->sizeHintForColumn(0);
    // The hint includes the cell's margins, so it must exceed the bare text width. It is asked for
    // through QAbstractItemView because QTreeView declares its own version protected.
    QVERIFY(needed > longest);
    QVERIFY2(list->columnWidth(0) >= needed,
             qPrintable(QString("%1 < %2").arg(list->columnWidth(0)).arg(needed)));
    QVERIFY(list->columnWidth(1) > 0);
  }

  void visitWebSiteOpensOurAddress() {
    auto form = NewForm();
    QVERIFY(form->Action("Menu_WebSite"));
    form->Menu_WebSiteClick();
    // Comparing the whole list also proves that the address was opened exactly once.
    QCOMPARE(form->Opened, QStringList{ProductInfo::WebAddress});
  }

 private:
  // Deletes the folder with the document and the package when the test object goes.
  QTemporaryDir FDir;
  QString FDocument, FPackage;
  __TSelfViewerInfo FInfo;
};

// The class with Q_OBJECT is declared in a source file, so its moc output has to be included here.
QTEST_MAIN(TDlgBox_AboutTest)
#include "TDlgBox_About_qtest.moc"
