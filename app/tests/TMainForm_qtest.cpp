/*
 * Runs the main window from start-up to shutdown on documents made in a temporary folder, and
 * reads the outcome from the panes, the status bar, the stored options and the recorded message
 * boxes. initTestCase redirects the temporary folder and makes the notes document; init clears the
 * configuration and makes the sample document if it is missing. Options that a window should meet
 * at start-up are stored before it is built. Recorders for message boxes and opened links stand in
 * place before the step they watch. The application object comes from main, and the case on
 * exceptions in event handlers depends on it.
 */
#include <QDesktopServices>
#include <QDir>
#include <QMenu>
#include <QFile>
#include <QScreen>
#include <QStatusTipEvent>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTreeWidget>
#include <QtTest>
#include <sys/stat.h>

#include <memory>
#include <stdexcept>

#include <sys/wait.h>
#include <unistd.h>

#include "TTestDocument.h"
#include "EMyLocaleException.h"
#include "MsgBox.h"
// The control's header needs its find dialog complete.
#include "RxFindDialog.h"
#include "RxRichEdit.h"
#include "TFrame_Attachment.h"
#include "TFrame_RTFViewer.h"
#include "TMainForm.h"
#include "TMyTreeView.h"
#include "TOutline.h"
#include "TDesktopIdentity.h"
#include "TTempFile.h"
#include "TViewerApplication.h"
#include "__TSelfViewerInfo.h"
#include "__TViewerOptions.h"

namespace {

// A document named in the parameters need not be open when this returns. Callers wait for its path
// or process events first.
std::unique_ptr<TMainForm> NewForm(const QStringList &parameters = {},
                                   const QString &engineFolder = QStringLiteral(OLV_BIN_DIR)) {
  TMainForm::TSetup setup;
  setup.engineFolder = engineFolder;
  setup.parameters = parameters;
  return std::make_unique<TMainForm>(setup);
}

// Throws from its event handler, as a failing command would.
class TThrower : public QObject {
 public:
  // Throws for QEvent::User alone, so that other events sent to the object are handled as usual.
  // The second argument is the message, the one part that the message box is expected to show.
  bool event(QEvent *event) override {
    if (event->type() == QEvent::User)
      throw EMyLocaleException("TMyStream.ReadErr", "Fails to read 'a.olv'", "TMyStream::Read()",
                               "size = 4", "The file may be damaged.");
    return QObject::event(event);
  }
};

// The temporary files of this program now in the private temporary folder.
QStringList TempFiles() {
  // Looks at files directly in the folder, hidden ones included, and not into subfolders such as
  // the "run-" folder made in a case below.
  return QDir(MyTools::TempFolder()).entryList({"~zq*"}, QDir::Files | QDir::Hidden);
}

// Trimming drops the line end that closes a note, so "Plain note text" compares equal with or
// without it. A pane with nothing but blanks counts as empty.
QString PaneText(const TMainForm &form) {
  return form.Frame_RTFViewer->RxRichEdit1->Text().trimmed();
}

// Selects the node of item ("A\B") as a click would.
void Select(TMainForm &form, const QString &item) {
  // "Parent\A" becomes "\Organizer\data\Parent\A\", the full form with a backslash at both ends.
  const QString path = QStringLiteral("\\Organizer\\data\\") + item + QLatin1Char('\\');
  QTreeWidgetItem *node = form.Outline()->FindNodeByPath(path);
  // A failed check leaves only this function. The case is marked as failed, but its remaining
  // lines still run.
  QVERIFY(node);
  // Compared in lower case, so the node may spell its path with other capitals than the caller
  // did.
  QCOMPARE(TOutline::ItemPath(node).toLower(), path.toLower());
  form.MyTreeView1->setCurrentItem(node);
  // The window can refuse a selection and go back to the former item, so the change is confirmed
  // before the caller reads the panes.
  QCOMPARE(form.MyTreeView1->currentItem(), node);
}

// Records what is handed to the desktop in place of opening it.
class TUrlRecorder : public QObject {
  Q_OBJECT
 public:
  // Keeps a reference to the caller's list, so the list must be declared before the recorder and
  // outlive it. The handlers are set for the whole process and call "Open" by name, which is why
  // it has to be a slot.
  explicit TUrlRecorder(QList<QUrl> &opened) : FOpened(opened) {
    for (const char *scheme : {"file", "http", "https", "mailto"})
      QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "Open");
  }
  // Gives the four schemes back, since the handlers belong to the process and not to the case.
  // Otherwise later cases would still be tied to this recorder and its list.
  ~TUrlRecorder() override {
    for (const char *scheme : {"file", "http", "https", "mailto"})
      QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
  }
 public slots:
  void Open(const QUrl &url) { FOpened << url; }

 private:
  QList<QUrl> &FOpened;
};

}  // namespace

