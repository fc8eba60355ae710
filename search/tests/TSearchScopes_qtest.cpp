// The matching rules, the scopes of one item and the walk, on real documents made by the real
// engine, without any window.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "EMyLocaleException.h"
#include "MsgBox.h"
#include "TDocumentSearch.h"
#include "TSearchScopes.h"
#include "TSearchText.h"
#include "TSearchWalk.h"
#include "TTestDocument.h"
#include "TVSK_DllWrapper.h"

namespace {

const char *VSKCALL RefusePassword(const char *, const char *, int32_t) { return nullptr; }

QByteArray Rtf(const QByteArray &text) { return "{\\rtf1\\ansi " + text + "\\par}"; }

// A walk over a document with answers and an abort flag of the test's choosing.
class TTestHost : public TDocumentSearch {
 public:
  using TDocumentSearch::TDocumentSearch;
  QStringList Questions;
  QList<int> Answers;
  int AbortAfter = -1;  // the abort flag rises after this many items
  int Items = 0;
  QStringList Visited;
  void SearchProgress(const QString &caption) override {
    ++Items;
    Visited << caption;
  }
  bool AbortRequested() override { return AbortAfter >= 0 && Items >= AbortAfter; }
  void ClearAbortRequest() override { AbortAfter = -1; }
  int Ask(const QString &text, unsigned) override {
    Questions << text;
    return Answers.isEmpty() ? MyTools::ButtonNo : Answers.takeFirst();
  }
};

}  // namespace

class TSearchScopesTest : public QObject {
  Q_OBJECT

 private:
  TVSK_DllWrapper Dll{OLV_ENGINE_PATH};
  QTemporaryDir Dir;
  vsk_handle Doc = 0;

  // Opens path read-only; item passwords are refused.
  void Open(const QString &path) {
    Doc = Dll.vsk_open_ex(QFile::encodeName(path).constData(), VSK_MODE_READONLY, &RefusePassword, 0);
    QVERIFY(Doc != 0);
  }
  QString Path(const char *name) const { return Dir.filePath(QString::fromLatin1(name)); }

  // The outline used by the walk tests: A, A\A1, A\A2, B, C (titles equal to the names),
  // "needle" in the notes of A1, B and C.
  void MakeWalkDocument() {
    static int made = 0;
    const QString path = Dir.filePath(QStringLiteral("walk%1.olv").arg(++made));
    {
      TTestDocument d(Dll, path);
      d.AddItem("A", "A");
      d.AddItem("A\\A1", "A1");
      d.AddItem("A\\A2", "A2");
      d.AddItem("B", "B");
      d.AddItem("C", "C");
      for (const char *item : {"A\\A1", "B", "C"})
        QVERIFY(d.AddFile(item, "_~_~_notes.rtf", Rtf("a needle here")));
      QVERIFY(d.Finish());
    }
    Open(path);
  }

 private slots:
  void cleanup() {
    if (Doc) Dll.vsk_close(Doc);
    Doc = 0;
  }

