/*
 * Checks the viewer's stored options through their public readers and writers, and in places
 * against the raw text of the key's file. Before a test function or data row runs, init points the
 * configuration home at a fresh temporary directory, so values written by one test do not reach
 * the next. The same executable doubles as a child process: main turns it into a plain writer when
 * it is started with the writer switch, which is how the concurrency test gets two real processes
 * working on one store.
 */
#include <QtTest>

#include "ShellTools.h"
#include "TRegEx.h"
#include "TextUtils.h"
#include "__TViewerOptions.h"

#include <QApplication>
#include <QDir>
#include <QPalette>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace {

const char* const kWriterSwitch = "--write-values";
// Parent and child run the same executable, so the count written and the count looked for agree.
constexpr int kValuesPerWriter = 1000;

// Child mode of the concurrency test: writes kValuesPerWriter values named after the prefix.
int RunWriter(const QString& prefix) {
  for (int i = 0; i < kValuesPerWriter; ++i) {
    // The key is opened and dropped again for each value, so two running writers meet at the store
    // many times instead of each working through one long-lived key object.
    TRegEx_HKCU key(__TViewerOptions::ViewerKey(), true);
    // Index 7 with prefix First becomes First_0007 = 7. Storing the index lets the parent tell a
    // wrong value from a right one. The first failed write ends the child with exit code 1.
    if (!key.WriteInteger(QString("%1_%2").arg(prefix).arg(i, 4, 10, QChar(u'0')), i)) return 1;
  }
  return 0;
}

struct ReaderDefault {
  const char* name;
  std::function<QVariant(const __TViewerOptions&)> read;
  QVariant expected;
};

// FLAG(WordWrap, true) becomes the row {"WordWrap", a lambda calling o.WordWrap(),
// QVariant(true)}, so the row's label cannot drift from the reader it calls.
#define FLAG(name, on) {#name, [](const __TViewerOptions& o) { return QVariant(o.name()); }, QVariant(on)}
#define VALUE(name, expected) {#name, [](const __TViewerOptions& o) { return QVariant(o.name()); }, QVariant(expected)}

// The table is built on the first call and shared afterwards, so an index handed out by
// readerDefaults_data names the same row in readerDefaults. The history readers are spelled out as
// full rows because the macros can call a reader only without arguments.
const std::vector<ReaderDefault>& ReaderDefaults() {
  static const std::vector<ReaderDefault> table = {
      FLAG(ShowParamTable, false), FLAG(ShowRemovedEntries, false), FLAG(ShowDefaultFile, false),
      FLAG(AttachAreaVisible, false), FLAG(LinkAreaVisible, false), FLAG(FoundListVisible, false),
      FLAG(TreeLinesVisible, false), FLAG(TreeIconsVisible, true), FLAG(TreeTipsVisible, true),
      FLAG(TreeRowSelVisible, false), FLAG(TreeHotTrackVisible, false), FLAG(URLActionMenu, true),
      FLAG(URLDetection, true), FLAG(PlainText, false), FLAG(WordSelection, true),
      FLAG(WordWrap, true), FLAG(GridLines, false), FLAG(ListHotTrack, false),
      FLAG(ListRowSelect, false), FLAG(ExtractIcons, true), FLAG(AutoHideAttach, true),
      FLAG(AutoHideItemLink, false), FLAG(LocateLastNode, true), FLAG(LoadLastFile, false),
      FLAG(BrowseOffline, true), FLAG(BrowseSilent, true), FLAG(TextWebTemplate, true),
      FLAG(SearchOutline, true), FLAG(SearchNotes, true), FLAG(SearchFileName, true),
      FLAG(SearchFileBody, true), FLAG(SearchLinkedFile, true), FLAG(SearchSubItemsOnly, false),
      FLAG(SearchCaseSensitive, false), FLAG(SearchWrap, false), FLAG(SearchFoundList, true),
      FLAG(SearchBelow, true), FLAG(ExeCheckSum, true),
      VALUE(OutlineFont, QString()), VALUE(TextDefFont, QString()),
      VALUE(AttachmentFont, QString()), VALUE(MainFormSize, QString()),
      VALUE(OutlineBkColor, int(0x80000005)), VALUE(TextBkColor, int(0x80000005)),
      VALUE(AttachBkColor, int(0x80000005)), VALUE(OutlineWidth, -1),
      VALUE(AttachBoxHeight, -1), VALUE(LinkBoxHeight, -1), VALUE(AttachViewStyle, -1),
      VALUE(SearchText, QString()), VALUE(LastDocument, QString()),
      {"DocHistory(0)", [](const __TViewerOptions& o) { return QVariant(o.DocHistory(0)); }, QVariant(QString())},
      {"SearchHistory(15)", [](const __TViewerOptions& o) { return QVariant(o.SearchHistory(15)); }, QVariant(QString())},
      {"NodeGlyphsPath", [](const __TViewerOptions& o) { return QVariant(o.NodeGlyphsPath()); },
       QVariant(MyTools::ProgramFolder() + "treenodes/scheme0")},
  };
  return table;
}

