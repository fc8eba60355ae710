/*
 * Checks the composing and showing of a document's web pages end to end, with a real engine,
 * outline and browser pane. One fixture document is built and opened before the first test; the
 * slots then compose one of its items, wait for the load, and ask the loaded page itself, by
 * script or as plain text, what it got. The slots share the host, the pane and the stored viewer
 * settings, so a slot that changes one of these has to put it back or rely on the reset before the
 * next test. The last slots check reference scanning and resolving without loading a page.
 */
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLocale>
#include <QTemporaryDir>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <sys/resource.h>
#include <QtTest>
#include <memory>

#include "HintLine.h"
#include "IOutlineHost.h"
#include "IWebBrowserControl.h"
#include "IWebPageHost.h"
#include "MsgBox.h"
#include "TFrame_WebBrowser.h"
#include "TRenamedFiles.h"
#include "TServedSite.h"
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
  // Made by the first BrowserPane() call, because its constructor takes Options, which
  // initTestCase sets after the host exists. Code that reads Pane directly, such as View(), needs
  // a page composed or BrowserPane() called before it.
  std::unique_ptr<TFrame_WebBrowser> Pane;
  __TViewerOptions *Options = nullptr;
  // Stays null until initTestCase has built the composer, which itself takes the host as an
  // argument; GotoItemPath therefore tests it and answers false until then.
  TWebPageComposer *Composer = nullptr;
  // Holds the pane switches in call order, so a comparison checks the order as well as the values.
  // init() empties it before a test runs; Visits is not emptied there.
  QStringList Calls;
  QStringList Visits;
  // As the window does: the item's page is composed when it is selected.
  bool GotoItemPath(const QString &path) override {
    Visits << path;
    return Composer && Composer->ComposeWebPage(path);
  }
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
    // Hiding or showing before the pane exists is recorded but does not create it.
    if (Pane) Pane->SetPaneVisible(visible);
  }
};

// Encodes an 8 by 6 picture in memory. The width of 8 is what the tests look for in naturalWidth,
// which is 0 for a picture that did not load. The format is independent of the stored file name:
// pic.gif holds PNG bytes.
QByteArray Picture(const char *format) {
  QImage image(8, 6, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}


}  // namespace

