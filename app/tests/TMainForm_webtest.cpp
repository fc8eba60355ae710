/*
 * Drives the real main form through its text and browser panes, using one small document made once
 * in a private temporary folder. Each slot builds its own form, selects an item by its outline
 * path, then lets the event loop run until a load or a script reports back, and only then checks
 * panes, addresses and temporary files. The slots share the process, so their order counts: the
 * check that the web engine is absent has to come before anything loads it.
 */
#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

#include "IWebBrowserControl.h"
#include "MsgBox.h"
#include "RxFindDialog.h"
#include "RxRichEdit.h"
#include "TFrame_RTFViewer.h"
#include "TFrame_WebBrowser.h"
#include "TMainForm.h"
#include "TMyTreeView.h"
#include "TOutline.h"
#include "TTempFile.h"
#include "TempFiles.h"
#include "TTestDocument.h"
#include "TViewerApplication.h"
#include "TWebEngineModule.h"
#include "__TViewerOptions.h"

namespace {

// The caller owns the form, so it is destroyed when the test slot returns, also when a failed
// check makes it return early.
std::unique_ptr<TMainForm> NewForm() {
  TMainForm::TSetup setup;
  setup.engineFolder = QStringLiteral(OLV_BIN_DIR);
  setup.listen = false;
  return std::make_unique<TMainForm>(setup);
}

// The item name is the last part of the path: "Web" gives \Organizer\data\Web\. Making the node
// current is what sets off the form's display of it.
void Select(TMainForm &form, const QString &item) {
  const QString path = QStringLiteral("\\Organizer\\data\\") + item + QLatin1Char('\\');
  QTreeWidgetItem *node = form.Outline()->FindNodeByPath(path);
  QVERIFY(node);
  form.MyTreeView1->setCurrentItem(node);
}

// Whether the web engine's libraries are mapped into this process.
bool WebEngineMapped() {
  // A map that can't be opened counts as "not mapped".
  QFile maps("/proc/self/maps");
  return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
}

// The pointer is borrowed from the form. Frame_WebBrowser is null until a browser is first needed,
// so call this only after a selection or command has brought one up.
IWebBrowserControl *Control(TMainForm &form) { return form.Frame_WebBrowser->CppWebBrowser1; }

// Waits until the browser finished loading a page other than the blank one.
bool WaitLoaded(TMainForm &form) {
  // 0 means still waiting, 1 loaded, 2 failed; a timeout leaves 0, which the caller sees as false
  // just like a failure.
  int state = 0;
  Control(form)->SetLoadFinishedHandler([&state](const QUrl &url, bool ok) {
    if (url.scheme() != "about") state = ok ? 1 : 2;
  });
  (void)QTest::qWaitFor([&state] { return state != 0; }, 60000);
  // The handler refers to the local state, so it has to be removed before this function returns,
  // or a later load would write to a dead variable.
  Control(form)->SetLoadFinishedHandler({});
  return state == 1;
}

// Turns the asynchronous script call into a blocking one. The separate flag is needed because a
// script may rightly yield an invalid value. After a timeout the result is an invalid QVariant,
// which reads as 0 or an empty string.
QVariant Evaluate(TMainForm &form, const QString &script) {
  QVariant value;
  bool done = false;
  Control(form)->RunJavaScript(script, [&](const QVariant &result) {
    value = result;
    done = true;
  });
  (void)QTest::qWaitFor([&done] { return done; }, 30000);
  return value;
}

// Every file in the private temporary folder and the folders below it, by name.
QStringList TempEntries() {
  return FilesBelow(MyTools::TempFolder());
}

}  // namespace

class TMainFormWebTest : public QObject {
  Q_OBJECT

  QTemporaryDir FDir;
  QString FDocument;

 private slots:
  void initTestCase() {
    // Has to come before the temporary folder is asked for; the next line checks that it took
    // effect.
    qputenv("TMPDIR", FDir.path().toUtf8());
    QVERIFY(MyTools::TempFolder().startsWith(FDir.path()));
    TWebEngineModule::SetFolder(OLV_BIN_DIR);
    FDocument = FDir.filePath("web.olv");
    // "Plain" has only a note and "Web" only a page, so selecting one or the other decides which
    // pane is wanted.
    QVERIFY(MakeDocument(
        FDocument, {"Plain", "Web"},
        {{"Plain", TOutline::TextFileName, "Plain note text"},
         {"Web", "page.html", "<html><body><a href='other.html'>link</a></body></html>"}}));
  }