QString ViewerKeyFile() {
  return TRegEx::KeyFilePath(TRegEx::HKEY_CURRENT_USER_ROOT, __TViewerOptions::ViewerKey());
}

// Trailing empty slots are cut but inner gaps stay, so a test can see positions: "", y, "", z
// followed by twelve empty slots gives four entries. An entirely empty history gives an empty
// list.
QStringList DocHistoryList(const __TViewerOptions& options) {
  QStringList entries;
  for (int n = 0; n < __TViewerOptions::HistorySize; ++n) entries << options.DocHistory(n);
  while (!entries.isEmpty() && entries.last().isEmpty()) entries.removeLast();
  return entries;
}

}  // namespace

// QtTest runs the private slots as tests. A slot ending in _data supplies the rows for its
// namesake, and init runs again for each of those rows.
class TestViewerOptions : public QObject {
  Q_OBJECT

private slots:
  void init() {
    // The new directory exists before the assignment destroys the previous one, which removes the
    // old files from disk.
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    // Child processes inherit this environment, so the writers of the concurrency test land in the
    // same temporary home as the parent.
    qputenv("XDG_CONFIG_HOME", m_home->path().toUtf8());
  }

  void readerDefaults_data() {
    // Just the index travels through the data table: an int column works as it is, while a
    // ReaderDefault would first have to be made known to Qt's type system.
    QTest::addColumn<int>("index");
    for (size_t i = 0; i < ReaderDefaults().size(); ++i)
      QTest::newRow(ReaderDefaults()[i].name) << int(i);
  }

  void readerDefaults() {
    QFETCH(int, index);
    const ReaderDefault& row = ReaderDefaults()[size_t(index)];
    __TViewerOptions options;
    QCOMPARE(row.read(options), row.expected);
    // Reading never creates the key.
    QVERIFY(!QFileInfo::exists(m_home->path() + "/HOLMVIK"));
  }

