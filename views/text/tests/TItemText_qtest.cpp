/*
 * Drives TItemText against a real engine document and checks what reaches the pane, the message
 * boxes, the hint line and the file system. initTestCase builds one document with ordinary,
 * linked, oversized and protected notes, opens it through the outline and wires the text
 * controller to a real pane and recording hosts. The slots share these objects, so init puts
 * options and pane back to a known state before each data row, and cleanup looks for leftover
 * temporary files after it. A slot that needs a freshly opened document must reopen it itself, as
 * ProtectedItem does.
 */
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QtTest>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <memory>

#include "HintLine.h"
#include "IOutlineHost.h"
#include "ITextPaneHost.h"
#include "MsgBox.h"
#include "PasswordCallback.h"
#include "RxFindDialog.h"
#include "RxRichEdit.h"
#include "TDlgBox_GetPasswd.h"
#include "TFrame_RTFViewer.h"
#include "TItemText.h"
#include "TMyTreeView.h"
#include "TOutline.h"
#include "TTempFile.h"
#include "TVSK_DllWrapper.h"
#include "__TViewerOptions.h"
#include "TTestDocument.h"

namespace {

// Hands the outline the program's own password callback, so that a locked item reaches the real
// password dialog and ProtectedItem can answer it through the dialog hook.
class TPromptingHost : public IOutlineHost {
 public:
  vsk_password_callback PasswordCallback() override { return &::PasswordCallback; }
};

class TRecordingPaneHost : public ITextPaneHost {
 public:
  // Both panes write to one list, so a test can check the order of the calls as well as their
  // values; true is recorded as 1 and false as 0.
  QStringList Calls;
  bool DocumentOpen() const override { return true; }
  void SetTextPaneVisible(bool visible) override { Calls << QString("text %1").arg(visible); }
  void SetBrowserPaneVisible(bool visible) override { Calls << QString("browser %1").arg(visible); }
};

// Records what the status bar's hint line was asked to show.
class TRecordingStatus : public IStatusSink {
 public:
  QStringList Hints;
  // Trimming lets the tests ignore padding around a hint. A cleared line is still recorded, as an
  // empty entry.
  void SetHintLine(const QString &text, bool busy) override { Hints << text.trimmed(); }
};

// The temporary files of this program now in the private temporary folder.
QStringList TempFiles() {
  return QDir(MyTools::TempFolder()).entryList({"~zq*"}, QDir::Files | QDir::Hidden);
}

// The names of the files created (or moved in) in the folders since it was made, as the kernel
// reports them: a file made and removed again in between counts too.
class TCreatedFiles {
 public:
  // IN_NONBLOCK is what lets Names() come to an end: with the queue empty, read returns -1 at once
  // instead of waiting for another event.
  explicit TCreatedFiles(const QStringList &folders) : FHandle(inotify_init1(IN_NONBLOCK)) {
    for (const QString &folder : folders)
      inotify_add_watch(FHandle, QFile::encodeName(folder).constData(), IN_CREATE | IN_MOVED_TO);
  }
  ~TCreatedFiles() { ::close(FHandle); }
  bool IsValid() const { return FHandle >= 0; }
  // Reading takes the events off the kernel's queue, so a second call reports only what happened
  // after the first.
  QStringList Names() const {
    QStringList names;
    // The loop reads event headers straight out of this buffer, so it must be aligned for them.
    alignas(inotify_event) char buffer[16384];
    for (ssize_t count; (count = ::read(FHandle, buffer, sizeof buffer)) > 0;) {
      for (char *at = buffer; at < buffer + count;) {
        const auto *event = reinterpret_cast<const inotify_event *>(at);
        if (event->len > 0) names << QFile::decodeName(event->name);
        // Events vary in size: len bytes of name, padding included, follow the header. With a
        // 16-byte header and a len of 16 the next event starts 32 bytes on.
        at += sizeof(inotify_event) + event->len;
      }
    }
    return names;
  }