  // Runs before each slot, so settings stored by one don't reach the next. XDG_CONFIG_HOME must
  // name a disposable folder, as everything in it is deleted.
  void init() { QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).removeRecursively(); }

  // First: once loaded, the web engine stays for the rest of the process.
  void textOnlyPathLoadsNoWebEngine() {
    auto form = NewForm();
    form->show();
    QVERIFY(form->OpenDocument(FDocument));
    Select(*form, "Plain");
    form->Menu_RTFViewerClick();
    form->Menu_CloseClick();
    // Three separate signs: no frame was built, the module wasn't loaded, and the library didn't
    // get into the process by some other way, such as a link dependency.
    QVERIFY(!form->Frame_WebBrowser);
    QVERIFY(!TWebEngineModule::Loaded());
    QVERIFY(!WebEngineMapped());

    QVERIFY(form->OpenDocument(FDocument));
    Select(*form, "Web");
    QVERIFY(form->Frame_WebBrowser);
    QVERIFY(WebEngineMapped());
    QVERIFY(WaitLoaded(*form));
    QVERIFY(form->BrowserPaneVisible());
    QVERIFY(form->Frame_WebBrowser->isVisible());
    QVERIFY(!form->TextPaneVisible());
    QVERIFY(!form->Frame_RTFViewer->isVisible());
    // Called by hand so that the button states below don't depend on when the event loop goes
    // idle.
    form->AppIdle();
    QVERIFY(form->Action("Btn_WebBrowser")->isChecked());
    QVERIFY(!form->Action("Btn_RTFViewer")->isChecked());
  }

  void viewSwitching() {
    auto form = NewForm();
    form->show();
    QVERIFY(form->OpenDocument(FDocument));
    Select(*form, "Plain");
    QVERIFY(form->TextPaneVisible());
    // F10 shows the browser with the selected item's page (none for an item with a note).
    QVERIFY(form->FormShortCut(Qt::Key_F10, Qt::NoModifier));
    QVERIFY(form->BrowserPaneVisible());
    QVERIFY(!form->TextPaneVisible());
    QVERIFY(form->Action("Menu_WebBrowser")->isChecked());
    QVERIFY(form->Action("Menu_WebBrowser")->isEnabled());
    // F9 goes back; the hidden browser shows nothing of the document.
    Select(*form, "Web");
    QVERIFY(WaitLoaded(*form));
    QVERIFY(form->FormShortCut(Qt::Key_F9, Qt::NoModifier));
    QVERIFY(form->TextPaneVisible());
    QVERIFY(!form->BrowserPaneVisible());
    QVERIFY(!form->Frame_WebBrowser->isVisible());
    // The pane is hidden at once, but going to the blank page takes a turn of the event loop, so
    // the address is polled.
    QTRY_COMPARE(form->Frame_WebBrowser->LocationURL(), QString("about:blank"));
    // The "Browse" button composes the page again.
    form->Action("Btn_WebBrowser")->trigger();
    QVERIFY(WaitLoaded(*form));
    QVERIFY(form->Frame_WebBrowser->LocationURL().endsWith("/page.html"));
    QVERIFY(form->BrowserPaneVisible());
  }

  void closingTheDocumentBlanksTheBrowserAndWritesNoFiles() {
    auto form = NewForm();
    form->show();
    QVERIFY(form->OpenDocument(FDocument));
    Select(*form, "Web");
    QVERIFY(WaitLoaded(*form));
    // The page is served from memory: nothing of it is on disk.
    QCOMPARE(TempEntries(), QStringList());
    // A mark in the shown page's script state, gone with the page.
    QCOMPARE(Evaluate(*form, "window.mark = 'kept'").toString(), QString("kept"));
    form->Menu_CloseClick();
    QTRY_COMPARE(form->Frame_WebBrowser->LocationURL(), QString("about:blank"));
    QVERIFY(form->TextPaneVisible());
    // For a missing variable typeof gives the text "undefined", which can be told from the empty
    // string of an evaluation that never finished.
    QCOMPARE(Evaluate(*form, "typeof window.mark").toString(), QString("undefined"));
    QCOMPARE(TempEntries(), QStringList());
  }

  void inPlaceLinkOpensInTheBrowser() {
    // Set before the form is built, so it is in force when the link is clicked. The menu is then
    // closed and its command called directly in place of a user's choice.
    __TViewerOptions().SetURLActionMenu(true);
    auto form = NewForm();
    form->show();
    QVERIFY(form->OpenDocument(FDocument));
    Select(*form, "Plain");
    form->Frame_RTFViewer->RxRichEdit1URLClick("file:///gone/a%20b.htm");
    form->Frame_RTFViewer->PopMenu_URL->close();
    form->Frame_RTFViewer->Menu_OpenInplaceClick();
    QVERIFY(WaitLoaded(*form));
    QVERIFY(form->BrowserPaneVisible());
    QVERIFY(!form->Frame_WebBrowser->Offline());
    QVERIFY(!form->Frame_WebBrowser->Silent());
    // The page writes the name's blanks as non-breaking spaces.
    QVERIFY(Evaluate(*form, "document.body.innerText").toString().replace(QChar(0xa0), ' ')
                .contains("/gone/a b.htm"));
  }

  void guideWebPageShowsItsPictureAndStyles() {
    auto form = NewForm();
    form->show();
    QVERIFY(form->OpenDocument(QStringLiteral(OLV_BIN_DIR "/guide.olv")));
    Select(*form, "webpage");
    QVERIFY(WaitLoaded(*form));
    QVERIFY(form->Frame_WebBrowser->LocationURL().endsWith("/index.html"));
    QCOMPARE(TempEntries(), QStringList());
    // A picture that failed to load has a natural width of 0, so a positive one proves that its
    // bytes arrived.
    QVERIFY(Evaluate(*form, "document.images[0].naturalWidth").toInt() > 0);
    QVERIFY(Evaluate(*form, "document.styleSheets.length").toInt() == 1);
    Select(*form, "album");
    QVERIFY(WaitLoaded(*form));
    QVERIFY(form->Frame_WebBrowser->LocationURL().endsWith("/albumpage.html"));
    QVERIFY(Evaluate(*form, "document.images[0].alt").toString().endsWith(".jpg"));
    QVERIFY(Evaluate(*form, "document.images[0].naturalWidth").toInt() > 0);
  }
};

// Written out instead of using QTEST_MAIN because the form needs a TViewerApplication. It is
// declared before the test object and so outlives it.
int main(int argc, char **argv) {
  TViewerApplication application(argc, argv);
  TMainFormWebTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "TMainForm_webtest.moc"