  void writersStoreTypedValues() {
    // The flags are set to the opposite of their defaults, and -5 differs from the default width
    // of -1, so a write that was silently lost would show up as a mismatch.
    __TViewerOptions options;
    options.SetSearchBelow(false);
    options.SetTreeIconsVisible(false);
    options.SetShowRemovedEntries(true);
    options.SetAttachViewStyle(3);
    options.SetOutlineWidth(-5);
    options.SetTextDefFont("Verdana,9,0x008000,");
    QCOMPARE(options.SearchBelow(), false);
    QCOMPARE(options.TreeIconsVisible(), false);
    QCOMPARE(options.ShowRemovedEntries(), true);
    QCOMPARE(options.AttachViewStyle(), 3);
    QCOMPARE(options.OutlineWidth(), -5);
    QCOMPARE(options.TextDefFont(), QString("Verdana,9,0x008000,"));

    // Reading back through the same class would not notice a change of format, so the file text is
    // checked too: flags are eight-digit dwords, strings are quoted, lines end in a bare line
    // feed.
    QFile file(ViewerKeyFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY(text.contains("\"SearchBelow\"=dword:00000000\n"));
    QVERIFY(text.contains("\"ShowRemovedEntries\"=dword:00000001\n"));
    QVERIFY(text.contains("\"TextDefFont\"=\"Verdana,9,0x008000,\"\n"));
  }

  // Any non-zero number is on; a value of another type is the default.
  void foreignValues() {
    {
      // The inner block ends this key's life before the options are read.
      TRegEx_HKCU key(__TViewerOptions::ViewerKey(), true);
      // The text "0" would turn the flag off if it were converted. The expected true shows that
      // the stored type decides.
      key.WriteString("SearchBelow", "0");
      key.WriteString("OutlineWidth", "200");
      key.WriteInteger("OutlineFont", 5);
      key.WriteInteger("WordWrap", 7);
      key.WriteInteger("DocHistory_0", 1);
    }
    __TViewerOptions options;
    QCOMPARE(options.SearchBelow(), true);
    QCOMPARE(options.OutlineWidth(), -1);
    QCOMPARE(options.OutlineFont(), QString());
    QCOMPARE(options.WordWrap(), true);
    QCOMPARE(options.LastDocument(), QString());
    // The number left in slot 0 counts as an empty entry, so adding a document gives a list of
    // one.
    QVERIFY(options.AddDocHistory("/d/a.olv", ""));
    QCOMPARE(DocHistoryList(options), QStringList{"/d/a.olv<::>"});
  }

  void systemColourIsStoredAsItsRgb() {
    const QPalette saved = QApplication::palette();
    QPalette palette = saved;
    palette.setColor(QPalette::Base, QColor(0x12, 0x34, 0x56));
    QApplication::setPalette(palette);
    __TViewerOptions options;
    options.SetOutlineBkColor(__TViewerOptions::clWindow);
    options.SetTextBkColor(0x00abcdef);
    // The palette goes back before the comparisons because a failing QCOMPARE leaves the function
    // at once. It also shows that the colour was fixed when written: reading happens under the old
    // palette, yet gives the test colour.
    QApplication::setPalette(saved);
    // Red sits in the lowest byte: 0x12, 0x34, 0x56 becomes 0x563412. An ordinary colour is stored
    // unchanged, and the colour that was not written still reads as the system constant.
    QCOMPARE(options.OutlineBkColor(), 0x563412);
    QCOMPARE(options.TextBkColor(), 0x00abcdef);
    QCOMPARE(options.AttachBkColor(), __TViewerOptions::clWindow);
  }

  void docHistoryMovesToFrontAndClosesGaps() {
    __TViewerOptions options;
    for (const char* doc : {"/d/a.olv", "/d/b.olv", "/d/c.olv", "/d/d.olv"})
      QVERIFY(options.AddDocHistory(doc, QString("\\Organizer\\data\\%1\\").arg(doc[3])));
    // Opening the third document again, named in other case, keeps its item.
    const QString item = options.RememberedItemPath("/D/B.OLV");
    QCOMPARE(item, QString("\\Organizer\\data\\b\\"));
    QVERIFY(options.AddDocHistory("/D/B.OLV", item));
    // After the four additions the order is d, c, b, a. Adding b again moves it to the front under
    // its new spelling, and the others close up without a duplicate.
    QCOMPARE(DocHistoryList(options),
             (QStringList{"/D/B.OLV<::>\\Organizer\\data\\b\\", "/d/d.olv<::>\\Organizer\\data\\d\\",
                          "/d/c.olv<::>\\Organizer\\data\\c\\", "/d/a.olv<::>\\Organizer\\data\\a\\"}));
    QCOMPARE(options.LastDocument(), QString("/D/B.OLV"));
  }

  void seventeenthDocumentPushesTheOldestOut() {
    __TViewerOptions options;
    // Documents 0 to 16 are one more than the 16 slots, so 0 drops out and its item path reads as
    // empty.
    for (int i = 0; i < 17; ++i) options.AddDocHistory(QString("/d/%1.olv").arg(i), "");
    const QStringList entries = DocHistoryList(options);
    QCOMPARE(entries.size(), 16);
    QCOMPARE(entries.first(), QString("/d/16.olv<::>"));
    QCOMPARE(entries.last(), QString("/d/1.olv<::>"));
    QCOMPARE(options.RememberedItemPath("/d/0.olv"), QString());
    // An empty document name is refused and leaves the list as it was.
    QVERIFY(!options.AddDocHistory("", "\\x\\"));
    QCOMPARE(DocHistoryList(options), entries);
  }

  void forgetDocumentLeavesGaps() {
    __TViewerOptions options;
    options.SetDocHistory(0, "/x.olv<::>\\a\\");
    options.SetDocHistory(1, "/y.olv<::>");
    options.SetDocHistory(2, "/X.OLV");
    options.SetDocHistory(3, "/z.olv");
    // Matching ignores case and the item part, so slots 0 and 2 are both emptied. The remaining
    // entries keep their slots, unlike in AddDocHistory, and the result tells whether a match was
    // found.
    QVERIFY(options.ForgetDocument("/x.olv"));
    QVERIFY(!options.ForgetDocument("/w.olv"));
    QCOMPARE(DocHistoryList(options), (QStringList{"", "/y.olv<::>", "", "/z.olv"}));
    // A missing "<::>" part reads as an empty item path.
    QCOMPARE(options.RememberedItemPath("/Z.olv"), QString());
    // Storing an empty string removes the value from the key instead of keeping an empty one.
    options.SetDocHistory(3, "");
    QVERIFY(!TRegEx_HKCU(__TViewerOptions::ViewerKey(), false).ValueExists("DocHistory_3"));
    // Slots run from 0 to 15. Writes outside that range are ignored, and reading slot 16 gives an
    // empty string.
    options.SetDocHistory(16, "/ignored.olv");
    options.SetDocHistory(-1, "/ignored.olv");
    QCOMPARE(options.DocHistory(16), QString());
    options.ClearDocHistory();
    QCOMPARE(DocHistoryList(options), QStringList());
  }

  void findHistory() {
    __TViewerOptions options;
    options.SetSearchHistory(0, "needle");
    options.SetSearchHistory(15, "oldest");
    // The current search text is slot 0 of the search history, not a value of its own.
    QCOMPARE(options.SearchText(), QString("needle"));
    QCOMPARE(options.SearchHistory(15), QString("oldest"));
    options.SetSearchHistory(0, "");
    QVERIFY(!TRegEx_HKCU(__TViewerOptions::ViewerKey(), false).ValueExists("SearchHistory_0"));
    options.ClearSearchHistory();
    QCOMPARE(options.SearchHistory(15), QString());
  }

  void placementParsing_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("empty") << "" << QList<int>{-1, -1, -1, -1, 0};
    QTest::newRow("all") << "1,2,3,4,2" << QList<int>{1, 2, 3, 4, 2};
    QTest::newRow("two fields") << "5,6" << QList<int>{5, 6, -1, -1, 0};
    // A missing or empty field takes its default, here -1 for the third field and 0 for the absent
    // state. Blanks are skipped and 0x10 reads as 16.
    QTest::newRow("blanks, hex, empty") << " 0x10, 20,,40" << QList<int>{16, 20, -1, 40, 0};
    // Text that is no number gives 0, not the default: only an empty or absent field falls back.
    QTest::newRow("letters") << "a,b,c,d,e" << QList<int>{0, 0, 0, 0, 0};
    QTest::newRow("extra") << "1,2,3,4,0,9" << QList<int>{1, 2, 3, 4, 0};
  }