 private:
  int FHandle;
};

// 3221225472 bytes, above the 2147483647 a 32-bit int can hold. The first factor is a qint64 so
// that the whole product is computed in 64 bits, and a size cut short on its way to the message
// would fail BoundedNotes.
constexpr qint64 kLargeSize = qint64(3) * 1024 * 1024 * 1024;

const QByteArray kRichNote =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0 normal {\\b bold} end\\par}";

}  // namespace

class TItemTextTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> Dir;
  // The order of these fields matters: later ones are given raw pointers to earlier ones, and
  // members are destroyed in reverse, so the engine and the folder go after everything that uses
  // them.
  std::unique_ptr<TVSK_DllWrapper> Dll;
  std::unique_ptr<__TViewerOptions> Options;
  std::unique_ptr<TMyTreeView> Tree;
  std::unique_ptr<TPromptingHost> OutlineHost;
  std::unique_ptr<TOutline> Outline;
  std::unique_ptr<TRecordingPaneHost> PaneHost;
  std::unique_ptr<TFrame_RTFViewer> Pane;
  std::unique_ptr<TItemText> Text;
  TRecordingStatus Status;

  QString Outside() const { return Dir->filePath("outside.txt"); }
  QByteArray LinkTo(const QString &path) const {
    return "[InternetShortcut]\r\nURL=file://" + path.toUtf8() +
           "\r\nFileInfo=20,1,2,3,4,5,6,0,c\r\n";
  }

  // The && chain stops at the first failed call, and the result tells initTestCase whether
  // everything went in. A link may name a file that does not exist yet, because only the link's
  // text is stored: BoundedNotes makes large.txt and the FIFO later, and gone.txt is never made.
  bool MakeDocument(const QString &path) {
    TTestDocument doc(*Dll, path);
    bool ok = doc.IsOpen();
    ok = ok && doc.AddFile("Plain", TOutline::TextFileName, "Plain note text");
    ok = ok && doc.AddFile("Rich", TOutline::TextFileName, kRichNote);
    ok = ok && doc.AddFile("Linked", TOutline::TextFileName, LinkTo(Outside()), 1);
    ok = ok &&
         doc.AddFile("LinkedMissing", TOutline::TextFileName, LinkTo(Dir->filePath("gone.txt")), 1);
    ok = ok && doc.AddFile("LinkedEmpty", TOutline::TextFileName, "URL=file://\r\n", 1);
    // Notes that must not be read whole: a large outside file, a FIFO nobody writes to, a
    // special file that claims size 0, and a stored note that unpacks past the bound.
    ok = ok && doc.AddFile("LinkedLarge", TOutline::TextFileName, LinkTo(Dir->filePath("large.txt")), 1);
    ok = ok && doc.AddFile("LinkedFifo", TOutline::TextFileName, LinkTo(Dir->filePath("fifo")), 1);
    ok = ok && doc.AddFile("LinkedProc", TOutline::TextFileName, LinkTo("/proc/self/status"), 1);
    ok = ok && doc.AddFile("StoredLarge", TOutline::TextFileName,
                           QByteArray(int(TFrame_RTFViewer::MaxNoteBytes) + 1, 'a'));
    ok = ok && doc.AddItem("NoNote", "No note");
    ok = ok && doc.AddFile("NoNote", "other.txt", "Attachment text");
    ok = ok && doc.AddFile("Locked", TOutline::TextFileName, "Locked note");
    ok = ok && doc.SetItemPassword("Locked", "key");
    // Link files as other tools write them.
    ok = ok &&
         doc.AddFile("Links", "info-first", "FileInfo=20,1,2,3,4,5,6,0,a\nURL=file:///x/a\n", 1);
    ok = ok && doc.AddFile("Links", "two-urls",
                           "URL=file:///first\r\nURL=file:///second\r\n"
                           "FileInfo=1,2,3,4,5,6,7,8,9\r\nURL=file:///third\r\n",
                           1);
    ok = ok && doc.AddFile("Links", "short-info",
                           "URL=file:///p q\rFileInfo=1,2,3\rFileInfo=ff,0,0,0,0,0,0,0,10\r", 1);
    ok = ok && doc.AddFile("Links", "no-info", "Other=1\nURL=file:///only", 1);
    ok = ok &&
         doc.AddFile("Links", "lower-case", "url=file:///lower\nfileinfo=1,2,3,4,5,6,7,8,9\n", 1);
    ok = ok && doc.AddFile("Links", "not-linked", "URL=file:///n\nFileInfo=1,2,3,4,5,6,7,8,9\n");
    ok = ok &&
         doc.AddFile("Links", "long-line", QByteArray(200000, 'x') + "\nURL=file:///after\n", 1);
    return ok && doc.Finish();
  }

  // Trimmed because a note may end in a line break, such as the newline in outside.txt or the \par
  // of the RTF note, which the expected texts leave out.
  QString PaneText() const { return Pane->RxRichEdit1->Text().trimmed(); }

  // Looks the file up in the document open at the moment. ProtectedItem reopens the document, so a
  // handle is fetched anew for each use and not kept between slots.
  vsk_handle LinkFile(const QString &name) const {
    const QByteArray path = TTestDocument::ItemPath("Links") + name.toUtf8();
    return Dll->vsk_get_file(Outline->Document(), path.constData(), 0);
  }

 private slots:
  void initTestCase() {
    qputenv("VSK_WEAK_KDF_FOR_TESTS", "1");
    // The folder comes first because the temporary folder and the settings store are both pointed
    // into it, before the outline, the options or the pane exist.
    Dir = std::make_unique<QTemporaryDir>();
    QVERIFY(Dir->isValid());
    // A temporary folder of this test's own, so that no other program's files are counted.
    qputenv("TMPDIR", Dir->path().toUtf8());
    // The settings store of this test alone.
    qputenv("XDG_CONFIG_HOME", Dir->filePath("config").toUtf8());
    QVERIFY(MyTools::TempFolder().startsWith(Dir->path()));
    Dll = std::make_unique<TVSK_DllWrapper>(OLV_ENGINE_PATH);
    QFile outside(Outside());
    QVERIFY(outside.open(QIODevice::WriteOnly));
    outside.write("Outside text\n");
    // Closing flushes the text to disk, where the linked note is read from later.
    outside.close();
    QVERIFY(MakeDocument(Dir->filePath("notes.olv")));

    Options = std::make_unique<__TViewerOptions>();
    Tree = std::make_unique<TMyTreeView>();
    OutlineHost = std::make_unique<TPromptingHost>();
    Outline = std::make_unique<TOutline>(Tree.get(), Options.get(), OutlineHost.get());
    Outline->SetEngine(Dll.get());
    QVERIFY(Outline->OpenDocument(Dir->filePath("notes.olv")));
    PaneHost = std::make_unique<TRecordingPaneHost>();
    Pane = std::make_unique<TFrame_RTFViewer>(Options.get(), PaneHost.get());
    Pane->resize(600, 400);
    Text = std::make_unique<TItemText>(Outline.get(), Pane.get(), PaneHost.get());
    MyTools::SetStatusSink(&Status);
  }

  void init() {
    // Options outlive a row. Without this reset a font or the plain-text setting of one test would
    // carry over into the next.
    Options->SetTextDefFont(QString());
    Options->SetPlainText(false);
    Pane->ApplyTextOptions();
    // Old text makes the rows that expect an empty pane meaningful: they pass only if the
    // retrieval cleared what the previous item had left.
    Pane->RxRichEdit1->LoadFromData("text of the item shown before");
  }

  // Every way out of a retrieval leaves no temporary file behind.
  void cleanup() { QCOMPARE(TempFiles(), QStringList()); }

  void cleanupTestCase() {
    // Status is destroyed with this object, so the sink lets go of it first. Text goes before the
    // pane and the outline it was given pointers to.
    MyTools::SetStatusSink(nullptr);
    Text.reset();
    Pane.reset();
    Outline.reset();
  }

  void ShowItemText_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("retrieved");  // a text file was found and fetched
    QTest::newRow("plain-text note") << "Plain" << true << "Plain note text" << true;
    QTest::newRow("RTF note") << "Rich" << true << "normal bold end" << true;
    QTest::newRow("linked note, read in place") << "Linked" << true << "Outside text" << true;
    // The note entry itself is found, so the hint appears, but its target yields nothing and the
    // result is false. The same holds for the empty target below.
    QTest::newRow("linked note, target missing") << "LinkedMissing" << false << "" << true;
    QTest::newRow("linked note, empty target") << "LinkedEmpty" << false << "" << true;
    QTest::newRow("item without note") << "NoNote" << false << "" << false;
    QTest::newRow("no such item") << "Nowhere" << false << "" << false;
  }
  void ShowItemText() {
    QFETCH(QString, item);
    QFETCH(bool, shown);
    QFETCH(QString, text);
    QFETCH(bool, retrieved);
    MyTools::TMsgBoxRecorder boxes;
    Status.Hints.clear();
    QCOMPARE(Text->ShowItemText(QString::fromUtf8(TTestDocument::ItemPath(item))), shown);
    QCOMPARE(PaneText(), text);
    QCOMPARE(boxes.Count(), 0);
    // The empty second hint is the line being cleared at the end, expected even when the target
    // could not be read. Without a note file the line is never touched.
    const QStringList hints = retrieved ? QStringList{"Retrieving text ...", ""} : QStringList{};
    QCOMPARE(Status.Hints, hints);
  }

  void BoundedNotes_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("message");  // the box, empty for none
    const QString tooLarge = "The note is %1 bytes long, more than the 64 MiB a note may have, "
                             "and is not shown.";
    // An oversized note counts as shown although the pane stays empty, because the box tells the
    // user why.
    QTest::newRow("large outside file") << "LinkedLarge" << true << tooLarge.arg(kLargeSize);
    QTest::newRow("FIFO") << "LinkedFifo" << false << "";
    // The file claims size 0 and is taken at its word: it shows as an empty note, without a box,
    // even though reading it would give text.
    QTest::newRow("special file of size 0") << "LinkedProc" << true << "";
    QTest::newRow("stored note past the bound")
        << "StoredLarge" << true << tooLarge.arg(TFrame_RTFViewer::MaxNoteBytes + 1);
  }
  void BoundedNotes() {
    QFETCH(QString, item);
    QFETCH(bool, shown);
    QFETCH(QString, message);
    // Sparse: the size is claimed, the disk holds nothing.
    QFile large(Dir->filePath("large.txt"));
    // WriteOnly cuts the file to nothing and resize stretches it again, so each row starts from
    // the same file.
    QVERIFY(large.open(QIODevice::WriteOnly) && large.resize(kLargeSize));
    large.close();
    const QByteArray fifo = QFile::encodeName(Dir->filePath("fifo"));
    // mkfifo fails on a path that exists, and the FIFO stays in the folder between rows, so it is
    // made only once.
    if (!QFileInfo::exists(Dir->filePath("fifo"))) QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    MyTools::TMsgBoxRecorder boxes;
    QCOMPARE(Text->ShowItemText(QString::fromUtf8(TTestDocument::ItemPath(item))), shown);
    QCOMPARE(PaneText(), QString());
    QCOMPARE(boxes.Texts(), message.isEmpty() ? QStringList() : QStringList{message});
  }

  void DefaultTextFormat_data() {
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("face");
    QTest::addColumn<int>("size");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<bool>("bold");
    QTest::newRow("empty: Verdana 9 green") << ""
                                            << "Verdana" << 9 << QColor(0, 0x80, 0) << false;
    // The colour number holds red in its lowest byte: 0x0000FF is expected as QColor(0xFF, 0, 0),
    // which is red and not blue.
    QTest::newRow("stored font") << "Courier New,12,0x0000FF,Bold|"
                                 << "Courier New" << 12 << QColor(0xFF, 0, 0) << true;
    // Fields left out fall back to the defaults, here size 9, green and not bold.
    QTest::newRow("face only") << "Georgia"
                               << "Georgia" << 9 << QColor(0, 0x80, 0) << false;
  }
  void DefaultTextFormat() {
    QFETCH(QString, description);
    QFETCH(QString, face);
    QFETCH(int, size);
    QFETCH(QColor, colour);
    QFETCH(bool, bold);
    // ApplyTextOptions is not called after this, so the new font can arrive only if ShowItemText
    // applies the options itself.
    Options->SetTextDefFont(description);
    QVERIFY(Text->ShowItemText(QString::fromUtf8(TTestDocument::ItemPath("Plain"))));
    const QTextDocument *document = Pane->RxRichEdit1->document();
    QCOMPARE(document->defaultFont().family(), face);
    QCOMPARE(document->defaultFont().pointSize(), size);
    QCOMPARE(document->defaultFont().bold(), bold);
    // The plain note carries no colour of its own: it shows in the control's text colour.
    QTextCursor at(document->firstBlock());
    // charFormat() describes the character before the cursor, so the cursor has to step past the
    // first one.
    at.movePosition(QTextCursor::NextCharacter);
    QVERIFY(!at.charFormat().hasProperty(QTextFormat::ForegroundBrush));
    QCOMPARE(Pane->RxRichEdit1->palette().color(QPalette::Text), colour);
  }

  void PlainTextDropsTheFormats_data() {
    QTest::addColumn<bool>("plainText");
    QTest::newRow("formatted") << false;
    QTest::newRow("plain text") << true;
  }
  void PlainTextDropsTheFormats() {
    QFETCH(bool, plainText);
    Options->SetPlainText(plainText);
    Pane->ApplyTextOptions();
    QVERIFY(Text->ShowItemText(QString::fromUtf8(TTestDocument::ItemPath("Rich"))));
    QCOMPARE(PaneText(), QString("normal bold end"));  // control words never show
    QTextCursor at(Pane->RxRichEdit1->document());
    // "normal b" is 8 characters long, so the character before position 8 is the b of the bold
    // word, the first one whose format tells the two modes apart.
    at.setPosition(QString("normal b").size());
    QCOMPARE(at.charFormat().fontWeight() >= QFont::Bold, !plainText);
    QCOMPARE(Pane->RxRichEdit1->PlainText(), plainText);
  }

  void ShowItemFileAsText_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("attachment") << "other.txt" << true << "Attachment text"
                                << QStringList{"text 1", "browser 0"};
    QTest::newRow("name the item lacks") << "absent.txt" << false << "" << QStringList{};
  }
  void ShowItemFileAsText() {
    QFETCH(QString, name);
    QFETCH(bool, shown);
    QFETCH(QString, text);
    QFETCH(QStringList, calls);
    // ShowItemFileAsText is given just a file name and looks in the current item, so the item is
    // selected first. The calls are cleared afterwards so that any made by selecting do not count.
    Tree->setCurrentItem(Outline->FindNodeByPath(TTestDocument::ItemPath("NoNote")));
    PaneHost->Calls.clear();
    QCOMPARE(Text->ShowItemFileAsText(name), shown);
    QCOMPARE(PaneText(), text);
    QCOMPARE(PaneHost->Calls, calls);
    // Showing another file must not change the name under which notes are looked up.
    QCOMPARE(Text->TextFileName(), QString("_~_~_notes.rtf"));
  }

  // A protected item asks through the password prompt; a cancelled prompt shows nothing. Its
  // decrypted note goes from the engine into the pane without any file being made for it.
  void ProtectedItem_data() {
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("text");
    QTest::newRow("right password") << int(TDlgBox_GetPasswd::mrOk) << true << "Locked note";
    QTest::newRow("cancelled") << int(TDlgBox_GetPasswd::mrCancel) << false << "";
  }
  void ProtectedItem() {
    QFETCH(int, result);
    QFETCH(bool, shown);
    QFETCH(QString, text);
    // The engine keeps a given password until the document closes: reopen for a fresh ask.
    Outline->CloseDocument();
    QVERIFY(Outline->OpenDocument(Dir->filePath("notes.olv")));
    int asked = 0;
    const TPasswordDialogHook previous = SetPasswordDialogHook([&](TDlgBox_GetPasswd &dialog) {
      ++asked;
      // The key is typed in both rows, so the returned result alone separates accepting from
      // cancelling.
      dialog.Edit1->setText("key");
      return result;
    });
    // Made after the reopening, so that files created while opening do not count, and before the
    // retrieval, which is watched from start to end.
    const TCreatedFiles created({Dir->path(), MyTools::TempFolder()});
    QVERIFY(created.IsValid());
    const bool got = Text->ShowItemText(QString::fromUtf8(TTestDocument::ItemPath("Locked")));
    // The hook goes back before the comparisons: a failing QCOMPARE returns at once, and the
    // lambda refers to locals of this call.
    SetPasswordDialogHook(previous);
    QCOMPARE(got, shown);
    QCOMPARE(PaneText(), text);
    // Proves that the note really was locked; the exact number of prompts is left open.
    QVERIFY(asked >= 1);
    QCOMPARE(created.Names(), QStringList());
  }

  void IsLinkedPath_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("linked");
    QTest::newRow("linked note") << "\\Organizer\\data\\Linked\\_~_~_notes.rtf" << true;
    QTest::newRow("plain note") << "\\Organizer\\data\\Plain\\_~_~_notes.rtf" << false;
    QTest::newRow("no such file") << "\\Organizer\\data\\Plain\\none" << false;
  }
  void IsLinkedPath() {
    QFETCH(QString, path);
    QFETCH(bool, linked);
    QCOMPARE(Text->IsLinkedPath(path), linked);
  }

  // The two readers follow different rules. GetLinkTarget accepts only a linked file entry and
  // returns its first URL. ReadLinkFile ignores that mark, keeps the latest URL and stops at the
  // first complete FileInfo line; without one it returns false, though the target is still filled
  // in.
  void LinkReaders_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("linkTarget");  // GetLinkTarget
    QTest::addColumn<bool>("read");           // ReadLinkFile
    QTest::addColumn<QString>("readTarget");
    QTest::addColumn<uint>("attributes");
    QTest::addColumn<uint>("sizeLow");
    // ReadLinkFile stops at FileInfo before it reaches the URL, so it succeeds with an empty
    // target.
    QTest::newRow("FileInfo before URL") << "info-first"
                                         << "/x/a" << true << "" << 0x20u << 0xau;
    // /second replaces /first, then FileInfo ends the reading, so /third is never reached.
    QTest::newRow("two URL lines") << "two-urls"
                                   << "/first" << true << "/second" << 1u << 9u;
    // 1,2,3 has too few fields and is passed over. The next line has nine, and its ff and 10 are
    // read as 255 and 16.
    QTest::newRow("short FileInfo skipped, CR lines") << "short-info"
                                                      << "/p q" << true << "/p q" << 0xffu << 0x10u;
    QTest::newRow("no FileInfo") << "no-info"
                                 << "/only" << false << "/only" << 0u << 0u;
    QTest::newRow("prefixes are case-sensitive") << "lower-case"
                                                 << "" << false << "" << 0u << 0u;
    QTest::newRow("not a linked file entry") << "not-linked"
                                             << "" << true << "/n" << 1u << 9u;
    // The 200000 characters before the URL must neither end the reading nor hide the line after
    // them.
    QTest::newRow("an overlong line") << "long-line"
                                      << "/after" << false << "/after" << 0u << 0u;
  }
  void LinkReaders() {
    QFETCH(QString, name);
    QFETCH(QString, linkTarget);
    QFETCH(bool, read);
    QFETCH(QString, readTarget);
    QFETCH(uint, attributes);
    QFETCH(uint, sizeLow);
    const vsk_handle file = LinkFile(name);
    QVERIFY(file != 0);
    QCOMPARE(Text->GetLinkTarget(file), linkTarget);
    __TLinkFileInfo info;
    QString target;
    QCOMPARE(Text->ReadLinkFile(file, &info, target), read);
    QCOMPARE(target, readTarget);
    QCOMPARE(info.Attributes, attributes);
    QCOMPARE(info.SizeLow, sizeLow);
  }

  void ReadLinkFileNeedsHandleAndRecord() {
    QString target;
    __TLinkFileInfo info;
    // The entry is one that LinkReaders reads with success, so the missing record is the only
    // reason to refuse.
    QVERIFY(!Text->ReadLinkFile(LinkFile("two-urls"), nullptr, target));
    QVERIFY(!Text->ReadLinkFile(0, &info, target));
    QVERIFY(target.isEmpty());
  }
};

QTEST_MAIN(TItemTextTest)
#include "TItemText_qtest.moc"
