/*
 * Works the options dialog through its own controls and checks the result in the stored settings,
 * in a second opening of the dialog and in the panes of a real main window. The stored values are
 * read through a registry key of the tests' own, not through the options object handed to the
 * dialog, so a passing check means that the value was really written. The font, colour and options
 * dialogs run modally and block the click that opens them, so the answer has to be queued before
 * that click. Cases share one process and one settings folder, which are put back to a new user's
 * state before each case and each data row.
 */
#include <QCheckBox>
#include <QColorDialog>
#include <QDir>
#include <QFile>
#include <QFontDialog>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QtTest>
#include <functional>
#include <memory>

#include "MsgBox.h"
#include "RxFindDialog.h"
#include "RxRichEdit.h"
#include "TDlgBox_Options.h"
#include "TFrame_RTFViewer.h"
#include "TMainForm.h"
#include "TMyTreeView.h"
#include "TOutline.h"
#include "TRegEx.h"
#include "TTestDocument.h"
#include "TextUtils.h"
#include "__TViewerOptions.h"

namespace {

// The stored value of a flag as the settings file holds it; -1 when it is not stored.
int StoredFlag(const QString &name) {
  // Opens a key of its own on each call, so the answer comes from the settings store and not from
  // a value that some options object still holds.
  TRegEx_HKCU key(__TViewerOptions::ViewerKey(), false);
  // A missing flag gives -1, which equals neither 0 nor 1, so a comparison with either fails when
  // the dialog did not write the flag at all.
  if (key.Failed() || !key.ValueExists(name)) return -1;
  return key.ReadBool(name, false) ? 1 : 0;
}

// Gives an empty string for a missing key and for a missing value alike;
// cancelInTheMainWindowChangesNoPane relies on this to see that no font was stored.
QString StoredText(const QString &name) {
  TRegEx_HKCU key(__TViewerOptions::ViewerKey(), false);
  return key.Failed() ? QString() : key.ReadString(name, QString());
}

// Gives -2 when the key or the value is missing. The colours compared with it are not negative, so
// a colour that was not written cannot pass for a stored one.
int StoredNumber(const QString &name) {
  TRegEx_HKCU key(__TViewerOptions::ViewerKey(), false);
  return key.Failed() ? -2 : key.ReadInteger(name, -2);
}

template <typename T>
T *Child(QWidget *parent, const char *name) {
  T *child = parent->findChild<T *>(QLatin1String(name));
  if (!child) qWarning("no control %s", name);
  return child;
}

// Answers the next modal dialog (the font or colour dialog) as the user would.
void WhenModal(std::function<void()> answer) {
  // A zero timer fires as soon as an event loop runs, which here is the loop of the dialog that
  // the following click opens. The call must therefore come before the click. Lambdas may capture
  // the test's locals by reference, because the click returns only after the dialog has closed.
  QTimer::singleShot(0, [answer] { answer(); });
}

// Pixels of each leaf's branch area (the room left of its caption) that differ from the row's
// background, in a rendering of the tree: a leaf has no expand indicator, so whatever is drawn
// there is a hierarchy line.
QList<int> LeafBranchPixels(TMyTreeView *tree) {
  // Counts in the order of the tree from top to bottom, parents before their children. The tree
  // must be expanded first: a leaf below a collapsed parent has an empty rectangle and would count
  // 0 whatever is drawn.
  const QImage image = tree->viewport()->grab().toImage();
  QList<int> counts;
  for (QTreeWidgetItemIterator it(tree); *it; ++it) {
    // Items with children are left out because their expand indicator is drawn in the same area
    // and would be counted as a line.
    if ((*it)->childCount() > 0) continue;
    const QRect caption = tree->visualItemRect(*it);
    // The sample is taken at the right edge of the row, at half its height, so the caption must
    // not reach that far and the row should not be the selected one.
    const QRgb background = image.pixel(image.width() - 1, caption.center().y());
    int count = 0;
    // The columns from 0 up to the caption's left edge are the indentation, where the branches are
    // drawn. Each pixel that differs adds 1, so a row without lines gives exactly 0.
    for (int y = caption.top(); y <= caption.bottom(); ++y)
      for (int x = 0; x < caption.left(); ++x) count += image.pixel(x, y) != background;
    counts << count;
  }
  return counts;
}

// A folder that does not exist counts as empty too, since init() removes it and it comes back only
// when something is written.
bool ConfigEmpty() {
  const QDir config(qEnvironmentVariable("XDG_CONFIG_HOME"));
  return !config.exists() || config.entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty();
}

}  // namespace