  void placementParsing() {
    QFETCH(QString, text);
    QFETCH(QList<int>, expected);
    const __TFormPlacement p = __TViewerOptions::ParsePlacement(text, {-1, -1, -1, -1, 0});
    QCOMPARE((QList<int>{p.Left, p.Top, p.Width, p.Height, p.State}), expected);
  }

  void placementStoring() {
    __TViewerOptions options;
    // The first rectangle overhangs this work area by 4 on each side and counts as maximised
    // although the flag is false. The 500 by 400 one lies inside it and is stored as normal, with
    // state 0.
    const QRect workArea(0, 0, 1000, 700);
    // Maximised without a stored placement: the defaults with state 2.
    options.StoreMainFormPlacement(QRect(-4, -4, 1008, 708), false, workArea);
    QCOMPARE(options.MainFormSize(), QString("10,10,400,300,2"));
    options.StoreMainFormPlacement(QRect(30, 40, 500, 400), false, workArea);
    QCOMPARE(options.MainFormSize(), QString("30,40,500,400,0"));
    QCOMPARE(options.MainFormPlacement(), (__TFormPlacement{30, 40, 500, 400, 0}));
    // A maximised window keeps the normal placement stored before.
    options.StoreMainFormPlacement(QRect(0, 0, 1000, 700), true, workArea);
    QCOMPARE(options.MainFormSize(), QString("30,40,500,400,2"));
  }