  void matching_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<bool>("matches");
    QTest::newRow("same case") << "Find the Needle" << "Needle" << true << true;
    QTest::newRow("other case, with case") << "Find the Needle" << "needle" << true << false;
    QTest::newRow("other case, without case") << "Find the Needle" << "nEEDLE" << false << true;
    QTest::newRow("non-ASCII of other case") << QString::fromUtf8("Ärger") << QString::fromUtf8("ärger") << false << false;
    QTest::newRow("non-ASCII, same") << QString::fromUtf8("Ärger") << QString::fromUtf8("Ärg") << false << true;
    QTest::newRow("empty text never matches") << "anything" << "" << false << false;
    QTest::newRow("in the middle of a word") << "haystack" << "st" << true << true;
    QTest::newRow("longer than the text") << "ab" << "abc" << false << false;
  }
  void matching() {
    QFETCH(QString, text);
    QFETCH(QString, what);
    QFETCH(bool, caseSensitive);
    QFETCH(bool, matches);
    QCOMPARE(TSearchText::Contains(text, what, caseSensitive), matches);
    // File contents follow the same rules byte by byte.
    TContentScan scan(what.toUtf8(), caseSensitive);
    scan.Feed(text.toUtf8().constData(), size_t(text.toUtf8().size()));
    QCOMPARE(scan.Found(), matches);
  }

  // Overlapping occurrences are collected without overlap; upward from the end.
  void noteMatchesDoNotOverlap() {
    TSearchSettings s;
    s.Text = "aa";
    TSearchScopes scopes(&Dll, 0, &s);
    __TFoundNode hit;
    QVERIFY(scopes.FindInText("aaaaa", 0, hit));
    QCOMPARE(hit.Ranges, (std::vector<__TFoundNode::TRange>{{0, 2}, {2, 4}}));
    s.Below = false;
    hit.Clear();
    QVERIFY(scopes.FindInText("aaaaa", 5, hit));
    QCOMPARE(hit.Ranges, (std::vector<__TFoundNode::TRange>{{3, 5}, {1, 3}}));
    QCOMPARE(TSearchText::LastIndexOf("abcabc", "abc", 5, true), 0);
  }

  // A match whose bytes lie on both sides of a border between two pieces.
  void contentScanAcrossPieces() {
    for (int cut = 1; cut < 6; ++cut) {
      const QByteArray data = "xxNEEDLExx";
      TContentScan scan("needle", false);
      scan.Feed(data.constData(), size_t(cut));
      scan.Feed(data.constData() + cut, size_t(data.size() - cut));
      QVERIFY2(scan.Found(), qPrintable(QString::number(cut)));
    }
    TContentScan once("abc", true);
    for (char c : QByteArray("xxab")) once.Feed(&c, 1);
    QVERIFY(!once.Found());
    once.Feed("c", 1);
    QVERIFY(once.Found());
  }

  void noteWithTheTextThreeTimes() {
    const QString path = Path("three.olv");
    {
      TTestDocument d(Dll, path);
      d.AddItem("N", "N");
      QVERIFY(d.AddFile("N", "_~_~_notes.rtf", Rtf("{\\b word} and word\\par and Word")));
      QVERIFY(d.Finish());
    }
    Open(path);
    const QString item = QString::fromLatin1(TTestDocument::ItemPath("N"));
    for (bool foundList : {true, false}) {
      TSearchSettings s;
      s.Text = "word";
      s.FoundList = foundList;
      TSearchScopes scopes(&Dll, Doc, &s);
      __TFoundNode hit;
      QVERIFY(scopes._find_vsk_textfile(item, hit));
      QCOMPARE(int(hit.Ranges.size()), foundList ? 3 : 1);
      // Offsets are those of the displayed text, which the text pane shows.
      const QString text = scopes.NoteText();
      QCOMPARE(text.mid(hit.Ranges[0].first, 4), QStringLiteral("word"));
      if (foundList) QCOMPARE(text.mid(hit.Ranges[2].first, 4), QStringLiteral("Word"));
    }
  }

  void filesByNameAndContent() {
    const QString outside = Path("outside.txt");
    {
      QFile f(outside);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("the outside file holds the needle");
    }
    const QString path = Path("files.olv");
    {
      TTestDocument d(Dll, path);
      d.AddItem("F", "F");
      QVERIFY(d.AddFile("F", "needle.txt", "a needle inside too"));
      QVERIFY(d.AddFile("F", "plain.txt", "nothing"));
      QVERIFY(d.AddFile("F", "link.lnk", "URL=file://" + QFile::encodeName(outside) + "\r\n", 1));
      QVERIFY(d.AddFile("F", "deadlink-needle.lnk", "URL=file:///nowhere/at/all\r\n", 1));
      QVERIFY(d.Finish());
    }
    Open(path);
    for (bool linked : {false, true}) {
      TDocumentSearch search(&Dll, Doc);
      QVERIFY(search.Load(false));
      TSearchSettings s;
      s.Text = "NEEDLE";
      s.LinkedFile = linked;
      search.Search(s);
      QCOMPARE(int(search.Hits().size()), 1);
      const QString item = QString::fromLatin1(TTestDocument::ItemPath("F"));
      QStringList expected{item + "needle.txt", item + "deadlink-needle.lnk"};
      if (linked) expected << item + "link.lnk";
      QCOMPARE(search.Hits()[0].Files, expected);
    }
  }

  // File contents are bytes: a text is found in its UTF-8 form and in its Windows-1252 form,
  // stored or linked, in the viewer's search and in olvtool find alike.
  void eightBitFileContents_data() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<QStringList>("files");
    const QStringList both{"utf8.txt", "ansi.txt"};
    QTest::newRow("accented") << QString::fromUtf8("café") << false << both;
    QTest::newRow("ASCII folds, é does not") << QString::fromUtf8("CAFé") << false << both;
    QTest::newRow("with case") << QString::fromUtf8("CAFé") << true << QStringList();
    QTest::newRow("capital É") << QString::fromUtf8("CAFÉ") << false << QStringList{"link.lnk"};
    QTest::newRow("euro sign, 0x80") << QString::fromUtf8("5 €") << true << both;
    QTest::newRow("no Windows-1252 form") << QString::fromUtf8("café ф") << false << QStringList{"utf8.txt"};
  }
  void eightBitFileContents() {
    QFETCH(QString, what);
    QFETCH(bool, caseSensitive);
    QFETCH(QStringList, files);
    const QString outside = Path("outside-ansi.txt");
    {
      QFile f(outside);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("CAF\xc9");
    }
    const QString path = Path("eightbit.olv");
    if (!QFile::exists(path)) {
      TTestDocument d(Dll, path);
      d.AddItem("E", "E");
      QVERIFY(d.AddFile("E", "utf8.txt", "un caf\xc3\xa9 \xd1\x84 pour 5 \xe2\x82\xac"));
      QVERIFY(d.AddFile("E", "ansi.txt", "un caf\xe9 pour 5 \x80"));
      QVERIFY(d.AddFile("E", "link.lnk", "URL=file://" + QFile::encodeName(outside) + "\r\n", 1));
      QVERIFY(d.Finish());
    }
    Open(path);
    TDocumentSearch search(&Dll, Doc);
    QVERIFY(search.Load(false));
    TSearchSettings s;
    s.Text = what;
    s.CaseSensitive = caseSensitive;
    s.Outline = s.Notes = s.FileName = false;
    search.Search(s);
    QStringList found;
    for (const __TFoundNode &hit : search.Hits())
      for (const QString &file : hit.Files) found << file.section('\\', -1);
    QCOMPARE(found, files);

    QProcess tool;
    QStringList args{"find", path, what, "--scopes", "body,linked", "--files"};
    if (caseSensitive) args << "--case";
    tool.start(QStringLiteral(OLV_BIN_DIR "/olvtool"), args);
    QVERIFY(tool.waitForFinished(60000));
    QString expected;
    if (!files.isEmpty()) expected = "E\tbody\n  E/" + files.join("\n  E/") + "\n";
    QCOMPARE(QString::fromUtf8(tool.readAllStandardOutput()), expected);
  }

  // The border of the engine's 1 MiB chunks falls inside the text, in a zstd-packed file.
  void matchAcrossStoredChunks() {
    QByteArray content(2 * 1048576 + 100, 'x');
    for (int i = 0; i < content.size(); ++i) content[i] = char('a' + (i * 7919) % 23);
    content.replace(1048576 - 3, 6, "NEEDLE");
    const QString path = Path("chunks.olv");
    {
      TTestDocument d(Dll, path);
      d.AddItem("Big", "Big");
      QVERIFY(Dll.vsk_set_defpackmethod(d.Handle(), VSK_PACK_ZSTD));
      QVERIFY(d.AddFile("Big", "big.bin", content));
      QVERIFY(d.Finish());
    }
    Open(path);
    const vsk_handle file = Dll.vsk_get_file(Doc, TTestDocument::ItemPath("Big") + "big.bin", 0);
    QCOMPARE(Dll.vsk_file_getpackmethod(file), VSK_PACK_ZSTD);
    TSearchSettings s;
    s.Text = "needle";
    TSearchScopes scopes(&Dll, Doc, &s);
    QVERIFY(scopes.FileContentMatches(file));
    s.CaseSensitive = true;
    QVERIFY(!scopes.FileContentMatches(file));
  }

  void upwardWalkAndRewind() {
    MakeWalkDocument();
    TTestHost host(&Dll, Doc);
    QVERIFY(host.Load(false));
    TSearchSettings s;
    s.Text = "needle";
    s.FoundList = false;
    s.Below = false;
    s.Wrap = true;
    TSearchScopes scopes(&Dll, Doc, &s);
    TSearchWalk walk(host.Root(), &host, &scopes, &s);
    QTreeWidgetItem *b = host.FindNode(QString::fromLatin1(TTestDocument::ItemPath("B")));
    QVERIFY(walk.Run(b));
    QCOMPARE(walk.Hit().FoundPath, QString::fromLatin1(TTestDocument::ItemPath("A\\A1")));
    // From A1 upward nothing is left: the rewind question, No.
    QVERIFY(!walk.Run(walk.Hit().TreeNode));
    QCOMPARE(host.Questions, QStringList{"Search above for 'needle' not found. Do you want to "
                                         "rewind and go on searching ?"});
    // Yes: from the last item upward, which is C.
    host.Answers = {MyTools::ButtonYes};
    QVERIFY(walk.Run(host.FindNode(QString::fromLatin1(TTestDocument::ItemPath("A\\A1")))));
    QCOMPARE(walk.Hit().FoundPath, QString::fromLatin1(TTestDocument::ItemPath("C")));
    // Cancel ends the whole search.
    host.Answers = {MyTools::ButtonCancel};
    QVERIFY_THROWS_EXCEPTION(EMyLocaleException, walk.Run(host.FindNode(
                                                     QString::fromLatin1(TTestDocument::ItemPath("A\\A1")))));
  }

  void subItemsOnly() {
    MakeWalkDocument();
    TTestHost host(&Dll, Doc);
    QVERIFY(host.Load(false));
    TSearchSettings s;
    s.Text = "needle";
    s.SubItemsOnly = true;
    s.Below = false;  // ignored: sub-item searches run downward
    s.Wrap = true;
    host.Search(s, host.FindNode(QString::fromLatin1(TTestDocument::ItemPath("A"))));
    QCOMPARE(int(host.Hits().size()), 1);
    QCOMPARE(host.Hits()[0].FoundPath, QString::fromLatin1(TTestDocument::ItemPath("A\\A1")));
    QCOMPARE(host.Visited, (QStringList{"Search 'A1'", "Search 'A2'"}));
    QVERIFY(host.Questions.isEmpty());
  }

  // Escape during a found-list search: "Cancel searching ?" after the current item; Yes ends
  // the search and the rows found so far stay.
  void escapeKeepsTheRowsSoFar() {
    MakeWalkDocument();
    TTestHost host(&Dll, Doc);
    QVERIFY(host.Load(false));
    host.AbortAfter = 2;
    host.Answers = {MyTools::ButtonYes};
    TSearchSettings s;
    s.Text = "needle";
    QVERIFY_THROWS_EXCEPTION(EMyLocaleException, host.Search(s));
    QCOMPARE(host.Questions, QStringList{"Cancel searching ?"});
    QCOMPARE(int(host.Hits().size()), 1);  // A1, the second item
    // No goes on to the end.
    TTestHost again(&Dll, Doc);
    QVERIFY(again.Load(false));
    again.AbortAfter = 2;
    again.Search(s);
    QCOMPARE(int(again.Hits().size()), 3);
  }

  // A protected item whose password is refused is skipped with its subtree; the walk goes on
  // after it, also when it is the last child of its parent.
  void protectedItemIsSkipped() {
    const QString path = Path("vault.olv");
    {
      TTestDocument d(Dll, path);
      d.AddItem("A", "A");
      d.AddItem("A\\Vault", "Vault");
      d.AddItem("A\\Vault\\Inner", "needle inner");
      d.AddItem("B", "needle after");
      QVERIFY(d.SetItemPassword("A\\Vault", "secret"));
      QVERIFY(d.Finish());
    }
    Open(path);
    TTestHost host(&Dll, Doc);
    host.Load(false);
    TSearchSettings s;
    s.Text = "needle";
    host.Search(s);
    QCOMPARE(int(host.Hits().size()), 1);
    QCOMPARE(host.Hits()[0].FoundPath, QString::fromLatin1(TTestDocument::ItemPath("B")));
  }

  // A found-list walk reads the next items ahead on the pool: the hits are the ones and in the
  // order a walk item by item gives, whether the window of reading ahead is filled by notes
  // (more items than it holds) or bounded by file scans; with nested items, a protected item
  // the walk skips and a note whose text only a document tells; an abort in the middle keeps
  // exactly the rows of the items searched so far.
  void readingAheadKeepsTheWalkOrder() {
    const QString path = Path("ahead.olv");
    struct TItem {
      QString Name;
      bool Note, Body;
    };
    std::vector<TItem> items;  // in pre-order
    {
      TTestDocument d(Dll, path);
      int k = 0;
      const auto add = [&](const QString &name) {
        QVERIFY(d.AddItem(name, QStringLiteral("t%1").arg(k)));
        const bool note = k % 3 == 0;
        const bool body = k % 5 == 2;
        // The needle's rarest letter, "l", is written out in some notes: notes without it are
        // passed over unread, and these must not be.
        const QByteArray text = !note ? "nothing" : k % 9 == 3 ? "the need\\'6ce"
                                                  : k % 9 == 6 ? "the need\\u108?e"
                                                               : "the needle";
        // One note whose text is told only by a document; the others are read ahead.
        const QByteArray rtf = k == 9 ? "{\\rtf1\\uc0 " + text + "\\u13\\u10 b}" : Rtf(text);
        QVERIFY(d.AddFile(name, "_~_~_notes.rtf", rtf));
        QVERIFY(d.AddFile(name, "f.txt", body ? QByteArray("x needle y") : QByteArray("x")));
        if (name != "T10") items.push_back({name, note, body});
        ++k;
      };
      for (int i = 0; i < 30; ++i) {
        const QString top = QStringLiteral("T%1").arg(i);
        add(top);
        if (i % 4 != 1) continue;
        add(top + "\\A");
        add(top + "\\A\\B");
        add(top + "\\C");
      }
      QVERIFY(d.SetItemPassword("T10", "secret"));
      QVERIFY(d.Finish());
    }
    Open(path);
    QCOMPARE(int(items.size()), 29 + 8 * 3);
    for (bool files : {false, true}) {
      for (int abortAfter : {-1, 20}) {
        TTestHost host(&Dll, Doc);
        QVERIFY(host.Load(false));
        host.AbortAfter = abortAfter;
        host.Answers = {MyTools::ButtonYes};
        TSearchSettings s;
        s.Text = "needle";
        s.Outline = s.FileName = false;
        s.FileBody = files;
        if (abortAfter < 0)
          host.Search(s);
        else
          QVERIFY_THROWS_EXCEPTION(EMyLocaleException, host.Search(s));
        QStringList expected, got;
        const int searched = abortAfter < 0 ? int(items.size()) : abortAfter;
        for (int i = 0; i < searched; ++i) {
          const TItem &item = items[size_t(i)];
          if (!item.Note && !(files && item.Body)) continue;
          QString row = QString::fromLatin1(TTestDocument::ItemPath(item.Name));
          if (item.Note) row += " note";
          if (files && item.Body) row += " " + QString::fromLatin1(TTestDocument::ItemPath(item.Name)) + "f.txt";
          expected << row;
        }
        for (const __TFoundNode &hit : host.Hits()) {
          QString row = hit.FoundPath;
          if (!hit.Ranges.empty()) row += " note";
          for (const QString &file : hit.Files) row += " " + file;
          got << row;
        }
        QCOMPARE(got, expected);
        QCOMPARE(host.Visited.size(), searched);
      }
    }
  }

  // An item of more files than are read ahead is scanned when the walk reaches it: every file
  // is searched and the hits keep the walk's order.
  void anItemOfManyFilesIsScannedWhenReached() {
    const QString path = Path("many.olv");
    {
      TTestDocument d(Dll, path);
      for (const char *name : {"A", "Many", "Z"}) QVERIFY(d.AddItem(name, name));
      QVERIFY(d.AddFile("A", "a.txt", "a needle"));
      for (int i = 0; i < 1100; ++i)
        QVERIFY(d.AddFile("Many", QStringLiteral("f%1.txt").arg(i),
                          i == 1 || i == 1099 ? QByteArray("x needle") : QByteArray("x")));
      QVERIFY(d.AddFile("Z", "z.txt", "z needle"));
      QVERIFY(d.Finish());
    }
    Open(path);
    TTestHost host(&Dll, Doc);
    QVERIFY(host.Load(false));
    TSearchSettings s;
    s.Text = "needle";
    s.Outline = s.FileName = s.Notes = false;
    host.Search(s);
    QStringList got;
    for (const __TFoundNode &hit : host.Hits()) got << hit.Files;
    const auto file = [](const char *item, const char *name) {
      return QString::fromLatin1(TTestDocument::ItemPath(item)) + name;
    };
    QCOMPARE(got, QStringList({file("A", "a.txt"), file("Many", "f1.txt"),
                               file("Many", "f1099.txt"), file("Z", "z.txt")}));
  }

  void olvtoolFind() {
    const QString outside = Path("far.txt");
    {
      QFile f(outside);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("needle far away");
    }
    const QString path = Path("tool.olv");
    {
      TTestDocument d(Dll, path);
      d.AddItem("T", "needle title");
      QVERIFY(d.AddFile("T", "_~_~_notes.rtf", Rtf("a Needle")));
      d.AddItem("T\\Files", "files");
      QVERIFY(d.AddFile("T\\Files", "needle.txt", "needle inside"));
      QVERIFY(d.AddFile("T\\Files", "other.txt", "no"));
      QVERIFY(d.AddFile("T\\Files", "far.lnk", "URL=file://" + QFile::encodeName(outside) + "\n", 1));
      d.AddItem("U", "nothing here");
      QVERIFY(d.Finish());
    }
    auto run = [&](const QStringList &args, int expectedExit) {
      QProcess tool;
      tool.start(QStringLiteral(OLV_BIN_DIR "/olvtool"), QStringList{"find"} + args);
      tool.closeWriteChannel();
      [&] { QVERIFY(tool.waitForFinished(60000)); }();
      [&] { QCOMPARE(tool.exitCode(), expectedExit); }();
      return QString::fromUtf8(tool.readAllStandardOutput());
    };
    QCOMPARE(run({path, "needle"}, 0), QStringLiteral("T\ttitle,note\nT/Files\tname,body\n"));
    QCOMPARE(run({path, "needle", "--files"}, 0),
             QStringLiteral("T\ttitle,note\nT/Files\tname,body\n  T/Files/needle.txt\n  T/Files/far.lnk\n"));
    QCOMPARE(run({path, "Needle", "--case", "--scopes", "note,title"}, 0), QStringLiteral("T\tnote\n"));
    QCOMPARE(run({path, "needle", "--scopes", "body", "--files"}, 0),
             QStringLiteral("T/Files\tbody\n  T/Files/needle.txt\n"));
    QCOMPARE(run({path, "needle", "--below", "T", "--scopes", "title,name"}, 0),
             QStringLiteral("T/Files\tname\n"));
    QCOMPARE(run({path, "absent"}, 1), QString());
    run({path}, 2);
    run({path, "x", "--scopes", "everything"}, 2);
    run({path, "x", "--below", "No/Such"}, 1);
  }
};

QTEST_MAIN(TSearchScopesTest)
#include "TSearchScopes_qtest.moc"