// QtTest runs each private slot as a case and takes the rows for a slot from the slot of the same
// name with "_data" added. The two names must be changed together.
class TDlgBox_OptionsTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs before each case and again before each data row. It deletes the whole folder named by
  // XDG_CONFIG_HOME, so the variable must point to a folder kept for the tests and not to a user's
  // real settings.
  void init() {
    // Every case starts as a new user in a new run.
    QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).removeRecursively();
    // The remembered page lives in the process and not in the settings, so deleting the folder
    // does not reset it.
    TDlgBox_Options::ForgetRememberedPage();
  }

  // A row ties the object name of a check box to the name of its stored value, the index of its
  // tab, its caption and its state for a new user. A new check box is covered by adding a row.
  void everyCheckBoxRoundTripsThroughOK_data() {
    QTest::addColumn<QString>("checkBox");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("byDefault");
    const struct {
      const char *checkBox, *value;
      int page;
      const char *caption;
      bool byDefault;
    } rows[] = {
        {"CheckBox_LoadLast", "LoadLastFile", 0, "Load the last document on startup", false},
        {"CheckBox_LocateLast", "LocateLastNode", 0, "Locate the last item after loading", true},
        {"CheckBox_BrowseOffline", "BrowseOffline", 0, "Browse offline", true},
        {"CheckBox_BrowseSilent", "BrowseSilent", 0, "Browse silent without prompt", true},
        {"CheckBox_OutlineLines", "TreeLinesVisible", 1, "Show hierarchy lines", false},
        {"CheckBox_OutlineIcon", "TreeIconsVisible", 1, "Show icons", true},
        {"CheckBox_OutlineToolTips", "TreeTipsVisible", 1, "Tool tips", true},
        {"CheckBox_OutlineRowSelect", "TreeRowSelVisible", 1, "Row select", false},
        {"CheckBox_OutlineHotTrack", "TreeHotTrackVisible", 1, "Hot track", false},
        {"CheckBox_EditorURLDetect", "URLDetection", 2, "URL detection", true},
        {"CheckBox_URLMenu", "URLActionMenu", 2, "Action menu on clicking URL", true},
        {"CheckBox_EditorPlainText", "PlainText", 2, "Plain text (no formats and no objects)",
         false},
        {"CheckBox_EditorWordSel", "WordSelection", 2, "Word selection", true},
        {"CheckBox_EditorWordWrap", "WordWrap", 2, "Word wrap", true},
        {"CheckBox_AttachmentShowGrid", "GridLines", 3, "Show grid lines", false},
        {"CheckBox_AttachmentHotTrack", "ListHotTrack", 3, "Hot track", false},
        {"CheckBox_AttachmentRowSel", "ListRowSelect", 3, "Row select", false},
        {"CheckBox_AttachmentIcons", "ExtractIcons", 3, "Extracting file icons", true},
        {"CheckBox_AttachmentAutoHide", "AutoHideAttach", 3, "Show/Hide automatically", true},
    };
    // The row is named after the stored value, so a failure report tells which option broke. The
    // plain C strings arrive in the QString columns as QString.
    for (const auto &row : rows)
      QTest::newRow(row.value) << row.checkBox << row.value << row.page << row.caption
                               << row.byDefault;
  }
  // Flips the box away from its default, because storing the default would look the same as
  // ignoring the click. For "LoadLastFile" the default is false, so the box is checked and 1 must
  // be stored; for "BrowseOffline" it is true, so 0 must be stored.
  void everyCheckBoxRoundTripsThroughOK() {
    QFETCH(QString, checkBox);
    QFETCH(QString, value);
    QFETCH(int, page);
    QFETCH(QString, caption);
    QFETCH(bool, byDefault);
    __TViewerOptions options;
    {
      // The inner scope destroys this dialog before the next one is built, so the second can take
      // the state only from the options and not from controls still alive.
      TDlgBox_Options dialog(&options);
      auto *check = dialog.findChild<QCheckBox *>(checkBox);
      QVERIFY(check);
      QCOMPARE(check->text(), caption);
      // indexOf() finds only the page widget itself, so the check box must be a direct child of
      // its page; inside a group box it would give -1.
      QCOMPARE(dialog.PageControl1->indexOf(check->parentWidget()), page);
      QCOMPARE(check->isChecked(), byDefault);
      check->setChecked(!byDefault);
      dialog.OKBtn->click();
      QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    // Read from the store after the dialog is gone. A flag that was not written gives -1 and fails
    // for both defaults.
    QCOMPARE(StoredFlag(value), byDefault ? 0 : 1);
    {
      // The next opening shows what is stored, and OK without a change keeps it.
      TDlgBox_Options dialog(&options);
      QCOMPARE(dialog.findChild<QCheckBox *>(checkBox)->isChecked(), !byDefault);
      dialog.OKBtn->click();
    }
    // The second OK rewrites the flag from the control, so this catches a box that loads the wrong
    // state or is stored inverted.
    QCOMPARE(StoredFlag(value), byDefault ? 0 : 1);
  }

  // Presses OK with no control touched, which shows what the dialog writes on its own for a new
  // user.
  void okStoresFullFontsAndPlainColours() {
    __TViewerOptions options;
    // This option has no control in the dialog. It is set away from 0 beforehand, so that keeping
    // the value can be told from writing a default over it.
    options.SetShowRemovedEntries(true);
    {
      TDlgBox_Options dialog(&options);
      QCOMPARE(dialog.windowTitle(), QString("Options"));
      QVERIFY(dialog.width() >= 330 && dialog.height() >= 345);
      dialog.OKBtn->click();
    }
    // The previews' defaults, size 9 included, become full descriptions.
    QCOMPARE(StoredText("OutlineFont"), QString("MS Sans Serif,9,0x000000,"));
    // The parts are family, point size, colour as 0xBBGGRR and styles. The green preview text
    // gives 0x008000, and nothing follows the last comma because the font has no style.
    QCOMPARE(StoredText("TextDefFont"), QString("Verdana,9,0x008000,"));
    QCOMPARE(StoredText("AttachmentFont"), QString("MS Sans Serif,9,0x000000,"));
    // The window colour is stored as the RGB it has now, never as the system colour.
    const int window = MyTools::ColorToRGB(MyTools::clWindow);
    for (const char *name : {"OutlineBkColor", "TextBkColor", "AttachBkColor"})
      QCOMPARE(StoredNumber(QLatin1String(name)), window);
    // Options without a control are written back unchanged.
    QCOMPARE(StoredFlag("ShowRemovedEntries"), 1);
    // These three were not set before, so the 0 also shows that OK writes them out; a value left
    // unstored would give -1.
    for (const char *name : {"ShowParamTable", "ShowDefaultFile", "AutoHideItemLink"})
      QCOMPARE(StoredFlag(QLatin1String(name)), 0);
  }

  // The three rows run the same steps on the outline, text and attachment pages. Each names the
  // page's buttons, its preview label, the two values it is stored in and the font colour the
  // preview starts with.
  void fontAndColourButtonsChangeThePreviews_data() {
    QTest::addColumn<QString>("fontButton");
    QTest::addColumn<QString>("fontColourButton");
    QTest::addColumn<QString>("colourButton");
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QString>("fontValue");
    QTest::addColumn<QString>("colourValue");
    QTest::addColumn<QColor>("defaultFontColour");
    QTest::newRow("outline") << "Btn_OutlineFont"
                             << "Btn_OutlineFontColor"
                             << "Btn_OutlineBkColor"
                             << "Panel_OutlinePreview"
                             << "OutlineFont"
                             << "OutlineBkColor" << QColor(Qt::black);
    QTest::newRow("text") << "Btn_DefTextFont"
                          << "Btn_DefTextFontColor"
                          << "Btn_EditorBkColor"
                          << "Panel_TextPreview"
                          << "TextDefFont"
                          << "TextBkColor" << QColor(0, 0x80, 0);
    QTest::newRow("attachment") << "Btn_ListviewFont"
                                << "Btn_ListviewFontColor"
                                << "Btn_AttachmentBkColor"
                                << "Panel_AttachmentPreview"
                                << "AttachmentFont"
                                << "AttachBkColor" << QColor(Qt::black);
  }
  // Goes through cancel and confirm for the font, the background and the font colour, then checks
  // the stored form and a second dialog. The order matters: later steps look for traces that the
  // earlier ones left in the shared font and colour dialogs.
  void fontAndColourButtonsChangeThePreviews() {
    QFETCH(QString, fontButton);
    QFETCH(QString, fontColourButton);
    QFETCH(QString, colourButton);
    QFETCH(QString, panel);
    QFETCH(QString, fontValue);
    QFETCH(QString, colourValue);
    QFETCH(QColor, defaultFontColour);
    __TViewerOptions options;
    TDlgBox_Options dialog(&options);
    auto *preview = dialog.findChild<QLabel *>(panel);
    QVERIFY(preview);
    // Family, size and both styles differ from the previews' defaults, so each part of the stored
    // description has to come from this choice.
    QFont chosen(QStringLiteral("DejaVu Serif"));
    chosen.setPointSize(14);
    chosen.setBold(true);
    chosen.setItalic(true);

    // A cancelled font dialog changes nothing; a confirmed one sets the preview's font.
    const QFont before = preview->font();
    // The new font is set before the rejection, so the dialog does hold a changed choice that must
    // be dropped.
    WhenModal([&] {
      dialog.FontDialog1->setCurrentFont(chosen);
      dialog.FontDialog1->reject();
    });
    dialog.findChild<QPushButton *>(fontButton)->click();
    QCOMPARE(preview->font(), before);
    WhenModal([&] {
      // The cancelled round left this same dialog object at size 14. Seeing the preview's size
      // again shows that each opening is loaded afresh from the preview.
      QCOMPARE(dialog.FontDialog1->currentFont().pointSize(), before.pointSize());
      dialog.FontDialog1->setCurrentFont(chosen);
      dialog.FontDialog1->accept();
    });
    dialog.findChild<QPushButton *>(fontButton)->click();
    QCOMPARE(preview->font().family(), QString("DejaVu Serif"));
    QCOMPARE(preview->font().pointSize(), 14);

    WhenModal([&] {
      dialog.ColorDialog1->setCurrentColor(QColor(0x12, 0x34, 0x56));
      dialog.ColorDialog1->accept();
    });
    dialog.findChild<QPushButton *>(colourButton)->click();
    // The preview label shows the pane's background in its Window role and the font colour in
    // WindowText.
    QCOMPARE(preview->palette().color(QPalette::Window), QColor(0x12, 0x34, 0x56));

    // The font's colour: the colour dialog starts from the preview's, a cancel keeps it.
    QCOMPARE(preview->palette().color(QPalette::WindowText), defaultFontColour);
    WhenModal([&] {
      // The background choice just made left the shared colour dialog at 0x12, 0x34, 0x56, so the
      // font colour button has to load the preview's own colour before it opens.
      QCOMPARE(dialog.ColorDialog1->currentColor(), defaultFontColour);
      dialog.ColorDialog1->setCurrentColor(QColor(0xAB, 0xCD, 0xEF));
      dialog.ColorDialog1->reject();
    });
    dialog.findChild<QPushButton *>(fontColourButton)->click();
    QCOMPARE(preview->palette().color(QPalette::WindowText), defaultFontColour);
    WhenModal([&] {
      dialog.ColorDialog1->setCurrentColor(QColor(0xAB, 0xCD, 0xEF));
      dialog.ColorDialog1->accept();
    });
    dialog.findChild<QPushButton *>(fontColourButton)->click();
    QCOMPARE(preview->palette().color(QPalette::WindowText), QColor(0xAB, 0xCD, 0xEF));
    // Choosing the font colour must leave the background chosen earlier alone, although both sit
    // in one palette.
    QCOMPARE(preview->palette().color(QPalette::Window), QColor(0x12, 0x34, 0x56));

    dialog.OKBtn->click();
    // Colours are stored as 0x00BBGGRR, the font's inside its description.
    QCOMPARE(StoredText(fontValue), QString("DejaVu Serif,14,0xefcdab,Bold|Italic|"));
    // The same order for a plain number: 0x12, 0x34, 0x56 becomes 0x563412.
    QCOMPARE(StoredNumber(colourValue), 0x563412);
    // The next opening reads them back.
    TDlgBox_Options again(&options);
    // This dialog is a new object, so its preview can have these values only by parsing the stored
    // description back, with the colour's bytes returned to their places.
    auto *shown = again.findChild<QLabel *>(panel);
    QCOMPARE(shown->palette().color(QPalette::WindowText), QColor(0xAB, 0xCD, 0xEF));
    QCOMPARE(shown->font().family(), QString("DejaVu Serif"));
  }

  // Cancels in two ways, by the button and by Escape, each time with all the check boxes changed.
  // The folder must stay empty, so merely creating the options and opening the dialog may not
  // write anything either.
  void cancelWritesNothing() {
    __TViewerOptions options;
    {
      TDlgBox_Options dialog(&options);
      // Toggling all of them makes each box differ from its loaded state, so any flag that leaked
      // out on Cancel would show up as a file.
      for (QCheckBox *check : dialog.findChildren<QCheckBox *>()) check->toggle();
      WhenModal([&] {
        dialog.ColorDialog1->setCurrentColor(Qt::red);
        dialog.ColorDialog1->accept();
      });
      dialog.findChild<QPushButton *>("Btn_EditorBkColor")->click();
      dialog.CancelBtn->click();
      QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }
    QVERIFY(ConfigEmpty());
    {
      TDlgBox_Options dialog(&options);
      for (QCheckBox *check : dialog.findChildren<QCheckBox *>()) check->toggle();
      QTest::keyClick(&dialog, Qt::Key_Escape);
    }
    QVERIFY(ConfigEmpty());
  }

  // The questions are compared character by character with the dialog's texts, so a change of
  // wording there has to be made here too. The prefix followed by an index, as in "DocHistory_0",
  // is the name of a stored entry.
  void clearButtonsAskAndClearAtOnce_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("valuePrefix");
    QTest::newRow("reopen entries") << "Btn_ClearReopenFiles"
                                    << "Do you really wish to clear reopen entries?"
                                    << "DocHistory_";
    QTest::newRow("find history") << "Btn_PurgeFindStrings"
                                  << "Do you realy wish to clear find text history?"
                                  << "SearchHistory_";
  }
  // Fills both histories and presses one clear button twice, answering No and then Yes. The list
  // must survive the first answer and be gone after the second, before the dialog itself is
  // closed.
  void clearButtonsAskAndClearAtOnce() {
    QFETCH(QString, button);
    QFETCH(QString, question);
    QFETCH(QString, valuePrefix);
    __TViewerOptions options;
    for (int i = 0; i < __TViewerOptions::HistorySize; ++i) {
      options.SetDocHistory(i, QStringLiteral("/doc%1.olv<::>").arg(i));
      options.SetSearchHistory(i, QStringLiteral("text %1").arg(i));
    }
    // Counts the entries that still hold text. A deleted value and one overwritten with an empty
    // string both count as cleared.
    auto stored = [&] {
      int n = 0;
      for (int i = 0; i < __TViewerOptions::HistorySize; ++i)
        n += !StoredText(valuePrefix + QString::number(i)).isEmpty();
      return n;
    };
    // Must exist before a button is clicked, as it supplies the answers to the message boxes and
    // keeps their texts, icons and buttons for the checks below.
    MyTools::TMsgBoxRecorder boxes;
    TDlgBox_Options dialog(&options);
    boxes.QueueAnswers({MyTools::ButtonNo, MyTools::ButtonYes});
    dialog.findChild<QPushButton *>(button)->click();
    // All HistorySize entries are still there after No, so this line also fixes the size of the
    // history at 16.
    QCOMPARE(stored(), 16);
    dialog.findChild<QPushButton *>(button)->click();
    QCOMPARE(stored(), 0);
    QCOMPARE(boxes.Texts(), QStringList({question, question}));
    QCOMPARE(boxes.Boxes().first().icon, QMessageBox::Question);
    QCOMPARE(boxes.Boxes().first().buttons, QMessageBox::Yes | QMessageBox::No);
    // Cancelling the dialog afterwards does not bring them back; the other list stays.
    dialog.CancelBtn->click();
    QCOMPARE(stored(), 0);
    // Entry 0 of the list that was not cleared stands for that whole list; it was filled above and
    // must still hold its text.
    const QString other = valuePrefix == "DocHistory_" ? "SearchHistory_0" : "DocHistory_0";
    QVERIFY(!StoredText(other).isEmpty());
  }

  void lastPageIsRememberedForTheRun() {
    __TViewerOptions options;
    {
      TDlgBox_Options dialog(&options);
      QCOMPARE(dialog.PageControl1->currentIndex(), 0);
      QCOMPARE(dialog.PageControl1->tabText(2), QString("Text"));
      // The page is changed and the dialog then cancelled, because the page must be remembered
      // whichever way the dialog is closed.
      dialog.PageControl1->setCurrentIndex(2);
      dialog.CancelBtn->click();
    }
    {
      TDlgBox_Options dialog(&options);
      QCOMPARE(dialog.PageControl1->currentIndex(), 2);
    }
    // A new run starts on "General"; nothing of the page is stored.
    TDlgBox_Options::ForgetRememberedPage();
    TDlgBox_Options dialog(&options);
    QCOMPARE(dialog.PageControl1->currentIndex(), 0);
    // Switching pages and cancelling must leave no settings behind, which shows that the page is
    // kept in the process alone.
    QVERIFY(ConfigEmpty());
  }

  // Runs the options dialog from the main window's own menu handler and checks that OK reaches the
  // open panes without a restart.
  void okAppliesFontsAndColoursToTheOutlineAndTheTextPane() {
    QTemporaryDir dir;
    const QString path = dir.filePath("fonts.olv");
    QVERIFY(MakeDocument(path, {"First", "Second"},
                         {{"Second", QLatin1String(TOutline::TextFileName), "Plain note text"}}));
    TMainForm::TSetup setup;
    setup.engineFolder = QStringLiteral(OLV_BIN_DIR);
    setup.listen = false;
    TMainForm form(setup);
    form.show();
    QVERIFY(form.OpenDocument(path));
    // The item with the text note is selected so that the text pane has content to show again in
    // the new font.
    form.MyTreeView1->setCurrentItem(form.Outline()->FindNodeByPath("\\Organizer\\data\\Second\\"));
    TRxRichEdit *edit = form.Frame_RTFViewer->RxRichEdit1;
    // Fixes the starting point: without it, the check for the new family at the end could pass on
    // a font that was there from the beginning.
    QCOMPARE(edit->document()->defaultFont().family(), QString("Verdana"));

    // Menu_OptionsClick() returns only when the options dialog has closed, so the whole session is
    // queued beforehand. Inside it, setFont and setColour queue a further answer for the font or
    // colour dialog that opens on top.
    WhenModal([] {
      auto *dialog = qobject_cast<TDlgBox_Options *>(QApplication::activeModalWidget());
      QVERIFY(dialog);
      auto setFont = [dialog](const char *button, const QFont &font) {
        WhenModal([dialog, font] {
          dialog->FontDialog1->setCurrentFont(font);
          dialog->FontDialog1->accept();
        });
        dialog->findChild<QPushButton *>(button)->click();
      };
      auto setColour = [dialog](const char *button, const QColor &colour) {
        WhenModal([dialog, colour] {
          dialog->ColorDialog1->setCurrentColor(colour);
          dialog->ColorDialog1->accept();
        });
        dialog->findChild<QPushButton *>(button)->click();
      };
      QFont outlineFont(QStringLiteral("DejaVu Sans Mono"));
      outlineFont.setPointSize(13);
      QFont textFont(QStringLiteral("DejaVu Serif"));
      textFont.setPointSize(15);
      setFont("Btn_OutlineFont", outlineFont);
      setColour("Btn_OutlineFontColor", QColor(0x80, 0x00, 0x40));
      setColour("Btn_OutlineBkColor", QColor(0xFF, 0xEE, 0xDD));
      setFont("Btn_DefTextFont", textFont);
      setColour("Btn_DefTextFontColor", QColor(0xC0, 0x60, 0x00));
      setColour("Btn_EditorBkColor", QColor(0x11, 0x22, 0x33));
      // Word wrap is on by default, so the pane has to switch to NoWrap for the check below to
      // pass.
      dialog->findChild<QCheckBox *>("CheckBox_EditorWordWrap")->setChecked(false);
      dialog->OKBtn->click();
    });
    form.Menu_OptionsClick();

    QCOMPARE(form.MyTreeView1->font().family(), QString("DejaVu Sans Mono"));
    QCOMPARE(form.MyTreeView1->font().pointSize(), 13);
    // The panes paint their background from the Base role and their text from Text, unlike the
    // preview labels, which use Window and WindowText.
    QCOMPARE(form.MyTreeView1->palette().color(QPalette::Base), QColor(0xFF, 0xEE, 0xDD));
    QCOMPARE(form.MyTreeView1->palette().color(QPalette::Text), QColor(0x80, 0x00, 0x40));
    QCOMPARE(edit->palette().color(QPalette::Base), QColor(0x11, 0x22, 0x33));
    QCOMPARE(edit->lineWrapMode(), QTextEdit::NoWrap);
    // The selected item is shown afresh, in the new default font.
    QCOMPARE(TOutline::ItemPath(form.MyTreeView1->currentItem()),
             QString("\\Organizer\\data\\Second\\"));
    QCOMPARE(edit->document()->defaultFont().family(), QString("DejaVu Serif"));
    QCOMPARE(edit->document()->defaultFont().pointSize(), 15);
    QCOMPARE(edit->palette().color(QPalette::Text), QColor(0xC0, 0x60, 0x00));
    // Showing the item again must keep its text. It is trimmed because only the words matter here,
    // not any line end after them.
    QCOMPARE(edit->Text().trimmed(), QString("Plain note text"));
  }

  // Switches the lines on and then off in the same window, measuring the drawn pixels each time,
  // so the option must take effect on the living tree in both directions.
  void hierarchyLinesFollowTheOption() {
    QTemporaryDir dir;
    const QString path = dir.filePath("lines.olv");
    QVERIFY(MakeDocument(path, {"Alpha", "Alpha\\Child", "Alpha\\Child\\Leaf", "Beta"}));
    TMainForm::TSetup setup;
    setup.engineFolder = QStringLiteral(OLV_BIN_DIR);
    setup.listen = false;
    TMainForm form(setup);
    form.resize(700, 500);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(form.OpenDocument(path));
    // LeafBranchPixels() needs visible rows, and "Leaf" lies two levels below "Alpha".
    form.MyTreeView1->expandAll();
    // "Alpha" has children, so the selection's highlight falls on a row that is not measured.
    form.MyTreeView1->setCurrentItem(form.Outline()->FindNodeByPath("\\Organizer\\data\\Alpha\\"));
    const QList<int> none{0, 0};  // "Leaf" and "Beta"
    // The option is off for a new user, so the branch area must be blank before anything is
    // changed.
    QCOMPARE(LeafBranchPixels(form.MyTreeView1), none);
    for (bool lines : {true, false}) {
      WhenModal([lines] {
        auto *dialog = qobject_cast<TDlgBox_Options *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        dialog->findChild<QCheckBox *>("CheckBox_OutlineLines")->setChecked(lines);
        dialog->OKBtn->click();
      });
      form.Menu_OptionsClick();
      QCOMPARE(StoredFlag("TreeLinesVisible"), int(lines));
      const QList<int> pixels = LeafBranchPixels(form.MyTreeView1);
      QCOMPARE(pixels.size(), 2);
      if (lines) {
        // How many pixels a line takes depends on the style and the row height, so the test asks
        // only that something is drawn beside each leaf.
        for (int count : pixels) QVERIFY(count > 0);
      } else {
        QCOMPARE(pixels, none);
      }
    }
  }

  // Confirms the font dialog but cancels the options dialog around it, so the choice reaches the
  // preview and must stop there.
  void cancelInTheMainWindowChangesNoPane() {
    TMainForm::TSetup setup;
    setup.engineFolder = QStringLiteral(OLV_BIN_DIR);
    setup.listen = false;
    TMainForm form(setup);
    const QFont before = form.MyTreeView1->font();
    WhenModal([] {
      auto *dialog = qobject_cast<TDlgBox_Options *>(QApplication::activeModalWidget());
      QVERIFY(dialog);
      QFont font(QStringLiteral("DejaVu Serif"));
      font.setPointSize(20);
      WhenModal([dialog, font] {
        dialog->FontDialog1->setCurrentFont(font);
        dialog->FontDialog1->accept();
      });
      dialog->findChild<QPushButton *>("Btn_OutlineFont")->click();
      dialog->CancelBtn->click();
    });
    form.Menu_OptionsClick();
    QCOMPARE(form.MyTreeView1->font(), before);
    // An empty text means that no font description was stored, so the next start would not pick up
    // the cancelled font either.
    QCOMPARE(StoredText("OutlineFont"), QString());
  }
};

// Supplies main() with a QApplication, which widgets need. The .moc file is included after it
// because the Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_MAIN(TDlgBox_OptionsTest)
#include "TDlgBox_Options_qtest.moc"
