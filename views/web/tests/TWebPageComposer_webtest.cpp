#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLocale>
#include <QTemporaryDir>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>
#include <memory>

#include "HintLine.h"
#include "IOutlineHost.h"
#include "IWebBrowserControl.h"
#include "IWebPageHost.h"
#include "MsgBox.h"
#include "TFrame_WebBrowser.h"
#include "TMyTreeView.h"
#include "TOutline.h"
#include "TRegEx.h"
#include "TTempFile.h"
#include "TempFiles.h"
#include "TTestDocument.h"
#include "TVSK_DllWrapper.h"
#include "TWebEngineModule.h"
#include "TWebPageComposer.h"
#include "__TViewerOptions.h"

namespace {

// The window side of composition: a real browser pane, and a record of the view switches.
class TPaneHost : public IWebPageHost {
 public:
  std::unique_ptr<TFrame_WebBrowser> Pane;
  __TViewerOptions *Options = nullptr;
  QStringList Calls;
  TFrame_WebBrowser *BrowserPane() override {
    if (!Pane) {
      Pane = std::make_unique<TFrame_WebBrowser>(Options);
      Pane->resize(640, 480);
    }
    return Pane.get();
  }
  void SetTextPaneVisible(bool visible) override { Calls << QString("text %1").arg(visible); }
  void SetBrowserPaneVisible(bool visible) override {
    Calls << QString("browser %1").arg(visible);
    if (Pane) Pane->SetPaneVisible(visible);
  }
};

QByteArray Picture(const char *format) {
  QImage image(8, 6, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

QByteArray ReadFile(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class TWebPageComposerTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> Dir;
  std::unique_ptr<TVSK_DllWrapper> Dll;
  std::unique_ptr<__TViewerOptions> Options;
  std::unique_ptr<TMyTreeView> Tree;
  std::unique_ptr<IOutlineHost> OutlineHost;
  std::unique_ptr<TOutline> Outline;
  std::unique_ptr<TPaneHost> Host;
  std::unique_ptr<TWebPageComposer> Composer;

  // Where pages and the files they name are copied.
  QString Temp() const { return MyTools::InstanceTempFolder(); }
  QString DocumentPath() const { return Dir->filePath("web.olv"); }
  QString Outside() const { return Dir->filePath("outside/linked page.html"); }

  bool SetFileDetails(TTestDocument &doc, const QString &item, const QString &name,
                      const QString &hint, const QDate &modified) {
    const QByteArray path = TTestDocument::ItemPath(item) + name.toUtf8();
    const vsk_handle file = Dll->vsk_get_file(doc.Handle(), path.constData(), 0);
    if (file == 0) return false;
    if (!hint.isEmpty() && !Dll->vsk_entry_sethint(file, hint.toUtf8().constData())) return false;
    vsk_time time{};
    time.year = uint16_t(modified.year());
    time.month = uint16_t(modified.month());
    time.day = uint16_t(modified.day());
    time.hour = 12;
    return Dll->vsk_entry_settime(file, VSK_TIME_MODIFIED, &time) != 0;
  }

  bool MakeDocument() {
    TTestDocument doc(*Dll, DocumentPath());
    bool ok = doc.IsOpen();
    // Enumeration order is the order of the calls.
    ok = ok && doc.AddFile("Choice", "b.htm", "<html><body>b</body></html>");
    ok = ok && doc.AddFile("Choice", "a.html", "<html><body>a</body></html>");
    ok = ok && doc.AddFile("Choice", "c.txt", "c");
    ok = ok && doc.AddFile("NoHtml", "b.htm", "<html><body>b</body></html>");
    ok = ok && doc.AddFile("NoHtml", "c.txt", "c");
    ok = ok && doc.AddFile("NoWebFile", "data.bin", "x");
    ok = ok && doc.AddFile("Page", "index.html",
                           "<html><head><link rel=stylesheet href=\"style.css\"></head>"
                           "<body background='back.png'><img src=\"pic.gif\"><img src='pic.gif'>"
                           "<IMG SRC=pic.gif ><a href=\"javascript:alert(1)\">x</a>"
                           "<img src=\"../up.gif\"><img src=\"/abs.gif\"><img src=\"sub/in.gif\">"
                           "<a href=\"missing.html\">m</a></body></html>");
    ok = ok && doc.AddFile("Page", "style.css", "body { color: #123456 }");
    ok = ok && doc.AddFile("Page", "pic.gif", Picture("PNG"));
    ok = ok && doc.AddFile("Page", "back.png", Picture("PNG"));
    ok = ok && doc.AddFile("Page", "up.gif", "must stay inside");
    ok = ok && doc.AddItem("Other", "Other page");
    ok = ok && doc.AddFile("Other", "other.html", "<html><body>other</body></html>");
    ok = ok && doc.AddItem("Album", "Holiday");
    ok = ok && doc.AddFile("Album", "x.JPG", Picture("JPG"));
    ok = ok && SetFileDetails(doc, "Album", "x.JPG", "Sunset", QDate(2002, 5, 4));
    ok = ok && doc.AddFile("Untitled", "x.JPG", Picture("JPG"));
    ok = ok && SetFileDetails(doc, "Untitled", "x.JPG", QString(), QDate(2002, 5, 4));
    ok = ok && doc.AddFile("Text", "a.txt", "a<b\r\nc & d");
    ok = ok && doc.AddFile("Linked", "page.html",
                           "URL=file://" + Outside().toUtf8() + "\r\nFileInfo=20,1,2,3,4,5,6,0,c\r\n",
                           1);
    return ok && doc.Finish();
  }

  QWebEngineView *View() const {
    return qobject_cast<QWebEngineView *>(Host->Pane->CppWebBrowser1->Widget());
  }

  // Waits for the pane's page (not the blank page before it) to finish loading; true when it
  // loaded.
  bool WaitLoaded() {
    int state = 0;
    const auto connection = connect(
        View()->page(), &QWebEnginePage::loadingChanged, this,
        [&state](const QWebEngineLoadingInfo &info) {
          if (info.url().scheme() == "about") return;
          if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus) state = 1;
          if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus ||
              info.status() == QWebEngineLoadingInfo::LoadStoppedStatus)
            state = 2;
        });
    (void)QTest::qWaitFor([&state] { return state != 0; }, 60000);
    disconnect(connection);
    return state == 1;
  }

  QString PageText() {
    QString text;
    bool done = false;
    View()->page()->toPlainText([&](const QString &result) {
      text = result;
      done = true;
    });
    [&] { QTRY_VERIFY_WITH_TIMEOUT(done, 30000); }();
    return text;
  }

  QVariant Evaluate(const QString &script) {
    QVariant value;
    bool done = false;
    View()->page()->runJavaScript(script, [&](const QVariant &result) {
      value = result;
      done = true;
    });
    [&] { QTRY_VERIFY_WITH_TIMEOUT(done, 30000); }();
    return value;
  }

  QString Shown() const { return QUrl(Host->Pane->LocationURL()).toLocalFile(); }

  // Every file in the private temporary folder and the folders below it, by name.
  QStringList TempEntries() const { return FilesBelow(MyTools::TempFolder()); }

 private slots:
  void initTestCase() {
    Dir = std::make_unique<QTemporaryDir>();
    QVERIFY(Dir->isValid());
    qputenv("TMPDIR", Dir->path().toUtf8());
    QVERIFY(Temp().startsWith(Dir->path()));
    TWebEngineModule::SetFolder(OLV_BIN_DIR);
    Dll = std::make_unique<TVSK_DllWrapper>(OLV_ENGINE_PATH);
    QVERIFY(QDir().mkpath(Dir->filePath("outside")));
    QFile outside(Outside());
    QVERIFY(outside.open(QIODevice::WriteOnly));
    outside.write("<html><body>outside page</body></html>");
    outside.close();
    QVERIFY(MakeDocument());

    Options = std::make_unique<__TViewerOptions>();
    Tree = std::make_unique<TMyTreeView>();
    OutlineHost = std::make_unique<IOutlineHost>();
    Outline = std::make_unique<TOutline>(Tree.get(), Options.get(), OutlineHost.get());
    Outline->SetEngine(Dll.get());
    QVERIFY(Outline->OpenDocument(DocumentPath()));
    Host = std::make_unique<TPaneHost>();
    Host->Options = Options.get();
    Composer = std::make_unique<TWebPageComposer>(Outline.get(), Options.get(), Host.get());
  }

  void cleanupTestCase() {
    Host.reset();
    Outline->CloseDocument();
  }

  void init() {
    TRegEx_HKCU(__TViewerOptions::ViewerKey(), true).WriteBool("TextWebTemplate", true);
    Host->Calls.clear();
  }

  void pageFileByExtensionOrder_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("shown");  // the file name the pane shows, empty for no page
    QTest::newRow(".html before .htm before .txt") << "Choice" << "a.html";
    QTest::newRow(".htm before .txt") << "NoHtml" << "b.htm";
    QTest::newRow("picture: its album page") << "Album" << "albumpage.html";
    QTest::newRow("no web file") << "NoWebFile" << "";
    QTest::newRow("no such item") << "Gone" << "";
  }
  void pageFileByExtensionOrder() {
    QFETCH(QString, item);
    QFETCH(QString, shown);
    const bool composed = Composer->ComposeWebPage(TTestDocument::ItemPath(item));
    QCOMPARE(composed, !shown.isEmpty());
    if (!composed) {
      QCOMPARE(Host->Calls, QStringList());
      return;
    }
    QCOMPARE(Host->Calls, QStringList({"browser 1", "text 0"}));
    QVERIFY(WaitLoaded());
    QCOMPARE(QFileInfo(Shown()).fileName(), shown);
    QCOMPARE(QFileInfo(Shown()).absolutePath() + "/", Temp());
    // Composed pages browse as the options say: offline and silent by default.
    QVERIFY(Host->Pane->Offline());
    QVERIFY(Host->Pane->Silent());
  }