  void nodeGlyphsPath() {
    QTemporaryDir scheme;
    // This value is read from the editor's key, not the viewer's.
    TRegEx_HKCU(__TViewerOptions::EditorKey(), true).WriteString("NodeGlyphsPath", scheme.path());
    __TViewerOptions options;
    QCOMPARE(options.NodeGlyphsPath(), scheme.path());
    // The value is still stored, but its directory is gone, so the reader falls back to the
    // built-in scheme path.
    scheme.remove();
    QCOMPARE(options.NodeGlyphsPath(), MyTools::ProgramFolder() + "treenodes/scheme0");
  }

  // Two processes write 1,000 different values each into the same store at the same time.
  void concurrentWritersLoseNothing() {
    QList<QProcess*> writers;
    for (const char* prefix : {"First", "Second"}) {
      auto* writer = new QProcess(this);
      writer->setProcessChannelMode(QProcess::ForwardedChannels);
      // Both children are started before either is waited for; waiting inside this loop would run
      // them one after the other and test nothing concurrent.
      writer->start(QCoreApplication::applicationFilePath(), {kWriterSwitch, prefix});
      writers << writer;
    }
    for (QProcess* writer : writers) {
      QVERIFY(writer->waitForFinished(300000));
      // Checked before the exit code, which means nothing after a crash.
      QCOMPARE(writer->exitStatus(), QProcess::NormalExit);
      QCOMPARE(writer->exitCode(), 0);
    }
    TRegEx_HKCU key(__TViewerOptions::ViewerKey(), false);
    QVERIFY(!key.Failed());
    // A lost value reads as -1, which no index equals, so the sum reaches 2000 only if all values
    // arrived intact.
    int found = 0;
    for (const char* prefix : {"First", "Second"})
      for (int i = 0; i < kValuesPerWriter; ++i)
        found += key.ReadInteger(QString("%1_%2").arg(prefix).arg(i, 4, 10, QChar(u'0')), -1) == i;
    QCOMPARE(found, 2 * kValuesPerWriter);
    // Only the key's file is left: no lock or half-written copy.
    QCOMPARE(QDir(QFileInfo(ViewerKeyFile()).absolutePath()).entryList(QDir::Files | QDir::Hidden),
             QStringList{"OLVVIEW.reg"});
  }

private:
  std::unique_ptr<QTemporaryDir> m_home;
};

int main(int argc, char** argv) {
  // Tested before QApplication exists, so a writer starts without any GUI set-up and QtTest never
  // sees the switch. The argument count is checked first because argv[2] is read.
  if (argc == 3 && qstrcmp(argv[1], kWriterSwitch) == 0) return RunWriter(QString::fromUtf8(argv[2]));
  QApplication app(argc, argv);
  TestViewerOptions test;
  return QTest::qExec(&test, argc, argv);
}

#include "__TViewerOptions_qtest.moc"