// QtTest calls init before each row of a data-driven case too, so a row never sees the options
// that the row before it stored.
class TMainFormTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // A temporary folder of this test's own, so that no other program's files are counted.
    qputenv("TMPDIR", FDir.path().toUtf8());
    // Confirms that the program follows the new TMPDIR. Without that, TempFiles would look into a
    // folder shared with other programs, and the cases below would create their folders there.
    QVERIFY(MyTools::TempFolder().startsWith(FDir.path()));
    QFile outside(FDir.filePath("outside.txt"));
    QVERIFY(outside.open(QIODevice::WriteOnly));
    outside.write("Outside text\n");
    outside.close();
    auto link = [this](const QString &target) {
      return "[InternetShortcut]\r\nURL=file://" + FDir.filePath(target).toUtf8() +
             "\r\nFileInfo=20,1,2,3,4,5,6,0,c\r\n";
    };
    const QString notes = QLatin1String(TOutline::TextFileName);
    FNotes = FDir.filePath("notes.olv");
    // The first list names items without files, the second gives item, file name and contents,
    // with a 1 added for links. "Parent\A\x" stands for three levels, so Parent has two sub-items,
    // A and B, and three items below it in all. NoNote owns a file that is not a note.
    QVERIFY(MakeDocument(
        FNotes, {"NoNote", "Parent\\A\\x", "Parent\\B"},
        {{"Before", notes, "text of the item shown before"},
         {"Plain", notes, "Plain note text"},
         {"Rich", notes,
          "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0 normal {\\b bold} end\\par}"},
         {"Linked", notes, link("outside.txt"), 1},
         {"LinkedMissing", notes, link("gone.txt"), 1},
         {"NoNote", "other.dat", "attachment"}}));
  }

  void init() {
    // Every case starts as a new user.
    QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).removeRecursively();
    QVERIFY(FDir.isValid());
    // The sample is shared by the cases and made only when it is missing. A case that changes it
    // or leaves files beside it would affect those that follow.
    FDocument = FDir.filePath("sample.olv");
    if (!QFile::exists(FDocument))
      QVERIFY(MakeDocument(FDocument, {"Alpha", "Alpha\\Child", "Beta"}));
  }

  void selectedItemShowsItsNote_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("plainText");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("bold");  // "normal b|old" is bold
    QTest::newRow("plain-text note") << "Plain" << false << "Plain note text" << false;
    QTest::newRow("RTF note") << "Rich" << false << "normal bold end" << true;
    QTest::newRow("RTF note, PlainText") << "Rich" << true << "normal bold end" << false;
    QTest::newRow("linked note read in place") << "Linked" << false << "Outside text" << false;
    QTest::newRow("linked note, target missing") << "LinkedMissing" << false << "" << false;
    QTest::newRow("item without note") << "NoNote" << false << "" << false;
    QTest::newRow("item without files") << "Parent" << false << "" << false;
  }
  void selectedItemShowsItsNote() {
    QFETCH(QString, item);
    QFETCH(bool, plainText);
    QFETCH(QString, text);
    QFETCH(bool, bold);
    __TViewerOptions().SetPlainText(plainText);
    MyTools::TMsgBoxRecorder boxes;
    auto form = NewForm();
    form->show();
    QVERIFY(form->OpenDocument(FNotes));
    // Starting from an item with text makes the empty rows meaningful: if the pane failed to
    // clear, it would still show this note.
    Select(*form, "Before");
    QCOMPARE(PaneText(*form), QString("text of the item shown before"));
    form->Frame_RTFViewer->RxRichEdit1->moveCursor(QTextCursor::End);
    // The text has 29 characters and columns count from 1, so the caret behind the last one stands
    // at column 30.
    QCOMPARE(form->Panel_Status->PanelText(TMainStatusBar::EditorStat), QString("1 : 30"));

    Select(*form, item);
    QCOMPARE(PaneText(*form), text);
    QVERIFY(form->TextPaneVisible());
    QVERIFY(form->Frame_RTFViewer->isVisible());
    QCOMPARE(boxes.Count(), 0);
    // No temporary file may be left once the note is shown. This holds for the linked rows too,
    // whose text comes from another file.
    QCOMPARE(TempFiles(), QStringList());
    // The caret starts at the start of the new text.
    QCOMPARE(form->Panel_Status->PanelText(TMainStatusBar::EditorStat), QString("1 : 1"));
    // "TextDefFont" is empty: text without a format of its own is Verdana, 9 points, green.
    QTextDocument *document = form->Frame_RTFViewer->RxRichEdit1->document();
    QCOMPARE(document->defaultFont().family(), QString("Verdana"));
    QCOMPARE(document->defaultFont().pointSize(), 9);
    QCOMPARE(form->Frame_RTFViewer->RxRichEdit1->palette().color(QPalette::Text),
             QColor(0, 0x80, 0));
    if (text.startsWith("normal")) {
      QTextCursor at(document);
      // A text cursor reports the format of the character before it. Position 8, just behind
      // "normal b", therefore gives the format of the "b" of "bold".
      at.setPosition(QString("normal b").size());
      QCOMPARE(at.charFormat().fontWeight() >= QFont::Bold, bold);
    }
  }

  void closingTheDocumentEmptiesTheTextPane() {
    auto form = NewForm();
    form->show();
    QVERIFY(form->OpenDocument(FNotes));
    Select(*form, "Plain");
    QCOMPARE(PaneText(*form), QString("Plain note text"));
    form->Menu_CloseClick();
    QCOMPARE(PaneText(*form), QString());
    QVERIFY(form->TextPaneVisible());
    // Without a document the caret panel is blank. It does not fall back to "1 : 1", which stands
    // for the start of a text.
    QCOMPARE(form->Panel_Status->PanelText(TMainStatusBar::EditorStat), QString());
    // Reopened, the remembered item is selected again and shows its note ("LocateLastNode").
    QVERIFY(form->OpenDocument(FNotes));
    QCOMPARE(PaneText(*form), QString("Plain note text"));
  }

  void statusFiguresOfTheSelectedItem_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("counts");
    QTest::addColumn<QString>("attachments");
    // Parent has two direct sub-items and three on both levels together, hence "2 / 3". Where
    // nothing lies deeper, as under Parent\A, a single figure stands alone.
    QTest::newRow("sub-items in two levels") << "Parent" << "2 / 3" << "";
    QTest::newRow("sub-items in one level") << "Parent\\A" << "1" << "";
    // The attachment figure ends in a blank. A note is not counted, so "Plain", which owns nothing
    // else, shows no figure and hides the flag.
    QTest::newRow("leaf with an attachment") << "NoNote" << "No Sub" << "1 ";
    QTest::newRow("leaf with a note alone") << "Plain" << "No Sub" << "";
  }
  void statusFiguresOfTheSelectedItem() {
    QFETCH(QString, item);
    QFETCH(QString, counts);
    QFETCH(QString, attachments);
    auto form = NewForm();
    QVERIFY(form->OpenDocument(FNotes));
    Select(*form, item);
    // The count may appear some time after the selection, so this check waits for it. The checks
    // below read their panels directly.
    QTRY_COMPARE(form->Panel_Status->PanelText(TMainStatusBar::NodeStat), counts);
    QCOMPARE(form->Panel_Status->PanelText(TMainStatusBar::AttachmentStat), attachments);
    QCOMPARE(form->Panel_Status->FlagVisible(TMainStatusBar::AttachmentStat),
             !attachments.isEmpty());
    const QString time = form->Panel_Status->PanelText(TMainStatusBar::NodeTime);
    QVERIFY2(!time.isEmpty() && time != "err!", qPrintable(time));
    // Engine times carry no zone; this machine's would be a false statement.
    QVERIFY2(!time.contains(QDateTime::currentDateTime().timeZoneAbbreviation()), qPrintable(time));
  }

  void documentOnCommandLineOpens() {
    auto form = NewForm({FDocument});
    QTRY_COMPARE(form->DocumentPath(), FDocument);
    // Alpha and Beta are the top-level items. Child sits below Alpha and isn't counted.
    QCOMPARE(form->MyTreeView1->topLevelItemCount(), 2);
    QCOMPARE(form->windowTitle(), FDocument + " - Arbora Viewer");
  }

  void lastDocumentAtStartUp_data() {
    QTest::addColumn<bool>("loadLastFile");
    QTest::addColumn<QStringList>("parameters");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("report");
    // With the option on, the remembered document opens only in the row without parameters. Even
    // "/view", which names no file, holds it back, and then nothing is reported.
    QTest::newRow("LoadLastFile set") << true << QStringList() << true << "";
    QTest::newRow("LoadLastFile off") << false << QStringList() << false << "";
    QTest::newRow("a parameter naming no file")
        << true << QStringList{"/no/such.olv"} << false << "File doesn't exist '/no/such.olv'";
    // The report repeats the path as it was typed, not an absolute form of it.
    QTest::newRow("a relative path naming no file")
        << true << QStringList{"/view", "such.olv"} << false << "File doesn't exist 'such.olv'";
    QTest::newRow("only /view") << true << QStringList{"/view"} << false << "";
  }
  void lastDocumentAtStartUp() {
    QFETCH(bool, loadLastFile);
    QFETCH(QStringList, parameters);
    QFETCH(bool, opens);
    QFETCH(QString, report);
    __TViewerOptions options;
    options.SetLoadLastFile(loadLastFile);
    options.AddDocHistory(FDocument, QString());
    MyTools::TMsgBoxRecorder boxes;
    auto form = NewForm(parameters);
    // One pass over the waiting events instead of a wait for a path, because most rows expect that
    // nothing opens.
    QCoreApplication::processEvents();
    QCOMPARE(form->DocumentPath(), opens ? FDocument : QString());
    // A path that names no file is reported, not met with an empty window.
    QCOMPARE(boxes.Texts(), report.isEmpty() ? QStringList() : QStringList{report});
  }

  void documentWithoutRememberedItemShowsItsFirstItem() {
    // A file used by no other case, so there can be no remembered item for it and the first one
    // has to be chosen.
    const QString path = FDir.filePath("first.olv");
    QVERIFY(MakeDocument(path, {"Welcome", "Later"},
                         {{"Welcome", QLatin1String(TOutline::TextFileName), "Welcome note"}}));
    auto form = NewForm();
    form->show();
    QVERIFY(form->OpenDocument(path));
    QCOMPARE(TOutline::ItemPath(form->MyTreeView1->currentItem()),
             QString("\\Organizer\\data\\Welcome\\"));
    QCOMPARE(PaneText(*form), QString("Welcome note"));
    // Reopened, it shows the item it was left on.
    Select(*form, "Later");
    form->CloseDocument();
    QVERIFY(form->OpenDocument(path));
    QCOMPARE(TOutline::ItemPath(form->MyTreeView1->currentItem()),
             QString("\\Organizer\\data\\Later\\"));
  }

  void firstWindowGeometry_data() {
    QTest::addColumn<QRect>("workArea");
    QTest::addColumn<QRect>("geometry");
    // The window takes 70% of the width and 75% of the height, centred: 1280 gives 896 with 192 on
    // either side, 800 gives 600 with 100 above and below. In the next row the panel's 32 is added
    // to the top: 32 + (1048 - 786) / 2 = 163.
    QTest::newRow("1280 x 800") << QRect(0, 0, 1280, 800) << QRect(192, 100, 896, 600);
    QTest::newRow("1920 x 1080 below a panel")
        << QRect(0, 32, 1920, 1048) << QRect(288, 163, 1344, 786);
    // 70% of 800 would be 560, below the designed width, so 573 is used. Half of the remaining 227
    // is cut down to 113.
    QTest::newRow("800 x 600: the designed size") << QRect(0, 0, 800, 600)
                                                  << QRect(113, 75, 573, 450);
    // A work area smaller than the designed size wins: the window fills it and does not reach
    // beyond the screen.
    QTest::newRow("smaller than designed") << QRect(0, 0, 500, 400) << QRect(0, 0, 500, 400);
  }
  void firstWindowGeometry() {
    QFETCH(QRect, workArea);
    QFETCH(QRect, geometry);
    QCOMPARE(TMainForm::FirstWindowGeometry(workArea), geometry);
  }

  void freshConfigurationSizesTheWindowToTheScreen() {
    // init has removed the configuration, so there is no stored placement and the size must come
    // from the screen's work area.
    auto form = NewForm();
    QVERIFY(form->screen());
    QCOMPARE(form->size(),
             TMainForm::FirstWindowGeometry(form->screen()->availableGeometry()).size());
  }

  void windowCarriesTheApplicationIcon() {
    // The desktop file name belongs to the whole application, so it stays set for the cases that
    // run later.
    TDesktopIdentity::Apply();
    QCOMPARE(QGuiApplication::desktopFileName(), QString("olvview"));
    auto form = NewForm();
    const QList<QSize> sizes = form->windowIcon().availableSizes();
    for (int size : {16, 32, 48, 256})
      QVERIFY2(sizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
    // The icon is our own picture: its corner is transparent, its middle not.
    const QImage image = form->windowIcon().pixmap(QSize(256, 256)).toImage();
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(image.pixel(128, 128)), 255);
  }

  void texts_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("statusTip");
    QTest::newRow("Exit") << "Menu_Exit" << "Close the program and exit";
    QTest::newRow("Browse") << "Btn_WebBrowser" << "Invoke the embedded web browser";
    QTest::newRow("Options") << "Menu_Options" << "Display options dialog box";
  }
  void texts() {
    QFETCH(QString, action);
    QFETCH(QString, statusTip);
    auto form = NewForm();
    QCOMPARE(form->Action(action)->statusTip(), statusTip);
  }

  void missingEngineEndsWithItsMessage() {
    QTemporaryDir empty;
    MyTools::TMsgBoxRecorder boxes;
    // The folder is empty, so the engine can't be loaded. Run is expected to show one box and
    // return 1 as the exit code instead of entering the event loop.
    QCOMPARE(TViewerApplication::Run({}, empty.path()), 1);
    QCOMPARE(boxes.Texts(),
             QStringList{"Fails to load '" + QDir::toNativeSeparators(empty.filePath("vsk.so")) + "'"});
  }

  // Every start removes what a killed viewer left, before anything else (here the start ends
  // early for want of an engine).
  void startRemovesAKilledViewersFolder() {
    // Yields a process number that surely belonged to a process now gone. The child leaves by
    // _exit, which skips the exit handlers and buffers it shares with the test.
    const pid_t ended = fork();
    if (ended == 0) _exit(0);
    // Until it is waited for, an ended child still holds its number and could pass for a running
    // process.
    QCOMPARE(waitpid(ended, nullptr, 0), ended);
    const QString left = MyTools::TempFolder() + "run-" + QString::number(ended);
    QVERIFY(QDir().mkpath(left));
    // A file inside makes sure that the folder is removed with its contents, since an ordinary
    // rmdir fails on a folder that isn't empty.
    QFile(left + "/index.html").open(QIODevice::WriteOnly);
    QTemporaryDir empty;
    MyTools::TMsgBoxRecorder boxes;
    QCOMPARE(TViewerApplication::Run({}, empty.path()), 1);
    QVERIFY(!QFileInfo::exists(left));
  }

  void tooOldEngineWarnsAndGoesOn() {
    QTemporaryDir folder;
    // The window looks for "vsk.so" in its engine folder, so the old engine is copied there under
    // that name.
    QVERIFY(QFile::copy(QStringLiteral(OLV_OLD_ENGINE_PATH), folder.filePath("vsk.so")));
    MyTools::TMsgBoxRecorder boxes;
    auto form = NewForm({}, folder.path());
    QCOMPARE(boxes.Texts(), QStringList{"Incorrect VSK.DLL version detected!"});
    // The warning does not stop the start: the old engine is loaded and in use.
    QVERIFY(form->Engine());
  }

  void areaShortcutsNeedExactModifiers_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("area");  // the area that toggles, empty for none
    const int ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier, alt = Qt::AltModifier;
    QTest::newRow("Ctrl+0") << int(Qt::Key_0) << ctrl << "outline";
    QTest::newRow("Ctrl+Shift+0") << int(Qt::Key_0) << (ctrl | shift) << "";
    QTest::newRow("Ctrl+Alt+0") << int(Qt::Key_0) << (ctrl | alt) << "";
    QTest::newRow("0") << int(Qt::Key_0) << 0 << "";
    QTest::newRow("Ctrl+7") << int(Qt::Key_7) << ctrl << "foundlist";
    QTest::newRow("Ctrl+8") << int(Qt::Key_8) << ctrl << "attachment";
    QTest::newRow("Ctrl+Shift+8") << int(Qt::Key_8) << (ctrl | shift) << "";
    QTest::newRow("Ctrl+9") << int(Qt::Key_9) << ctrl << "itemlink";
    QTest::newRow("Meta+Ctrl+9") << int(Qt::Key_9) << (ctrl | int(Qt::MetaModifier)) << "";
  }
  void areaShortcutsNeedExactModifiers() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, area);
    auto form = NewForm();
    form->show();
    // The order here must match the names list below, because the index of a name picks the flag
    // that is expected to change.
    auto areas = [&form] {
      return QList<bool>{form->OutlineAreaVisible(), form->FoundListAreaVisible(),
                         form->AttachmentAreaVisible(), form->ItemLinkAreaVisible()};
    };
    const QList<bool> before = areas();
    QTest::keyClick(form->MyTreeView1, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QList<bool> expected = before;
    const QStringList names{"outline", "foundlist", "attachment", "itemlink"};
    // Flips the one expected area and leaves the other three as they were. A key that also toggled
    // a second area would fail the comparison, and so would one that should do nothing.
    if (!area.isEmpty()) expected[names.indexOf(area)] = !expected[names.indexOf(area)];
    QCOMPARE(areas(), expected);
  }

  void commandShortcutsNeedExactModifiers_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("handled");
    const int ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier, alt = Qt::AltModifier;
    QTest::newRow("Ctrl+Shift+O") << int(Qt::Key_O) << (ctrl | shift) << false;
    QTest::newRow("Shift+F3") << int(Qt::Key_F3) << shift << false;
    QTest::newRow("Ctrl+Shift+F3") << int(Qt::Key_F3) << (ctrl | shift) << false;
    // Handled means that the key is taken as a command. F3 counts as handled here although no
    // document is open.
    QTest::newRow("F3") << int(Qt::Key_F3) << 0 << true;
    QTest::newRow("Ctrl+F3") << int(Qt::Key_F3) << ctrl << true;
    QTest::newRow("F9") << int(Qt::Key_F9) << 0 << true;
    QTest::newRow("Alt+F9") << int(Qt::Key_F9) << alt << false;
    QTest::newRow("Ctrl+Q") << int(Qt::Key_Q) << ctrl << true;
    QTest::newRow("Ctrl+Alt+F") << int(Qt::Key_F) << (ctrl | alt) << false;
    // The keypad flag says where the key sits and is not a modifier the user holds, so the exact
    // match leaves it out.
    QTest::newRow("keypad Ctrl+0") << int(Qt::Key_0) << (ctrl | int(Qt::KeypadModifier)) << true;
  }
  void commandShortcutsNeedExactModifiers() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, handled);
    auto form = NewForm();
    QCOMPARE(form->FormShortCut(key, Qt::KeyboardModifiers(modifiers)), handled);
  }

  void escapeRequestsSearchCancelAndPassesOn() {
    auto form = NewForm();
    // Escape sets the cancel request whatever the outcome, and returns false so that the key also
    // reaches the control in focus. Unlike the commands above, it works here with Shift held.
    QVERIFY(!form->FormShortCut(Qt::Key_Escape, Qt::ShiftModifier));
    QVERIFY(form->SearchCancelRequested());
  }

  void placementRoundTripKeepsNormalBoundsOfMaximisedWindow() {
    QPoint position;
    QSize size;
    {
      auto form = NewForm();
      form->show();
      form->move(40, 50);
      form->resize(520, 410);
      QCoreApplication::processEvents();
      // Read back after the events have run, since a window manager may place or size the window
      // otherwise than asked. The stored values are compared with what the window really got.
      position = form->pos();
      size = form->size();
    }  // shutdown closes the document, which stores the placement
    __TViewerOptions options;
    const __TFormPlacement normal{position.x(), position.y(), size.width(), size.height(), 0};
    QCOMPARE(options.MainFormPlacement(), normal);
    {
      auto form = NewForm();
      QCOMPARE(form->pos(), position);
      QCOMPARE(form->size(), size);
      // Maximising must not overwrite the normal bounds. The stored record keeps position and size
      // and changes only its state, from 0 to 2, so the window can later return to its former
      // size.
      form->showMaximized();
      QTRY_VERIFY(form->isMaximized());
    }
    __TFormPlacement maximised = normal;
    maximised.State = 2;
    // The options object is older than the window that has just closed, yet it gives the new
    // value: it reads the shared store and not a copy of its own.
    QCOMPARE(options.MainFormPlacement(), maximised);
    auto form = NewForm();
    QVERIFY(form->windowState() & Qt::WindowMaximized);
  }

  void areasFollowTheirOptionsAtStartUp() {
    __TViewerOptions options;
    options.SetAttachAreaVisible(true);
    auto form = NewForm();
    QVERIFY(form->AttachmentAreaVisible());
    QVERIFY(!form->ItemLinkAreaVisible());
    QVERIFY(!form->FoundListAreaVisible());
    // The click toggles the area and stores the option at once, without waiting for the window to
    // close.
    form->Menu_AttachmentAreaClick();
    QVERIFY(!options.AttachAreaVisible());
    form->Menu_ItemLinkAreaClick();
    QVERIFY(options.LinkAreaVisible());
  }

  // The visible area lists the item's files and reports them; "AutoHideAttach" hides it for an
  // item without files, after which the window counts files itself.
  void attachmentAreaListsAndHides() {
    __TViewerOptions options;
    options.SetAttachAreaVisible(true);
    auto form = NewForm();
    form->show();
    QVERIFY(form->OpenDocument(FNotes));
    Select(*form, "NoNote");
    QVERIFY(form->AttachmentAreaVisible());
    QCOMPARE(form->Frame_Attachment->RowCount(), 1);
    QCOMPARE(form->Frame_Attachment->Caption(0), QString("other.dat"));
    QCOMPARE(form->Panel_Status->PanelText(TMainStatusBar::AttachmentStat), QString("1 "));
    // With a row selected, the figure changes from the number of files to "selected / all", here
    // "1 / 1 ".
    form->Frame_Attachment->SelectRow(0, true);
    QCOMPARE(form->Panel_Status->PanelText(TMainStatusBar::AttachmentStat), QString("1 / 1 "));
    // A menu entry's hint reaches the hint line.
    emit form->Frame_Attachment->PopMenu_Attachments->hovered(form->Frame_Attachment->Menu_Refresh);
    QCOMPARE(form->Panel_Status->HintLine().trimmed(), QString("Refresh attachments"));
    Select(*form, "Plain");
    QVERIFY(!form->AttachmentAreaVisible());
    QVERIFY(options.AttachAreaVisible());  // hidden for this item, not by the user
    QCOMPARE(form->Frame_Attachment->RowCount(), 0);
    // Shown again by the user, the area is filled for the selected item at once.
    Select(*form, "NoNote");
    // Selecting an item with files does not bring the area back by itself. The click toggles, so
    // an area already visible at this point would now be hidden and fail the check.
    form->Menu_AttachmentAreaClick();
    QVERIFY(form->AttachmentAreaVisible());
    QCOMPARE(form->Frame_Attachment->RowCount(), 1);
    form->Menu_CloseClick();
    QCOMPARE(form->Frame_Attachment->RowCount(), 0);
  }

  void emptyHintShowsTheBannerWhenIdle() {
    auto form = NewForm();
    // Sent straight to the window, so the hint is in place when sendEvent returns. The hint line
    // puts two blanks before the text.
    QStatusTipEvent tip(QStringLiteral("Close current document"));
    QCoreApplication::sendEvent(form.get(), &tip);
    QCOMPARE(form->Panel_Status->HintLine(), QStringLiteral("  Close current document"));
    // An empty tip only clears the line. The banner comes with the next idle step, which keeps it
    // from flashing up between two menu entries.
    QStatusTipEvent none{QString()};
    QCoreApplication::sendEvent(form.get(), &none);
    QCOMPARE(form->Panel_Status->HintLine(), QString());
    form->AppIdle();
    QCOMPARE(form->Panel_Status->HintLine(), "  " + TMainForm::IdleBanner());
  }

  void localeExceptionShowsItsMessageAlone_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::newRow("EMyLocaleException") << 0 << "Fails to read 'a.olv'";
    QTest::newRow("other exception") << 1 << "boom";
    QTest::newRow("internal failure") << 2 << "An internal error occurred.";
  }
  void localeExceptionShowsItsMessageAlone() {
    QFETCH(int, kind);
    QFETCH(QString, text);
    MyTools::TMsgBoxRecorder boxes;
    // The handler gets only a pointer and must find out the type itself. Kind 2 holds a plain int,
    // which has no message to show, so the general text is expected. For kind 0 the method, the
    // details and the advice must stay out of the box.
    std::exception_ptr error;
    if (kind == 0)
      error = std::make_exception_ptr(
          EMyLocaleException("TMyStream.ReadErr", text, "TMyStream::Read()", "size = 4", "x"));
    else if (kind == 1)
      error = std::make_exception_ptr(std::runtime_error("boom"));
    else
      error = std::make_exception_ptr(1);
    TViewerApplication::HandleException(error);
    QCOMPARE(boxes.Texts(), QStringList{text});
  }

  void exceptionInAnEventHandlerIsShownAndTheLoopGoesOn() {
    MyTools::TMsgBoxRecorder boxes;
    TThrower thrower;
    // The queue takes ownership of a posted event, so it has to come from new. The throw happens
    // inside processEvents, and that call returning normally shows that the exception did not
    // leave the event loop.
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    QCOMPARE(boxes.Texts(), QStringList{"Fails to read 'a.olv'"});
  }

  void toExeConvertsAndCloses() {
    MyTools::TMsgBoxRecorder boxes;
    auto form = NewForm({"/toexe", FDocument});
    form->show();
    // The conversion starts from the event loop and the window closes itself afterwards, so the
    // case waits for it to vanish before it looks at the result.
    QTRY_VERIFY(!form->isVisible());
    QCOMPARE(boxes.Count(), 0);
    QCOMPARE(form->DocumentPath(), QString());
    // The package lies beside the document and takes its base name: sample.olv gives sample.exe.
    // It is removed at the end, so the shared folder is left as it was.
    const QString package = FDir.filePath("sample.exe");
    __TSelfViewerInfo info;
    QVERIFY(ReadPackageInfo(package, info));
    QCOMPARE(info.Source, FDocument);
    QVERIFY(QFile::remove(package));
  }

  void shutdownRemovesRunTempFiles() {
    const QString path = FDir.filePath("extracted-engine");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    auto form = NewForm({FDocument});
    QTRY_COMPARE(form->DocumentPath(), FDocument);
    // From here on the window is in charge of the file and deletes it when it is destroyed. The
    // reset below brings that moment forward, so the case can look afterwards.
    form->AddRunTempFile(path);
    form.reset();
    QVERIFY(!QFile::exists(path));
    // The document was closed first: it heads the history.
    QCOMPARE(__TViewerOptions().LastDocument(), FDocument);
  }

  // What a user can reach with no document, with one, and with one and a search text.
  void commandsEnabledByState_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("noDocument");
    QTest::addColumn<bool>("document");
    QTest::addColumn<bool>("searchText");
    // The three flags follow the order in which the case moves on: no document, document open,
    // document open with a search text. Back and forward stay off in all of them, since opening a
    // document makes no step to go back to.
    const struct {
      const char *name;
      bool noDocument, document, searchText;
    } rows[] = {
        {"Menu_Open", true, true, true},          {"Menu_Close", false, true, true},
        {"Menu_Find", false, true, true},         {"Menu_FindNext", false, false, true},
        {"Menu_FindPrev", false, false, true},    {"Menu_MakeExecutable", true, true, true},
        {"Menu_Exit", true, true, true},          {"Menu_RTFViewer", true, true, true},
        {"Menu_WebBrowser", true, true, true},    {"Menu_Options", true, true, true},
        {"Menu_WebSite", true, true, true},       {"Menu_About", true, true, true},
        {"Btn_OpenDoc", true, true, true},        {"Btn_CloseDoc", false, true, true},
        {"Btn_Find", false, true, true},          {"Btn_FindNext", false, false, true},
        {"Btn_FindPrev", false, false, true},     {"Btn_GoBack", false, false, false},
        {"Btn_GoForward", false, false, false},   {"Btn_RTFViewer", true, true, true},
        {"Btn_WebBrowser", true, true, true},     {"Btn_About", true, true, true},
    };
    for (const auto &row : rows)
      QTest::newRow(row.name) << row.name << row.noDocument << row.document << row.searchText;
  }
  void commandsEnabledByState() {
    QFETCH(QString, name);
    QFETCH(bool, noDocument);
    QFETCH(bool, document);
    QFETCH(bool, searchText);
    auto form = NewForm();
    QAction *action = form->Action(name);
    QVERIFY(action);
    // Sets off the updates that opening the File or View menu and idling would bring, without
    // showing a menu. Menu entries and tool buttons can then be checked by the same code.
    auto prepare = [&form] {
      emit form->PopMenu_File->aboutToShow();
      emit form->PopMenu_View->aboutToShow();
      form->AppIdle();
    };
    prepare();
    QCOMPARE(action->isEnabled(), noDocument);
    QVERIFY(form->OpenDocument(FDocument));
    prepare();
    QCOMPARE(action->isEnabled(), document);
    // The text goes straight into the stored search history. The open window takes notice of it
    // only when prepare runs again.
    __TViewerOptions().SetSearchHistory(0, "Alpha");
    prepare();
    QCOMPARE(action->isEnabled(), searchText);
  }

  // A document is known by one absolute, clean path, whatever the working folder was.
  void relativePathIsMadeAbsolute() {
    const QString before = QDir::currentPath();
    // The relative path in the parameters is resolved against the working folder, so this must
    // come before the window is built.
    QVERIFY(QDir::setCurrent(FDir.path()));
    auto form = NewForm({"./sample.olv"});
    QTRY_COMPARE(form->DocumentPath(), FDocument);
    QCOMPARE(form->windowTitle(), FDocument + " - Arbora Viewer");
    QCOMPARE(__TViewerOptions().LastDocument(), FDocument);
    // Leaves the folder and enters it again by its name, with a needless "./" as well. It must
    // still come out as the path already open.
    QVERIFY(form->OpenDocument("../" + QFileInfo(FDir.path()).fileName() + "/./sample.olv"));
    QCOMPARE(form->DocumentPath(), FDocument);
    // The working folder belongs to the process, so it is put back for the cases that follow.
    QDir::setCurrent(before);
  }

  // A folder is not a document: refused with the file message, the open document left alone.
  void folderIsNotADocument() {
    MyTools::TMsgBoxRecorder boxes;
    auto form = NewForm({FDir.path()});
    QCoreApplication::processEvents();
    QCOMPARE(form->DocumentPath(), QString());
    QVERIFY(form->OpenDocument(FDocument));
    // Opening the folder by parameter has already put one message on record. It is cleared so that
    // the next check sees the second refusal alone.
    boxes.ClearRecord();
    QVERIFY(!form->OpenDocument(FDir.path()));
    QCOMPARE(boxes.Texts(), QStringList{"'" + FDir.path() + "' is a folder, not a document file."});
    QCOMPARE(form->DocumentPath(), FDocument);
    QCOMPARE(form->MyTreeView1->topLevelItemCount(), 2);
    // A named pipe is refused at once, without waiting for a writer.
    const QString pipe = FDir.filePath("pipe.olv");
    // The pipe has no writer, so a plain open for reading would block and the case would hang here
    // instead of failing.
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    boxes.ClearRecord();
    QVERIFY(!form->OpenDocument(pipe));
    QCOMPARE(boxes.Texts(), QStringList{"'" + pipe + "' is a named pipe, not a document file."});
    QCOMPARE(form->DocumentPath(), FDocument);
    QFile::remove(pipe);
  }

  void folderInTheHistoryIsNotOpened() {
    __TViewerOptions options;
    options.SetLoadLastFile(true);
    // A folder at the head of the history meets the same check and message as one opened by hand,
    // and the window stays empty.
    options.AddDocHistory(FDir.path(), QString());
    MyTools::TMsgBoxRecorder boxes;
    auto form = NewForm();
    QCoreApplication::processEvents();
    QCOMPARE(form->DocumentPath(), QString());
    QCOMPARE(boxes.Texts(), QStringList{"'" + FDir.path() + "' is a folder, not a document file."});
  }

  // The text pane's keys do nothing without a document, and find nothing in an empty note.
  void textPaneKeysNeedADocumentAndText_data() {
    QTest::addColumn<bool>("open");
    QTest::newRow("no document") << false;
    QTest::newRow("empty note") << true;
  }
  void textPaneKeysNeedADocumentAndText() {
    QFETCH(bool, open);
    QList<QUrl> opened;
    TUrlRecorder recorder(opened);
    auto form = NewForm();
    form->show();
    if (open) {
      QVERIFY(form->OpenDocument(FNotes));
      Select(*form, "NoNote");
    }
    TRxRichEdit *edit = form->Frame_RTFViewer->RxRichEdit1;
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_F3, Qt::ShiftModifier);
    QTest::keyClick(edit, Qt::Key_Return, Qt::ControlModifier | Qt::AltModifier);
    // The keypad's Enter is a key of its own and carries the keypad flag, so it is tried beside
    // Return.
    QTest::keyClick(edit, Qt::Key_Enter, Qt::ControlModifier | Qt::AltModifier | Qt::KeypadModifier);
    QCoreApplication::processEvents();
    // A dialog opened by one of the keys would be a second visible top-level window. Hidden ones
    // are passed over, as they may exist without having been shown.
    for (QWidget *widget : QApplication::topLevelWidgets())
      QVERIFY2(!widget->isVisible() || widget == form.get(), qPrintable(widget->objectName()));
    QCOMPARE(opened, QList<QUrl>());
  }

  // Pop-up menus are windows of their own; their hints still reach the hint line.
  void popupMenuHintsReachTheHintLine() {
    auto form = NewForm();
    form->show();
    QMenu *menu = form->Frame_RTFViewer->findChild<QMenu *>("PopMenu_RTF");
    QVERIFY(menu);
    QAction *find = form->Frame_RTFViewer->findChild<QAction *>("Menu_FindText");
    QVERIFY(find);
    // Sends the hint to the menu, as hovering over the entry would. It has to travel from there to
    // the main window's status bar.
    find->showStatusText(menu);
    QCOMPARE(form->Panel_Status->HintLine().trimmed(), QString("Search the text for a word"));
  }

  // A note's link to a program is not handed to the desktop without the user's yes.
  void noteLinkToAProgramAsksFirst() {
    const QString script = FDir.filePath("run-me.sh");
    QFile file(script);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\necho hi\n");
    file.close();
    QList<QUrl> opened;
    TUrlRecorder recorder(opened);
    auto form = NewForm();
    // The recorder answers the question with No, so the first try must leave the list of opened
    // links empty.
    MyTools::TMsgBoxRecorder boxes(MyTools::ButtonNo);
    form->ShellOpen(QUrl::fromLocalFile(script).toString());
    QCOMPARE(boxes.Count(), 1);
    QVERIFY(boxes.Texts().first().contains("run-me.sh"));
    QCOMPARE(opened, QList<QUrl>());
    boxes.SetDefaultAnswer(MyTools::ButtonYes);
    form->ShellOpen(QUrl::fromLocalFile(script).toString());
    QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(script)});
    // Other links open without a question.
    form->ShellOpen(QUrl::fromLocalFile(FDir.filePath("outside.txt")).toString());
    // Two questions were asked, both for the script. The text file adds a second opened link but
    // no third question.
    QCOMPARE(boxes.Count(), 2);
    QCOMPARE(opened.size(), 2);
  }

 private:
  QTemporaryDir FDir;
  QString FDocument;
  QString FNotes;
};

// Written out instead of using QTEST_MAIN, because the application object must be the viewer's
// own, which shows exceptions thrown in event handlers. It must exist before the first widget and
// outlive the test object.
int main(int argc, char **argv) {
  TViewerApplication application(argc, argv);
  TMainFormTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "TMainForm_qtest.moc"