  void referencedFilesAreCopiedBesideThePage() {
    QVERIFY(Composer->ComposeWebPage(TTestDocument::ItemPath("Page")));
    QVERIFY(WaitLoaded());
    QCOMPARE(QFileInfo(Shown()).fileName(), QString("index.html"));
    QStringList entries = TempEntries();
    entries.sort();
    QCOMPARE(entries, QStringList({"back.png", "index.html", "pic.gif", "style.css"}));
    // The page, its three copies and nothing more belong to the document.
    QCOMPARE(Outline->DocTempFileCount(), 4);
    QVERIFY(!QFile::exists(Dir->filePath("up.gif")));
    // Styles and pictures reached the page.
    QCOMPARE(Evaluate("getComputedStyle(document.body).color").toString(),
             QString("rgb(18, 52, 86)"));
    QVERIFY(Evaluate("document.images[0].naturalWidth").toInt() == 8);
  }

  void secondPageDeletesTheFirstPagesCopies() {
    QVERIFY(Composer->ComposeWebPage(TTestDocument::ItemPath("Page")));
    QVERIFY(WaitLoaded());
    QVERIFY(QFile::exists(Temp() + "pic.gif"));
    QVERIFY(Composer->ComposeWebPage(TTestDocument::ItemPath("Other")));
    QVERIFY(WaitLoaded());
    QCOMPARE(TempEntries(), QStringList({"other.html"}));
    QCOMPARE(PageText().trimmed(), QString("other"));
  }

