/*
 * Drives a real text pane through its public handlers and checks what reaches the control, the
 * menus, the clipboard and the host. Each test starts from new options, a new recording host and a
 * new pane, so a changed option or recorded call does not carry over to the next data row. The
 * clipboard and the temporary folder are shared for the whole run. Handlers are called directly
 * instead of through mouse events, and message boxes are counted by a recorder where a test cares
 * about them.
 */
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "ITextPaneHost.h"
#include "MsgBox.h"
#include "RxFindDialog.h"
#include "RxRichEdit.h"
#include "TFrame_RTFViewer.h"
#include "__TViewerOptions.h"

namespace {

// Stands in for the main window: commands that would open something end up as text in Calls, in
// the order they came, while Caret keeps just the latest position.
class TRecordingHost : public ITextPaneHost {
 public:
  bool Open = true;
  QStringList Calls;
  QString Caret;
  bool DocumentOpen() const override { return Open; }
  QString IdleBannerText() const override { return "Arbora Viewer 1.0b-5"; }
  void SetCaretStatus(const QString &text) override { Caret = text; }
  bool OpenInBrowser(const QString &url, bool offline, bool silent) override {
    // The two flags are written as 0 or 1, so a plain in-place open reads "browser <url> 0 0".
    Calls << QString("browser %1 %2 %3").arg(url).arg(offline).arg(silent);
    return true;
  }
  void ShellOpen(const QString &address) override { Calls << "shell " + address; }
};

}  // namespace