// The members are declared in order of dependence: later ones hold raw pointers to earlier ones,
// and C++ destroys them in reverse, so the composer goes before the host, the outline before the
// tree and options, and the temporary folder last.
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
  // Lies on disk beside the document, not in it, and has a blank in its name, so the links to it
  // carry an unencoded blank in their address.
  QString Outside() const { return Dir->filePath("outside/linked page.html"); }
  // Exists just while the document is built: it is the source of the import into the Huge item and
  // is deleted afterwards.
  QString HugeText() const { return Dir->filePath("huge.txt"); }

  // Sets the comment and the modified date of a file already added to doc, and answers false when
  // the file is not found or a call fails. An empty hint leaves the file without a comment, which
  // the album page of the Untitled item depends on.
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
    // Noon keeps the calendar day the same if the time is shifted by less than twelve hours on its
    // way to the page, where the album test compares the date.
    time.hour = 12;
    return Dll->vsk_entry_settime(file, VSK_TIME_MODIFIED, &time) != 0;
  }

  // Builds the fixture as one chain of "ok && ...": the first step that fails stops the later ones
  // from running, and Finish() is reached just when all went well. The result is checked once, in
  // initTestCase.
  bool MakeDocument() {
    TTestDocument doc(*Dll, DocumentPath());
    bool ok = doc.IsOpen();
    // Enumeration order is the order of the calls.
    ok = ok && doc.AddFile("Choice", "b.htm", "<html><body>b</body></html>");
    // Added after b.htm on purpose of the order test: taking the first file enumerated would give
    // b.htm, while the extension order gives a.html.
    ok = ok && doc.AddFile("Choice", "a.html", "<html><body>a</body></html>");
    ok = ok && doc.AddFile("Choice", "c.txt", "c");
    ok = ok && doc.AddFile("NoHtml", "b.htm", "<html><body>b</body></html>");
    ok = ok && doc.AddFile("NoHtml", "c.txt", "c");
    ok = ok && doc.AddFile("NoWebFile", "data.bin", "x");
    // The tests address the pictures by their place in this markup: images[0] to images[2] are
    // pic.gif in three quoting styles, images[3] is "../up.gif", images[4] "/abs.gif" and
    // images[5] "sub/in.gif". Inserting a picture before one of them shifts the numbers.
    ok = ok && doc.AddFile("Page", "index.html",
                           "<html><head><link rel=stylesheet href=\"style.css\"></head>"
                           "<body background='back.png'><img src=\"pic.gif\"><img src='pic.gif'>"
                           "<IMG SRC=pic.gif ><a href=\"javascript:alert(1)\">x</a>"
                           "<img src=\"../up.gif\"><img src=\"/abs.gif\"><img src=\"sub/in.gif\">"
                           "<a href=\"missing.html\">m</a></body></html>");
    // The colour shows whether the style sheet was applied: 0x12, 0x34 and 0x56 are 18, 52 and 86,
    // so the page reports rgb(18, 52, 86).
    ok = ok && doc.AddFile("Page", "style.css", "body { color: #123456 }");
    ok = ok && doc.AddFile("Page", "pic.gif", Picture("PNG"));
    ok = ok && doc.AddFile("Page", "back.png", Picture("PNG"));
    ok = ok && doc.AddFile("Page", "up.gif", "must stay inside");
    ok = ok && doc.AddItem("Other", "Other page");
    ok = ok && doc.AddFile("Other", "other.html", "<html><body>other</body></html>");
    // The title given here heads the album page. Untitled gets no such call, and its page is
    // headed by the file name x.JPG instead.
    ok = ok && doc.AddItem("Album", "Holiday");
    ok = ok && doc.AddFile("Album", "x.JPG", Picture("JPG"));
    ok = ok && SetFileDetails(doc, "Album", "x.JPG", "Sunset", QDate(2002, 5, 4));
    ok = ok && doc.AddFile("Untitled", "x.JPG", Picture("JPG"));
    ok = ok && SetFileDetails(doc, "Untitled", "x.JPG", QString(), QDate(2002, 5, 4));
    ok = ok && doc.AddFile("Text", "a.txt", "a<b\r\nc & d");
    // "café naïve €" in Windows-1252, then the same in UTF-8.
    ok = ok && doc.AddFile("Text8", "w.txt", "caf\xe9 na\xefve \x80\r\ncaf\xc3\xa9 \xe2\x82\xac");
    // A page that asks to stay, reads what it can guess and keeps looking.
    ok = ok && doc.AddFile("Hostile", "index.html",
                           "<html><head><title>hostile</title></head><body>"
                           "<img src=\"shown.png\"><script>"
                           "window.addEventListener('beforeunload', function (e) {"
                           " e.preventDefault(); e.returnValue = 'stay'; });"
                           "function read(url) { try { var x = new XMLHttpRequest();"
                           " x.open('GET', url, false); x.send();"
                           " return x.status == 200 ? x.responseText : 'refused'; }"
                           " catch (e) { return 'refused'; } }"
                           "</script></body></html>");
    ok = ok && doc.AddFile("Hostile", "shown.png", Picture("PNG"));
    // Sits in the same item as the page but is not in its markup, so being a neighbour must not be
    // enough to read it.
    ok = ok && doc.AddFile("Hostile", "secret.txt", "not named by the page");
    ok = ok && doc.AddFile("Hostile\\images", "next.png", Picture("PNG"));
    // The first picture lives in the sub-item Manual\images, the second is stored as "img a.png"
    // with a real blank. Both need the reference translated before a file can be found.
    ok = ok && doc.AddFile("Manual", "index.html",
                           "<html><body><img src=\"images/next.png\"><img src=\"img%20a.png\">"
                           "</body></html>");
    ok = ok && doc.AddFile("Manual\\images", "next.png", Picture("PNG"));
    ok = ok && doc.AddFile("Manual", "FAQ.html", "<html><body>faq</body></html>");
    ok = ok && doc.AddFile("Manual", "style.css", "body { color: #123456 }");
    // The paragraph of 3000 pixels pushes the heading "part" far below a pane 480 pixels high, so
    // the page is scrolled down just when the fragment of the link is followed.
    ok = ok && doc.AddFile("Manual\\chapter", "page2.html",
                           "<html><head><link rel=stylesheet href=\"../style.css\"></head><body>"
                           "<a id=up href=\"../index.html\">up</a><p style=\"height:3000px\">x</p>"
                           "<h2 id=\"part\">part</h2></body></html>");
    ok = ok && doc.AddFile("Manual\\chapter", "notes.txt", "plain notes");
    ok = ok && doc.AddFile("Links", "index.html",
                           "<html><body><a id=page href=\"../Manual/chapter/page2.html#part\">p</a>"
                           "<a id=text href=\"../Manual/chapter/notes.txt\">t</a>"
                           "<a id=web href=\"https://example.org/\">w</a>"
                           "<a id=gone href=\"../Manual/none.html\">g</a>"
                           "<a id=out href=\"../../x.html\">o</a></body></html>");
    // Twins the builder stored under another name, and the table that says so.
    ok = ok && doc.AddFile("Twins", "index.html",
                           "<html><body><a id=faq href=\"faq.html\">f</a>"
                           "<img src=\"faq.png\"></body></html>");
    // Differs from the name the page uses, faq.html, in case alone. A lookup that ignores case
    // could land here and show "upper faq" in place of "lower faq".
    ok = ok && doc.AddFile("Twins", "FAQ.html", "<html><body>upper faq</body></html>");
    ok = ok && doc.AddFile("Twins", "faq (2).html", "<html><body>lower faq</body></html>");
    ok = ok && doc.AddFile("Twins", "faq (2).png", Picture("PNG"));
    {
      // Each entry gives the item's path, the name the pages use and the name the file is stored
      // under. The table goes into the document's root, so it is written after both entries are
      // in.
      TRenamedFiles renamed;
      renamed.Add(TTestDocument::ItemPath("Twins"), "faq.html", "faq (2).html");
      renamed.Add(TTestDocument::ItemPath("Twins"), "faq.png", "faq (2).png");
      ok = ok && doc.AddFile("", TRenamedFiles::TableName, renamed.Text());
    }
    // Offers the same message twice, as plain text and as HTML, with different words, so the text
    // shown tells which part was taken. The HTML part needs two decodings: "=E9" is the byte E9 in
    // quoted-printable, and that byte is é in iso-8859-1.
    ok = ok && doc.AddFile("Mail", "message.eml",
                           "From: Ann <ann@example.org>\r\nSubject: Hello\r\nMIME-Version: 1.0\r\n"
                           "Content-Type: multipart/alternative; boundary=\"b1\"\r\n\r\n"
                           "--b1\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nplain body\r\n"
                           "--b1\r\nContent-Type: text/html; charset=iso-8859-1\r\n"
                           "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
                           "<html><body><p>html caf=E9 body</p></body></html>\r\n--b1--\r\n");
    // The body decodes to "just <text>", whose angle brackets must reach the reader as characters;
    // taken as markup, the word would vanish from the page text.
    ok = ok && doc.AddFile("PlainMail", "note.eml",
                           "From: Bob\r\nSubject: Plain\r\nContent-Type: text/plain\r\n"
                           "Content-Transfer-Encoding: base64\r\n\r\n" +
                               QByteArray("just <text>").toBase64() + "\r\n");
    ok = ok && doc.AddFile("Manual", "img a.png", Picture("PNG"));
    // The title turns to "done" after the last of the 200 alerts has returned, which gives the
    // test a sign that the loop has ended.
    ok = ok && doc.AddFile("Alerts", "loop.html",
                           "<html><head><title>loading</title></head><body><script>"
                           "for (var i = 0; i < 200; ++i) alert(i); document.title = 'done';"
                           "</script></body></html>");
    // What is stored is the address of the page on disk, not its markup.
    ok = ok && doc.AddFile("Linked", "page.html",
                           "URL=file://" + Outside().toUtf8() + "\r\nFileInfo=20,1,2,3,4,5,6,0,c\r\n",
                           1);
    ok = ok && doc.AddFile("LinkedFolder", "page.html",
                           "URL=file://" + Dir->filePath("outside").toUtf8() +
                               "\r\nFileInfo=20,1,2,3,4,5,6,0,c\r\n",
                           1);
    // Names the same folder as the item before it, but by way of the process's current directory:
    // the "../" parts climb to the root, where further ones have no effect, and the real path
    // follows. A check that looks just at the start of the path would miss this.
    ok = ok && doc.AddFile("LinkedThroughProc", "invoice.html",
                           "URL=file:///proc/self/cwd/../../../../../../" +
                               Dir->filePath("outside").toUtf8() +
                               "\r\nFileInfo=20,1,2,3,4,5,6,0,c\r\n",
                           1);
    // A text file that unpacks to 2^31 - 1 bytes from a small document.
    {
      // Setting the size without writing data makes the large file quickly. The block closes it
      // before the import below opens it by name.
      QFile huge(HugeText());
      ok = ok && huge.open(QIODevice::WriteOnly) && huge.resize(0x7fffffff);
    }
    ok = ok && doc.AddItem("Huge");
    ok = ok && Dll->vsk_import_file(doc.Handle(), QFile::encodeName(HugeText()).constData(),
                                    TTestDocument::ItemPath("Huge") + "huge.txt", -1, 0) != 0;
    QFile::remove(HugeText());
    return ok && doc.Finish();
  }

  // Asked for anew at each use, together with page(), because composing another item replaces the
  // page object. The cast gives null if the control's widget is not a web engine view.
  QWebEngineView *View() const {
    return qobject_cast<QWebEngineView *>(Host->Pane->CppWebBrowser1->Widget());
  }

  // Waits for the pane's page (not the blank page before it) to finish loading; true when it
  // loaded.
  bool WaitLoaded() {
    // 0 means still loading, 1 loaded, 2 failed or stopped. The signal is watched from this call
    // on, so it must come right after the compose call: a load that has already ended is not
    // noticed, and the wait then runs its full 60 seconds and gives false.
    int state = 0;
    const auto connection = connect(
        View()->page(), &QWebEnginePage::loadingChanged, this,
        [&state](const QWebEngineLoadingInfo &info) {
          // The pane may still report its blank page; counting that would end the wait before the
          // composed page has arrived.
          if (info.url().scheme() == "about") return;
          if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus) state = 1;
          if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus ||
              info.status() == QWebEngineLoadingInfo::LoadStoppedStatus)
            state = 2;
        });
    (void)QTest::qWaitFor([&state] { return state != 0; }, 60000);
    // The handler writes to the local variable state, so it must be gone before the method
    // returns.
    disconnect(connection);
    return state == 1;
  }

  // The browser hands the text over later, through a callback, so the method runs the event loop
  // until done is set and gives the text as an ordinary result.
  QString PageText() {
    QString text;
    bool done = false;
    View()->page()->toPlainText([&](const QString &result) {
      text = result;
      done = true;
    });
    // The QTRY macro leaves the function it stands in with a plain return, which a method
    // returning QString cannot have; the small function called on the spot takes that return. On a
    // timeout the test is marked failed and the method goes on.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(done, 30000); }();
    return text;
  }

  // Runs a script in the current page and waits for its value in the same way as PageText. A
  // script that fails gives an invalid value, which reads as 0 or an empty string, so callers
  // waiting for a picture can simply ask again.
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

  // The file name of the address shown.
  QString Shown() const { return QUrl(Host->Pane->LocationURL()).fileName(); }
  bool ShownFromMemory() const {
    return QUrl(Host->Pane->LocationURL()).scheme() == QLatin1String(WebContentScheme);
  }
  // This is the page as the browser holds it, written back as markup, so it shows escapes such as
  // &lt; and repeated blanks that the plain text of the page no longer has.
  QString Source() { return Evaluate("document.documentElement.outerHTML").toString(); }

  // Every file in the private temporary folder and the folders below it, by name.
  QStringList TempEntries() const { return FilesBelow(MyTools::TempFolder()); }

 private slots:
  // Builds the shared objects in order of need: the temporary folder, the engine, the document
  // made with it, the outline that opens the document, and last the host and composer, which point
  // to each other.
  void initTestCase() {
    Dir = std::make_unique<QTemporaryDir>();
    QVERIFY(Dir->isValid());
    // Set before the first call of Temp(), so that the program's temporary folder is made inside
    // Dir; the next line proves it.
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
    // Must be in place before a page is composed, since the host passes it to the pane it creates.
    Host->Options = Options.get();
    Composer = std::make_unique<TWebPageComposer>(Outline.get(), Options.get(), Host.get());
    Host->Composer = Composer.get();
  }

  // The pane and its page go first, while the outline and the open document they were fed from
  // still exist.
  void cleanupTestCase() {
    Host.reset();
    Outline->CloseDocument();
  }

  // Runs before each test and each data row. It turns the text template back on because
  // eightBitText and plainTextUnwrappedWithoutTheTemplate switch it off in the stored settings,
  // which outlive a test.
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
      // An item without a page must leave both panes as they were, so no switch at all may have
      // been recorded.
      QCOMPARE(Host->Calls, QStringList());
      return;
    }
    QCOMPARE(Host->Calls, QStringList({"browser 1", "text 0"}));
    QVERIFY(WaitLoaded());
    QCOMPARE(Shown(), shown);
    QVERIFY(ShownFromMemory());
    // Composed pages browse as the options say: offline and silent by default.
    QVERIFY(Host->Pane->Offline());
    QVERIFY(Host->Pane->Silent());
  }

  // The page reads the files its markup names below the item, from memory; nothing is written
  // to disk, and what it does not name (or names outside the item) it cannot read.
  void referencedFilesAreServed() {
    QVERIFY(Composer->ComposeWebPage(TTestDocument::ItemPath("Page")));
    QVERIFY(WaitLoaded());
    QCOMPARE(Shown(), QString("index.html"));
    QCOMPARE(TempEntries(), QStringList());
    QCOMPARE(Outline->DocTempFileCount(), 0);
    // Styles and pictures reached the page.
    QCOMPARE(Evaluate("getComputedStyle(document.body).color").toString(),
             QString("rgb(18, 52, 86)"));
    // A width of 8 is that of Picture(), so the bytes arrived and were decoded; a refused picture
    // has a width of 0. The index 3 used below is the fourth picture of the markup, "../up.gif".
    QCOMPARE(Evaluate("document.images[0].naturalWidth").toInt(), 8);
    // "../up.gif" and "/abs.gif" name nothing below the item.
    QCOMPARE(Evaluate("document.images[3].naturalWidth").toInt(), 0);
  }

  // References with "/" reach the files of the items below, as the item's path joined with the
  // reference names them; percent-encoded names are the names they encode.
  void referencesIntoSubItems() {
    // The pictures are asked for repeatedly, since their bytes may reach the page a little after
    // the load is reported.
    QVERIFY(Composer->ComposeWebPage(TTestDocument::ItemPath("Manual")));
    QVERIFY(WaitLoaded());
    QTRY_COMPARE(Evaluate("document.images[0].naturalWidth").toInt(), 8);
    QTRY_COMPARE(Evaluate("document.images[1].naturalWidth").toInt(), 8);
  }

  // A hostile page: it cannot read a file it does not name, another item's file, or the disk;
  // it cannot stay when the next item is shown, and the next page is a new page of its own
  // origin.
  void hostilePage() {
    QVERIFY(Composer->ComposeWebPage(TTestDocument::ItemPath("Hostile")));
    QVERIFY(WaitLoaded());
    QTRY_COMPARE(Evaluate("document.images[0].naturalWidth").toInt(), 8);
    // Kept from the first page so that it can be compared with the origin of the next one: two
    // items with the same origin could share what a page stores.
    const QString origin = Evaluate("location.origin").toString();
    // The guesses go step by step further out: a neighbour in the item, a file of a sub-item,
    // another item's file, a path on disk and a file address. The page's read() waits for its
    // request, so its answer is the script's value, and both an error status and an exception come
    // back as "refused".
    for (const QString &guess : {QString("secret.txt"), QString("images/next.png"),
                                 QString("../Page/style.css"), QString("/etc/hostname"),
                                 QString("file:///etc/hostname")})
      QCOMPARE(Evaluate("read('" + guess + "')").toString(), QString("refused"));
    // A click makes the page's leave-page question count.
    Host->Pane->show();
    // Input to a web engine view is handled by its focus proxy when it has one. Browsers ignore a
    // page's leave question until the user has touched the page, so without the click the attempt
    // to stay would not be put to the test.
    QTest::mouseClick(View()->focusProxy() ? View()->focusProxy() : View(), Qt::LeftButton, {},
                      QPoint(20, 20));
    // Used just to compare addresses later; the page behind it may be gone by then.
    const QWebEnginePage *hostile = View()->page();
    QVERIFY(Composer->ComposeWebPage(TTestDocument::ItemPath("Other")));
    QVERIFY(WaitLoaded());
    QVERIFY(View()->page() != hostile);
    QCOMPARE(PageText().trimmed(), QString("other"));
    QVERIFY(Evaluate("location.origin").toString() != origin);
    QCOMPARE(TempEntries(), QStringList());
  }

  // A file that unpacks to 2 GiB gives the too-large page, without being unpacked.
  void tooLargeFile() {
    // Measures the peak memory of this process before and after. The figure covers this process
    // alone, not the browser's own helper processes.
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    QVERIFY(Composer->ComposeWebPage(TTestDocument::ItemPath("Huge")));
    QVERIFY(WaitLoaded());
    QVERIFY(PageText().contains("too large to show"));
    QVERIFY(PageText().contains("Export to ..."));
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    // Linux counts ru_maxrss in kilobytes, so the limit is 200 MB. Unpacking the file of
    // 2147483647 bytes into memory would raise the peak by about 2097152 and fail clearly.
    QVERIFY2(after.ru_maxrss - before.ru_maxrss < 200 * 1024,
             qPrintable(QString::number(after.ru_maxrss - before.ru_maxrss)));
    QCOMPARE(TempEntries(), QStringList());
  }

  // An attachment shown in the browser gets the dialog limit too: an alert loop shows three.
  void alertLoopFromAnAttachment() {
    // The default is silent browsing; it is turned off here so that the page's dialogs reach the
    // screen and can be counted.
    TRegEx_HKCU(__TViewerOptions::ViewerKey(), true).WriteBool("BrowseSilent", false);
    Host->BrowserPane()->show();
    int dialogs = 0;
    // An alert holds up the page until it is closed, but timers still run while the dialog is
    // open. Looking every 10 ms, this one counts each modal window it finds and closes it, which
    // lets the loop go on.
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&dialogs] {
      if (QWidget *modal = QApplication::activeModalWidget()) {
        ++dialogs;
        modal->close();
      }
    });
    watch.start(10);
    QVERIFY(Composer->ShowItemFile(TTestDocument::ItemPath("Alerts"), "loop.html"));
    QTRY_COMPARE_WITH_TIMEOUT(View()->title(), QString("done"), 60000);
    watch.stop();
    // Put back before the two counts are compared, because a failed QCOMPARE leaves the slot at
    // once and later tests would inherit the setting.
    TRegEx_HKCU(__TViewerOptions::ViewerKey(), true).WriteBool("BrowseSilent", true);
    QCOMPARE(dialogs, 3);
    // 200 alerts less the 3 that were shown.
    QCOMPARE(Host->Pane->CppWebBrowser1->DroppedDialogs(), 197);
  }

  void secondPageReplacesTheFirst() {
    QVERIFY(Composer->ComposeWebPage(TTestDocument::ItemPath("Page")));
    QVERIFY(WaitLoaded());
    QVERIFY(Composer->ComposeWebPage(TTestDocument::ItemPath("Other")));
    QVERIFY(WaitLoaded());
    QCOMPARE(TempEntries(), QStringList());
    QCOMPARE(PageText().trimmed(), QString("other"));
  }

  void albumPage_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("hint");
    // Formatted with the same locale and short format as the expected page text, so the rows hold
    // on a machine with other date settings.
    const QString date = QLocale().toString(QDate(2002, 5, 4), QLocale::ShortFormat);
    QTest::newRow("titled item, picture with comment")
        << "Album" << "Holiday" << "Sunset  [" + date + "]";
    QTest::newRow("untitled item, picture without comment")
        << "Untitled" << "x.JPG" << "[" + date + "]";
  }
  // Reads the page as its non-blank lines: title, comment with date, and file name in brackets.
  // For Album these are "Holiday", "Sunset [date]" and "[x.JPG]".
  void albumPage() {
    QFETCH(QString, item);
    QFETCH(QString, title);
    QFETCH(QString, hint);
    QVERIFY(Composer->ComposeWebPage(TTestDocument::ItemPath(item)));
    QVERIFY(WaitLoaded());
    QCOMPARE(Shown(), QString("albumpage.html"));
    QStringList lines;
    for (const QString &line : PageText().split('\n'))
      if (!line.trimmed().isEmpty()) lines << line;
    // Guards the three at() calls below, which must not go past the end, and prints the lines
    // found when there are too few.
    QVERIFY2(lines.size() >= 3, qPrintable(lines.join('|')));
    QCOMPARE(lines.at(0).trimmed(), title);
    // The page shows the hint's two blanks as one; its text holds both.
    QCOMPARE(lines.at(1).trimmed(), QString(hint).replace("  ", " "));
    QVERIFY(Source().contains(hint));
    QCOMPARE(lines.at(2).trimmed(), QString("[x.JPG]"));
    QCOMPARE(Evaluate("document.images[0].naturalWidth").toInt(), 8);
    QCOMPARE(Evaluate("document.images[0].alt").toString(), QString("x.JPG"));
  }

  void plainTextPage() {
    QVERIFY(Composer->ComposeWebPage(TTestDocument::ItemPath("Text")));
    QVERIFY(WaitLoaded());
    QCOMPARE(Shown(), QString("a.txt"));
    // The markup characters are escaped and the line end has become a break followed by a newline,
    // so the two lines of the file stay two lines on the page.
    QVERIFY(Source().contains("a&lt;b<br>\nc &amp; d"));
    QCOMPARE(PageText().trimmed(), QString("a<b\nc & d"));
  }

  // 8-bit text: UTF-8 where it is valid UTF-8, Windows-1252 elsewhere, with the template or
  // without it.
  // The start page of a documentation set comes first among the item's pages.
  void indexPageFirst() {
    // Manual also holds FAQ.html, which has the same extension, so the extension order alone does
    // not decide between them.
    QVERIFY(Composer->ComposeWebPage(TTestDocument::ItemPath("Manual")));
    QVERIFY(WaitLoaded());
    QCOMPARE(Shown(), QString("index.html"));
  }

  // A page's address mirrors the document's tree: "../" reaches the item above, and a link to
  // another page selects its item as a visit and shows that page at its anchor.
  void linksFollowTheOutline() {
    QVERIFY(Composer->ComposeWebPage(TTestDocument::ItemPath("Links")));
    QVERIFY(WaitLoaded());
    // init() leaves this list alone, so visits from earlier tests are dropped here. Composing
    // directly adds none; an entry appears when a followed link makes the composer ask the host to
    // go to an item.
    Host->Visits.clear();
    Evaluate("document.getElementById('page').click()");
    QTRY_COMPARE(Host->Visits, QStringList{TTestDocument::ItemPath("Manual\\chapter")});
    QTRY_COMPARE(Shown(), QString("page2.html"));
    // The new page may have finished loading while the lines above were polling, and then no
    // further signal comes. The address is accepted in its place.
    QVERIFY(WaitLoaded() || Shown() == "page2.html");
    QCOMPARE(QUrl(Host->Pane->LocationURL()).fragment(), QString("part"));
    QTRY_VERIFY(Evaluate("window.scrollY").toInt() > 1000);
    // The style sheet one item up.
    QCOMPARE(Evaluate("getComputedStyle(document.body).color").toString(),
             QString("rgb(18, 52, 86)"));
    // A file of another item that is no page is shown as the browser shows an attachment.
    QVERIFY(Composer->ComposeWebPage(TTestDocument::ItemPath("Links")));
    QVERIFY(WaitLoaded());
    Evaluate("document.getElementById('text').click()");
    QTRY_COMPARE(PageText().trimmed(), QString("plain notes"));
  }

  // A file stored under another name is still reached by the name its pages use.
  void renamedTwinsKeepTheirLinks() {
    // The page asks for faq.png and faq.html, which are stored as "faq (2).png" and "faq
    // (2).html"; both are found through the table written in MakeDocument.
    QVERIFY(Composer->ComposeWebPage(TTestDocument::ItemPath("Twins")));
    QVERIFY(WaitLoaded());
    QTRY_COMPARE(Evaluate("document.images[0].naturalWidth").toInt(), 8);
    Evaluate("document.getElementById('faq').click()");
    QTRY_COMPARE(PageText().trimmed(), QString("lower faq"));
  }

  void linksThatReachNothing_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("text");
    QTest::newRow("missing page") << "gone" << "Could not find the following file/folder:";
    QTest::newRow("web address, offline") << "web" << "Pages of documents stay offline";
  }
  void linksThatReachNothing() {
    QFETCH(QString, link);
    QFETCH(QString, text);
    QVERIFY(Composer->ComposeWebPage(TTestDocument::ItemPath("Links")));
    QVERIFY(WaitLoaded());
    // The click returns before the browser has decided where to go, so the text is polled for
    // afterwards instead of being read once.
    Evaluate("document.getElementById('" + link + "').click()");
    QTRY_VERIFY_WITH_TIMEOUT(PageText().contains(text), 20000);
    QVERIFY(ShownFromMemory());
  }

  void messages_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("text");
    QTest::newRow("the HTML part, its character set read") << "Mail" << QString::fromUtf8("html caf\u00e9 body");
    QTest::newRow("plain text, base64") << "PlainMail" << "just <text>";
  }
  void messages() {
    QFETCH(QString, item);
    QFETCH(QString, text);
    QVERIFY(Composer->ComposeWebPage(TTestDocument::ItemPath(item)));
    QVERIFY(WaitLoaded());
    QVERIFY2(PageText().contains(text), qPrintable(PageText()));
  }

  void eightBitText_data() {
    QTest::addColumn<bool>("wrapped");
    QTest::newRow("wrapped") << true;
    QTest::newRow("as text") << false;
  }
  // The first line of the file is not valid UTF-8: E9 is followed by a blank, and EF by the letter
  // v, so these bytes and 80 are read as é, ï and € in Windows-1252. In the second line C3 A9 and
  // E2 82 AC are complete UTF-8 sequences and give é and €. One file thus mixes both readings.
  void eightBitText() {
    QFETCH(bool, wrapped);
    TRegEx_HKCU(__TViewerOptions::ViewerKey(), true).WriteBool("TextWebTemplate", wrapped);
    QVERIFY(Composer->ComposeWebPage(TTestDocument::ItemPath("Text8")));
    QVERIFY(WaitLoaded());
    QCOMPARE(PageText().remove('\r').trimmed(),
             QString::fromUtf8("caf\u00e9 na\u00efve \u20ac\ncaf\u00e9 \u20ac"));
  }

  void plainTextUnwrappedWithoutTheTemplate() {
    TRegEx_HKCU(__TViewerOptions::ViewerKey(), true).WriteBool("TextWebTemplate", false);
    QVERIFY(Composer->ComposeWebPage(TTestDocument::ItemPath("Text")));
    QVERIFY(WaitLoaded());
    QCOMPARE(Shown(), QString("a.txt"));
    QCOMPARE(PageText().remove('\r').trimmed(), QString("a<b\nc & d"));
  }

  // A linked page is read by the program, not granted its folder: the page beside it that it
  // does not name stays out of reach, and a link to a folder shows no folder.
  void linkedPageReadByTheProgram() {
    // Put beside the linked page so that the script below has a real file to ask for; a refusal
    // for a file that does not exist would prove nothing.
    QFile beside(Dir->filePath("outside/tax-return.txt"));
    QVERIFY(beside.open(QIODevice::WriteOnly));
    beside.write("private");
    beside.close();
    QVERIFY(Composer->ComposeWebPage(TTestDocument::ItemPath("Linked")));
    QVERIFY(WaitLoaded());
    QVERIFY(ShownFromMemory());
    QCOMPARE(PageText().trimmed(), QString("outside page"));
    QCOMPARE(Evaluate("(function () { try { var x = new XMLHttpRequest();"
                      " x.open('GET', 'tax-return.txt', false); x.send(); return x.status == 200"
                      " ? x.responseText : 'refused'; } catch (e) { return 'refused'; } })()")
                 .toString(),
             QString("refused"));
    QCOMPARE(TempEntries(), QStringList());
  }

  void linkedFolderShowsNoFolder_data() {
    QTest::addColumn<QString>("item");
    QTest::newRow("folder") << "LinkedFolder";
    QTest::newRow("folder through /proc") << "LinkedThroughProc";
  }
  // Expects the "could not find" page. A listing of the folder would contain "linked page.html",
  // the one name it is sure to hold, so that name must be absent.
  void linkedFolderShowsNoFolder() {
    QFETCH(QString, item);
    QVERIFY(Composer->ComposeWebPage(TTestDocument::ItemPath(item)));
    QVERIFY(WaitLoaded());
    QVERIFY(ShownFromMemory());
    QVERIFY(PageText().startsWith("Could not find the following file/folder:"));
    QVERIFY(!PageText().contains("linked page.html"));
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
    QVERIFY(ShownFromMemory());
    // simplified() turns line breaks and runs of blanks into single blanks, so the text is
    // compared without regard to how the page lays it out.
    QCOMPARE(PageText().simplified(),
             "Could not find the following file/folder: " + named +
                 " Please click 'Text' tool button to return ...");
    QCOMPARE(TempEntries(), QStringList());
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
    QCOMPARE(TempEntries(), QStringList());
    // Hiding the pane makes it go to the blank page, which happens a little later; the wait makes
    // sure the document's page is gone before the document is closed.
    Host->SetBrowserPaneVisible(false);
    QTRY_COMPARE(Host->Pane->LocationURL(), QString("about:blank"));
    Outline->CloseDocument();
    QCOMPARE(TempEntries(), QStringList());
    // The outline is shared with the tests that follow, so the document is opened again.
    QVERIFY(Outline->OpenDocument(DocumentPath()));
  }

  // Navigate takes offline and silent as arguments, and these hold for the pane until the options
  // are applied again. The control inside must agree with the pane on offline each time.
  void paneOptions() {
    TFrame_WebBrowser *pane = Host->BrowserPane();
    QVERIFY(pane->Navigate("about:blank", true, false));
    QVERIFY(pane->Offline());
    QVERIFY(!pane->Silent());
    QVERIFY(pane->CppWebBrowser1->Offline());
    Options->SetBrowseOffline(false);
    // Takes the changed offline option over to the pane and its control at once, without loading a
    // page; silent is still the false that Navigate was given.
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
    // The signal is raised by hand, so no mouse movement is needed. The first address arrives
    // while the pane is visible and is recorded, the second after hiding and is not.
    emit View()->page()->linkHovered("file:///somewhere/a.html");
    pane->SetPaneVisible(false);
    emit View()->page()->linkHovered("file:///somewhere/b.html");
    // The sink is a local object, so it is unhooked before the checks, which may leave the slot
    // early.
    MyTools::SetStatusSink(nullptr);
    QCOMPARE(status.Hints, QStringList({"file:///somewhere/a.html"}));
    QTRY_COMPARE(pane->LocationURL(), QString("about:blank"));
  }

  void scanAttributeValues_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QStringList>("values");
    // The scan wants at least seven characters after the attribute name. Ten blanks at the end
    // keep that limit out of the rows that test something else; the rows without them test the
    // limit itself.
    const QByteArray tail = "          ";
    // Three spellings of one reference give one entry: the attribute name is found in either case
    // and a value already listed is not added again.
    QTest::newRow("double, single, no quotes: once")
        << "<img src=\"pic.gif\"><img src='pic.gif'><IMG SRC=pic.gif >" + tail << QByteArray("src")
        << QStringList{"pic.gif"};
    QTest::newRow("javascript: skipped")
        << "<a href=\"JavaScript:go()\">x</a><a href=\"b.html\">" + tail << QByteArray("href")
        << QStringList{"b.html"};
    // The text holds a backslash before each inner quote, as in a script string. Neither the
    // backslash nor the quote may end up in the value.
    QTest::newRow("inside a script string")
        << "document.write(\"<img src=\\\"a.gif\\\">\");" + tail << QByteArray("src")
        << QStringList{"a.gif"};
    QTest::newRow("blanks around =") << "<td background \r\n=\t 'b.png'>" + tail
                                     << QByteArray("background") << QStringList{"b.png"};
    QTest::newRow("background with nothing usable") << "<td background=''>" + tail
                                                    << QByteArray("background") << QStringList{};
    // The first "src" is an ordinary word with no "=" after it; the scan must pass over it and go
    // on to the real attribute.
    QTest::newRow("name without =") << "<p>the src is here, src=\"x.gif\"" + tail
                                    << QByteArray("src") << QStringList{"x.gif"};
    // The longest value accepted; in the next row one more character makes the scan drop the value
    // instead of cutting it short.
    QTest::newRow("259 characters") << "<img src=\"" + QByteArray(259, 'a') + "\">" + tail
                                    << QByteArray("src") << QStringList{QString(259, 'a')};
    QTest::newRow("260 characters") << "<img src=\"" + QByteArray(260, 'a') + "\">" + tail
                                    << QByteArray("src") << QStringList{};
    // After "src" come "=a.gif>", exactly seven characters. The following row has just the three
    // characters "=a>" and gives nothing.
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
    // The list starts empty here, so the returned count equals the number of values found.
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
    // Starts with an entry to show that the list is added to, not replaced, and that the returned
    // count includes what was there: one known entry and three new ones make 4. PIC.GIF counts as
    // the pic.gif already listed, and the javascript: address is skipped.
    QStringList list{"known.css"};
    QCOMPARE(TWebPageComposer::CollectPageReferences(page, list), 4);
    QCOMPARE(list, QStringList({"known.css", "back.png", "pic.gif", "../up.html"}));
    // A page that cannot be opened adds nothing, and the count is that of the unchanged list.
    QCOMPARE(TWebPageComposer::CollectPageReferences(Dir->filePath("none.html"), list), 4);
  }

  // What a reference of a page in folder names inside the site, which mirrors the document.
  void resolveReference_data() {
    // The folder is the page's own, written with a slash at its end, or empty for the root. An
    // empty path in the last column means that the reference names no file inside the site.
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("path");
    QTest::newRow("plain name") << "Page/" << "pic.gif" << "Page/pic.gif";
    QTest::newRow("below") << "Page/" << "images/next.png" << "Page/images/next.png";
    QTest::newRow("dot slash") << "Page/" << "./style.css" << "Page/style.css";
    QTest::newRow("encoded") << "Page/" << "my%20pic.png" << "Page/my pic.png";
    // Everything from the question mark on is cut off, leaving the file name.
    QTest::newRow("query and fragment") << "" << "faq.html?x=1#top" << "faq.html";
    // "../" removes B from A/B/, and the rest is added to A/.
    QTest::newRow("up, across") << "A/B/" << "../css/site.css" << "A/css/site.css";
    QTest::newRow("up to the root") << "A/" << "../up.gif" << "up.gif";
    QTest::newRow("up past the root") << "A/" << "../../up.gif" << "";
    // The steps are counted one by one: x gives A/x, the first ".." A, the second the root, and
    // the third would leave it. Checking just the start of the reference would not notice.
    QTest::newRow("up in the middle") << "A/" << "x/../../../b.gif" << "";
    // "%2e%2e" is ".." once decoded, so the decoding must come before the climb is judged.
    QTest::newRow("encoded up past the root") << "" << "%2e%2e/b.gif" << "";
    QTest::newRow("absolute") << "A/" << "/etc/passwd" << "";
    QTest::newRow("address") << "A/" << "http://example.org/a.png" << "";
    QTest::newRow("file address") << "A/" << "file:///etc/passwd" << "";
    QTest::newRow("backslash") << "A/" << "a\\b.gif" << "";
    QTest::newRow("empty part") << "A/" << "a//b.gif" << "";
    QTest::newRow("fragment only") << "A/" << "#top" << "";
    // The path ends on a folder: b is entered and left again, and no file name remains.
    QTest::newRow("a folder, not a file") << "A/" << "b/.." << "";
  }
  void resolveReference() {
    QFETCH(QString, folder);
    QFETCH(QString, reference);
    QFETCH(QString, path);
    QCOMPARE(TServedSite::ResolveReference(folder, reference), path);
  }

 public:
  // Records the hint line.
  class TRecordingStatus : public IStatusSink {
   public:
    // Keeps the texts in the order they came; the busy flag is not recorded.
    QStringList Hints;
    void SetHintLine(const QString &text, bool busy) override { Hints << text; }
  };
};

// Written out because the attribute has to be set before the application object exists; Qt
// WebEngine needs shared OpenGL contexts, and the engine module is loaded later, at run time. The
// test object is declared after the application, so it and its remaining widgets are destroyed
// first.
int main(int argc, char **argv) {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication application(argc, argv);
  TWebPageComposerTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "TWebPageComposer_webtest.moc"