  void albumPage_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("hint");
    const QString date = QLocale().toString(QDate(2002, 5, 4), QLocale::ShortFormat);
    QTest::newRow("titled item, picture with comment")
        << "Album" << "Holiday" << "Sunset  [" + date + "]";
    QTest::newRow("untitled item, picture without comment")
        << "Untitled" << "x.JPG" << "[" + date + "]";
  }
  void albumPage() {
    QFETCH(QString, item);
    QFETCH(QString, title);
    QFETCH(QString, hint);
    QVERIFY(Composer->ComposeWebPage(TTestDocument::ItemPath(item)));
    QVERIFY(WaitLoaded());
    QCOMPARE(Shown(), Temp() + "albumpage.html");
    QStringList lines;
    for (const QString &line : PageText().split('\n'))
      if (!line.trimmed().isEmpty()) lines << line;
    QVERIFY2(lines.size() >= 3, qPrintable(lines.join('|')));
    QCOMPARE(lines.at(0).trimmed(), title);
    // The page shows the hint's two blanks as one; its text holds both.
    QCOMPARE(lines.at(1).trimmed(), QString(hint).replace("  ", " "));
    QVERIFY(ReadFile(Shown()).contains(hint.toUtf8()));
    QCOMPARE(lines.at(2).trimmed(), QString("[x.JPG]"));
    QCOMPARE(Evaluate("document.images[0].naturalWidth").toInt(), 8);
    QCOMPARE(Evaluate("document.images[0].alt").toString(), QString("x.JPG"));
  }

  void plainTextPage() {
    QVERIFY(Composer->ComposeWebPage(TTestDocument::ItemPath("Text")));
    QVERIFY(WaitLoaded());
    QVERIFY(QFileInfo(Shown()).fileName().startsWith("~zq"));
    QVERIFY(Shown().endsWith(".TMP.html"));
    QVERIFY(ReadFile(Shown()).contains("a&lt;b<BR>\nc &amp; d"));
    QCOMPARE(PageText().trimmed(), QString("a<b\nc & d"));
  }

  void plainTextUnwrappedWithoutTheTemplate() {
    TRegEx_HKCU(__TViewerOptions::ViewerKey(), true).WriteBool("TextWebTemplate", false);
    QVERIFY(Composer->ComposeWebPage(TTestDocument::ItemPath("Text")));
    QVERIFY(WaitLoaded());
    QCOMPARE(Shown(), Temp() + "a.txt");
    QCOMPARE(PageText().remove('\r').trimmed(), QString("a<b\nc & d"));
  }

  void linkedPageShownWhereItLies() {
    QVERIFY(Composer->ComposeWebPage(TTestDocument::ItemPath("Linked")));
    QVERIFY(WaitLoaded());
    QCOMPARE(Shown(), Outside());
    QCOMPARE(PageText().trimmed(), QString("outside page"));
    QCOMPARE(TempEntries(), QStringList());
  }

  void missingFilePage_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("named");
    const QString missing = QDir::tempPath() + "/no such folder/x.htm";
    QTest::newRow("file address") << "file://" + missing << missing;
    QTest::newRow("path") << missing << missing;
    QTest::newRow("drive letter path") << "file://C:\\missing\\x.htm" << "C:\\missing\\x.htm";
    QTest::newRow("markup in the name") << "/gone/<b>x&y.htm" << "/gone/<b>x&y.htm";
  }
  void missingFilePage() {
    QFETCH(QString, address);
    QFETCH(QString, named);
    Outline->ClearDocTempFiles();
    QVERIFY(Composer->OpenInBrowser(address, true, false));
    QVERIFY(WaitLoaded());
    QVERIFY(QFileInfo(Shown()).fileName().startsWith("~zq"));
    QCOMPARE(PageText().simplified(),
             "Could not find the following file/folder: " + named +
                 " Please click 'Text' tool button to return ...");
    QVERIFY(Shown().endsWith(".TMP.html"));
    // The reserved unique name and the page beside it.
    QCOMPARE(Outline->DocTempFileCount(), 2);
    QCOMPARE(Host->Calls, QStringList({"browser 1", "text 0"}));
    // OpenInBrowser browses with what it is given.
    QVERIFY(Host->Pane->Offline());
    QVERIFY(!Host->Pane->Silent());
  }

  void closingTheDocumentLeavesNoFiles() {
    QVERIFY(Composer->ComposeWebPage(TTestDocument::ItemPath("Page")));
    QVERIFY(WaitLoaded());
    QVERIFY(Composer->OpenInBrowser("/gone/x.htm", true, true));
    QVERIFY(WaitLoaded());
    QVERIFY(!TempEntries().isEmpty());
    Host->SetBrowserPaneVisible(false);
    QTRY_COMPARE(Host->Pane->LocationURL(), QString("about:blank"));
    Outline->CloseDocument();
    QCOMPARE(TempEntries(), QStringList());
    QVERIFY(Outline->OpenDocument(DocumentPath()));
  }

  void paneOptions() {
    TFrame_WebBrowser *pane = Host->BrowserPane();
    QVERIFY(pane->Navigate("about:blank", true, false));
    QVERIFY(pane->Offline());
    QVERIFY(!pane->Silent());
    QVERIFY(pane->CppWebBrowser1->Offline());
    Options->SetBrowseOffline(false);
    pane->ApplyBrowserOptions();
    QVERIFY(!pane->Offline());
    QVERIFY(!pane->Silent());
    QVERIFY(!pane->CppWebBrowser1->Offline());
    Options->SetBrowseOffline(true);
    // A javascript: address is never loaded.
    QVERIFY(!pane->Navigate("javascript:alert(1)", false, false));
  }

  void hiddenPaneForwardsNoStatusText() {
    TRecordingStatus status;
    MyTools::SetStatusSink(&status);
    TFrame_WebBrowser *pane = Host->BrowserPane();
    pane->SetPaneVisible(true);
    emit View()->page()->linkHovered("file:///somewhere/a.html");
    pane->SetPaneVisible(false);
    emit View()->page()->linkHovered("file:///somewhere/b.html");
    MyTools::SetStatusSink(nullptr);
    QCOMPARE(status.Hints, QStringList({"file:///somewhere/a.html"}));
    QTRY_COMPARE(pane->LocationURL(), QString("about:blank"));
  }

  void scanAttributeValues_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QStringList>("values");
    const QByteArray tail = "          ";
    QTest::newRow("double, single, no quotes: once")
        << "<img src=\"pic.gif\"><img src='pic.gif'><IMG SRC=pic.gif >" + tail << QByteArray("src")
        << QStringList{"pic.gif"};
    QTest::newRow("javascript: skipped")
        << "<a href=\"JavaScript:go()\">x</a><a href=\"b.html\">" + tail << QByteArray("href")
        << QStringList{"b.html"};
    QTest::newRow("inside a script string")
        << "document.write(\"<img src=\\\"a.gif\\\">\");" + tail << QByteArray("src")
        << QStringList{"a.gif"};
    QTest::newRow("blanks around =") << "<td background \r\n=\t 'b.png'>" + tail
                                     << QByteArray("background") << QStringList{"b.png"};
    QTest::newRow("background with nothing usable") << "<td background=''>" + tail
                                                    << QByteArray("background") << QStringList{};
    QTest::newRow("name without =") << "<p>the src is here, src=\"x.gif\"" + tail
                                    << QByteArray("src") << QStringList{"x.gif"};
    QTest::newRow("259 characters") << "<img src=\"" + QByteArray(259, 'a') + "\">" + tail
                                    << QByteArray("src") << QStringList{QString(259, 'a')};
    QTest::newRow("260 characters") << "<img src=\"" + QByteArray(260, 'a') + "\">" + tail
                                    << QByteArray("src") << QStringList{};
    QTest::newRow("seven characters after the name") << QByteArray("<img src=a.gif>")
                                                     << QByteArray("src") << QStringList{"a.gif"};
    QTest::newRow("fewer than seven after the name") << QByteArray("<img src=a>")
                                                     << QByteArray("src") << QStringList{};
    QTest::newRow("empty text") << QByteArray() << QByteArray("src") << QStringList{};
  }
  void scanAttributeValues() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, name);
    QFETCH(QStringList, values);
    QStringList list;
    QCOMPARE(TWebPageComposer::ScanAttributeValues(text, name, list), int(values.size()));
    QCOMPARE(list, values);
  }

  void collectPageReferences() {
    const QString page = Dir->filePath("refs.html");
    QFile file(page);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<body background=\"back.png\"><img src=\"pic.gif\"><a href=\"PIC.GIF\">"
               "<a href=\"../up.html\"><img src=\"javascript:void(0)\">          ");
    file.close();
    QStringList list{"known.css"};
    QCOMPARE(TWebPageComposer::CollectPageReferences(page, list), 4);
    QCOMPARE(list, QStringList({"known.css", "back.png", "pic.gif", "../up.html"}));
    QCOMPARE(TWebPageComposer::CollectPageReferences(Dir->filePath("none.html"), list), 4);
  }

 public:
  // Records the hint line.
  class TRecordingStatus : public IStatusSink {
   public:
    QStringList Hints;
    void SetHintLine(const QString &text, bool busy) override { Hints << text; }
  };
};

int main(int argc, char **argv) {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication application(argc, argv);
  TWebPageComposerTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "TWebPageComposer_webtest.moc"