class TFrame_RTFViewerTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> Dir;
  // The pane holds plain pointers to Options and Host, so both must live longer than Pane.
  std::unique_ptr<__TViewerOptions> Options;
  std::unique_ptr<TRecordingHost> Host;
  std::unique_ptr<TFrame_RTFViewer> Pane;

  TRxRichEdit *Edit() const { return Pane->RxRichEdit1; }

  // Returns an empty path when the file cannot be opened. The content is flushed when file closes
  // at the end of the function, before the caller uses the path.
  QString WriteFile(const QString &name, const QByteArray &content) {
    const QString path = Dir->filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return QString();
    file.write(content);
    return path;
  }

 private slots:
  void initTestCase() {
    Dir = std::make_unique<QTemporaryDir>();
    // A failure here stops the run before the first test, as the file tests need the folder.
    QVERIFY(Dir->isValid());
  }

  // Qt Test calls this before each test function and again for each of its data rows.
  void init() {
    Options = std::make_unique<__TViewerOptions>();
    Host = std::make_unique<TRecordingHost>();
    Pane = std::make_unique<TFrame_RTFViewer>(Options.get(), Host.get());
    Pane->resize(800, 400);
    Pane->ApplyTextOptions();
    Pane->show();
  }

  void cleanup() {
    // The pane goes first, while the options and host it points to still exist.
    Pane.reset();
    Options.reset();
    Host.reset();
  }

  void HiddenAtCreationAndReadOnly() {
    // A separate pane is needed because init has already shown the shared one.
    TFrame_RTFViewer pane(Options.get(), Host.get());
    QVERIFY(pane.isHidden());
    QVERIFY(pane.RxRichEdit1->isReadOnly());
    QCOMPARE(pane.focusPolicy(), Qt::StrongFocus);
  }

  // The rows that fail expect "kept", the text loaded beforehand: a refused path must leave the
  // control's content alone.
  void LoadTextFile_data() {
    QTest::addColumn<QString>("name");  // empty: an empty path; "-": the folder itself
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QString>("text");
    QTest::newRow("RTF file") << "note.rtf" << true << "Rich text";
    QTest::newRow("missing file") << "missing.rtf" << false << "kept";
    QTest::newRow("empty path") << "" << false << "kept";
    QTest::newRow("a folder") << "-" << false << "kept";
  }
  void LoadTextFile() {
    QFETCH(QString, name);
    QFETCH(bool, loaded);
    QFETCH(QString, text);
    WriteFile("note.rtf", "{\\rtf1\\ansi Rich {\\i text}\\par}");
    Edit()->LoadFromData("kept");
    // Turns the row's name into a path: empty stays empty, "-" becomes the folder, and other names
    // are placed inside it.
    const QString path = name.isEmpty() ? QString()
                         : name == "-"  ? Dir->path()
                                        : Dir->filePath(name);
    MyTools::TMsgBoxRecorder boxes;
    QCOMPARE(Pane->LoadTextFile(path), loaded);
    // Trimmed because the RTF sample ends with a paragraph break.
    QCOMPARE(Edit()->Text().trimmed(), text);
    // A missing file is refused silently; the false result is the sole signal.
    QCOMPARE(boxes.Count(), 0);
  }

  void ApplyTextOptions() {
    Options->SetWordWrap(false);
    Options->SetPlainText(true);
    Options->SetURLDetection(false);
    Options->SetWordSelection(false);
    Options->SetTextBkColor(0x00FFEECC);  // 0xBBGGRR
    Pane->ApplyTextOptions();
    QVERIFY(!Edit()->WordWrap());
    QVERIFY(Edit()->PlainText());
    QVERIFY(!Edit()->URLDetection());
    QVERIFY(!Edit()->WordSelection());
    // The option keeps blue in the high byte: 0xFFEECC splits into blue FF, green EE and red CC,
    // and QColor takes them in the order red, green, blue.
    QCOMPARE(Edit()->palette().color(QPalette::Base), QColor(0xCC, 0xEE, 0xFF));
    QCOMPARE(Edit()->statusTip(), QString("Arbora Viewer 1.0b-5"));
    QVERIFY(Edit()->toolTip().isEmpty());
  }

  void LinkMenuCaptions_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("inplaceVisible");
    QTest::addColumn<QStringList>("captions");  // in-place (when visible), default, copy
    QTest::addColumn<QStringList>("hints");
    // Upper case on purpose: the kind of link is recognised whatever the case of its prefix.
    QTest::newRow("file") << "FILE://server/share/a.doc" << true
                          << QStringList{"Open UNC In-place", "Open UNC with default program",
                                         "Copy UNC name to clipboard"}
                          << QStringList{"Open UNC within the embedded browser",
                                         "Open UNC with default program",
                                         "Copy UNC name to clipboard"};
    // In-place opening is hidden for mail, so the empty first caption and hint are never compared.
    QTest::newRow("mail") << "MailTo:someone@example.org" << false
                          << QStringList{"", "Write to ...", "Copy address to clipboard"}
                          << QStringList{"", "Compose and send out e-mail ...",
                                         "Copy e-mail address to clipboard"};
    // "file:" further inside the address must not make this a file link; what counts is how the
    // link begins.
    QTest::newRow("web") << "http://example.org/file:x" << true
                         << QStringList{"Open URL In-place", "Open URL in external browser",
                                        "Copy URL to clipboard"}
                         << QStringList{"Navigate URL within embedded web browser",
                                        "Navigate URL within default web browser",
                                        "Copy URL address to clipboard"};
  }
  void LinkMenuCaptions() {
    QFETCH(QString, link);
    QFETCH(bool, inplaceVisible);
    QFETCH(QStringList, captions);
    QFETCH(QStringList, hints);
    Pane->RxRichEdit1URLClick(link);
    // The click has to return while the menu is still open, otherwise the checks below could not
    // run. The options are untouched here, so the menu must also show by default.
    QVERIFY(Pane->PopMenu_URL->isVisible());
    QCOMPARE(Pane->ClickedLink(), link);
    QCOMPARE(Pane->Menu_OpenInplace->isVisible(), inplaceVisible);
    if (inplaceVisible) {
      QCOMPARE(Pane->Menu_OpenInplace->text(), captions[0]);
      QCOMPARE(Pane->Menu_OpenInplace->statusTip(), hints[0]);
    }
    QCOMPARE(Pane->Menu_OpenDefault->text(), captions[1]);
    QCOMPARE(Pane->Menu_OpenDefault->statusTip(), hints[1]);
    QCOMPARE(Pane->Menu_CopyURL->text(), captions[2]);
    QCOMPARE(Pane->Menu_CopyURL->statusTip(), hints[2]);
    Pane->PopMenu_URL->hide();
    // Opening and closing the menu without a choice must not reach the host.
    QVERIFY(Host->Calls.isEmpty());
  }

  void LinkCommands_data() {
    QTest::addColumn<bool>("menu");  // "URLActionMenu"
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("command");  // the menu entry chosen, when the menu shows
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("clipboard");
    QTest::newRow("in-place with %20")
        << true << "http://example.org/a%20b.html"
        << "Menu_OpenInplace" << QStringList{"browser http://example.org/a b.html 0 0"} << "";
    // With the menu switched off, a click goes straight to the shell, and "%20" is still turned
    // into a space.
    QTest::newRow("mail without the menu")
        << false << "mailto:a%20b@example.org"
        << "" << QStringList{"shell mailto:a b@example.org"} << "";
    // Copying a mail link drops its "mailto:" prefix in either case, while the web row below keeps
    // the whole address.
    QTest::newRow("copy a mail address") << true << "MAILTO:me@example.org"
                                         << "Menu_CopyURL" << QStringList{} << "me@example.org";
    QTest::newRow("copy a web address") << true << "http://x.org/%20"
                                        << "Menu_CopyURL" << QStringList{} << "http://x.org/ ";
    QTest::newRow("default program")
        << true << "file:///tmp/a.txt"
        << "Menu_OpenDefault" << QStringList{"shell file:///tmp/a.txt"} << "";
    QTest::newRow("cancel") << true << "http://x.org/"
                            << "Cancel1" << QStringList{} << "";
  }
  void LinkCommands() {
    QFETCH(bool, menu);
    QFETCH(QString, link);
    QFETCH(QString, command);
    QFETCH(QStringList, calls);
    QFETCH(QString, clipboard);
    Options->SetURLActionMenu(menu);
    // The clipboard outlives a row, so it is emptied first; rows that copy nothing expect it to
    // stay empty.
    QApplication::clipboard()->setText("");
    Pane->RxRichEdit1URLClick(link);
    QCOMPARE(Pane->PopMenu_URL->isVisible(), menu);
    if (menu) {
      // Looks the action up by object name, so the names set in the pane must match the command
      // column.
      QAction *action = Pane->PopMenu_URL->findChild<QAction *>(command);
      QVERIFY(action);
      action->trigger();
      Pane->PopMenu_URL->hide();
    }
    QCOMPARE(Host->Calls, calls);
    QCOMPARE(QApplication::clipboard()->text(), clipboard);
  }

  void TextMenuEnabling_data() {
    QTest::addColumn<bool>("open");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<QList<bool>>("enabled");  // Copy, Find Text, Open as URL, Select All
    // Text is loaded and selected here too, which shows that a closed document alone disables the
    // four commands.
    QTest::newRow("no document") << false << QByteArray("some text") << 0 << 4
                                 << QList<bool>{false, false, false, false};
    // One character can be copied but is too short to be an address; two are enough in the next
    // row.
    QTest::newRow("one character")
        << true << QByteArray("some text") << 0 << 1 << QList<bool>{true, true, false, true};
    QTest::newRow("two characters")
        << true << QByteArray("some text") << 0 << 2 << QList<bool>{true, true, true, true};
    // Selects the two blanks between the letters: long enough, yet nothing in them could be an
    // address.
    QTest::newRow("two blanks") << true << QByteArray("a  b") << 1 << 2
                                << QList<bool>{true, true, false, true};
    // Finding and selecting all depend on there being text, not on a selection.
    QTest::newRow("no selection") << true << QByteArray("some text") << 3 << 0
                                  << QList<bool>{false, true, false, true};
    QTest::newRow("empty text") << true << QByteArray() << 0 << 0
                                << QList<bool>{false, false, false, false};
  }
  void TextMenuEnabling() {
    QFETCH(bool, open);
    QFETCH(QByteArray, text);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(QList<bool>, enabled);
    Host->Open = open;
    Edit()->LoadFromData(text);
    QVERIFY(Pane->SelectRange(start, length));
    // The selection must be in place by now, because the commands are enabled or disabled as the
    // menu opens.
    Pane->RxRichEdit1MouseDown(Qt::RightButton, QPoint(5, 5));
    QVERIFY(Pane->PopMenu_RTF->isVisible());
    // The states are saved and the menu hidden before the comparison, since a failing QCOMPARE
    // returns at once and would leave the menu open.
    const QList<bool> actual{Pane->Menu_Copy->isEnabled(), Pane->Menu_FindText->isEnabled(),
                             Pane->Menu_OpenAsURL->isEnabled(), Pane->Menu_SelectAll->isEnabled()};
    Pane->PopMenu_RTF->hide();
    QCOMPARE(actual, enabled);
  }

  // Flattens the menu into one list, with "-" for a separator, so order, grouping and shortcuts
  // are checked together.
  void TextMenuCaptions() {
    QStringList captions;
    for (QAction *action : Pane->PopMenu_RTF->actions())
      captions << (action->isSeparator() ? "-"
                                         : action->text() + " " + action->shortcut().toString());
    QCOMPARE(captions, (QStringList{"Copy Ctrl+C", "-", "Find Text ... Shift+F3", "-",
                                    "Open as URL Ctrl+Alt+Return", "-", "Select All Ctrl+A"}));
  }

  void CopyAndSelectAll() {
    Edit()->LoadFromData("alpha beta");
    // "beta" starts at position 6, after five letters and a blank.
    Pane->SelectRange(6, 4);
    Pane->Menu_CopyClick();
    QCOMPARE(QApplication::clipboard()->text(), QString("beta"));
    Pane->Menu_SelectAllClick();
    QCOMPARE(Edit()->SelText().trimmed(), QString("alpha beta"));
  }

  void OpenAsURL_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("web address") << QByteArray("www.example.org")
                                 << QStringList{"shell http://www.example.org"};
    QTest::newRow("mail address with %20")
        << QByteArray("a%20b@example.org") << QStringList{"shell mailto:a b@example.org"};
    // The handler is called without the menu, so it must refuse a short selection itself.
    QTest::newRow("one character") << QByteArray("x") << QStringList{};
  }
  void OpenAsURL() {
    QFETCH(QByteArray, text);
    QFETCH(QStringList, calls);
    // With detection off the control marks no links, so the address has to come from the selected
    // text.
    Options->SetURLDetection(false);
    Pane->ApplyTextOptions();
    Edit()->LoadFromData(text);
    // The samples are plain ASCII, so the byte count equals the character count.
    Pane->SelectRange(0, int(text.size()));
    Pane->Menu_OpenAsURLClick();
    QCOMPARE(Host->Calls, calls);
  }

  void FindText() {
    Edit()->LoadFromData("one word, another word");
    Pane->SelectRange(0, 0);
    Pane->Menu_FindTextClick();
    TRxFindDialog *dialog = Edit()->FindDialog();
    QVERIFY(dialog && dialog->isVisible());
    // Nothing is selected, so the dialog opens with an empty search field.
    QVERIFY(dialog->FindText().isEmpty());

    MyTools::TMsgBoxRecorder boxes;
    QVERIFY(Edit()->FindNext("word", false, false));
    // "one " takes positions 0 to 3, which puts the first "word" at 4; the second follows "another
    // " at 18.
    QCOMPARE(Edit()->SelStart(), 4);
    QVERIFY(Edit()->FindNext("word", false, false));
    QCOMPARE(Edit()->SelStart(), 18);
    QCOMPARE(boxes.Count(), 0);
    // The search goes on after the selection and does not wrap round, so the third call finds
    // nothing and the pane reports it.
    QVERIFY(!Edit()->FindNext("word", false, false));
    QCOMPARE(boxes.Texts(), QStringList{"Text not found in the rest content!"});
    QCOMPARE(boxes.Boxes().first().icon, QMessageBox::Critical);
    QCOMPARE(Edit()->SelStart(), 18);  // the selection stays
    QCOMPARE(Edit()->SelLength(), 4);
    dialog->hide();
  }

  void CaretPosition() {
    Edit()->LoadFromData("first line\nsecond line");
    Pane->SelectRange(15, 0);
    // The first line fills positions 0 to 9 and its break is 10, so row 2 starts at 11; 15 - 11 =
    // 4, which is column 5 counted from 1.
    QCOMPARE(Host->Caret, QString("2 : 5"));
    Pane->SelectRange(0, 0);
    QCOMPARE(Host->Caret, QString("1 : 1"));
  }
};

// Supplies main with the application object that widgets and the clipboard need. The moc include
// after it is required because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TFrame_RTFViewerTest)
#include "TFrame_RTFViewer_qtest.moc"
