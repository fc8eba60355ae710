#include <QApplication>
#include <QHash>
#include <QTcpServer>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QtTest>

#include "TWebBrowserControl.h"
#include "TWebPage.h"
#include "TWebRequestInterceptor.h"

// The browser control with pages that try what a document's page may not do. Pages are served
// the way the program serves them: from memory, under the content scheme.
class TWebBrowserControlTest : public QObject {
  Q_OBJECT

  // What the content source serves, by path, on the host "site"; and every address asked for.
  QHash<QString, QByteArray> Served;
  QStringList Asked;

  static QUrl Address(const QString &path) {
    return QUrl(QString("%1://site/%2").arg(WebContentScheme, path));
  }

  void Serve(TWebBrowserControl &control) {
    control.SetContentSource([this](const QUrl &url, QByteArray &data, QByteArray &mimeType) {
      Asked << url.toString();
      const auto found = Served.constFind(url.path());
      if (url.host() != "site" || found == Served.constEnd()) return false;
      data = *found;
      mimeType = url.path().endsWith(".html") ? "text/html" : "text/plain";
      return true;
    });
  }

  void AddPage(const QString &name, const QString &body) {
    Served.insert("/" + name, ("<html><head><title>loading</title></head><body>" + body +
                               "</body></html>").toUtf8());
  }

  // Loads the served page name and waits until it set its title to something other than
  // "loading".
  static QString LoadAndWaitForTitle(TWebBrowserControl &control, const QString &name) {
    if (!control.Navigate(Address(name))) return "refused";
    (void)QTest::qWaitFor([&] { return control.title() != "loading" && !control.title().isEmpty() &&
                                       !control.title().contains(name); },
                          60000);
    return control.title();
  }

  static bool Decided(const TWebBrowserControl &control, const QString &prefix, bool allowed) {
    for (const auto &decision : control.Interceptor()->Decisions())
      if (decision.first.toString().startsWith(prefix) && decision.second == allowed) return true;
    return false;
  }

  // The script function read(url): the text read, or "refused".
  static QString ReadScript() {
    return "function read(url) { return new Promise(function (done) {"
           "  var x = new XMLHttpRequest(); x.open('GET', url);"
           "  x.onload = function () { done(x.status == 200 ? x.responseText : 'refused'); };"
           "  x.onerror = function () { done('refused'); };"
           "  try { x.send(); } catch (e) { done('refused'); } }); }"
           "function get(url) { return fetch(url).then(function (r) {"
           "  return r.ok ? r.text() : 'refused'; }, function () { return 'refused'; }); }";
  }

 private slots:
  void init() {
    Served.clear();
    Asked.clear();
  }

  // A served page reads what is served for it and nothing else: no file: address, no name it
  // guesses, nothing from the network.
  void servedPageReadsOnlyWhatIsServed() {
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    const QString web = QString("http://127.0.0.1:%1/").arg(server.serverPort());
    Served.insert("/beside.txt", "beside");
    AddPage("reader.html",
            "<img src='" + web + "pixel.png'><img src='file:///etc/hostname'><script>" +
                ReadScript() +
                "Promise.all([read('file:///etc/hostname'), read('guessed.txt'),"
                " get('guessed.txt'), read('" + web + "data'), read('beside.txt')])"
                ".then(function (r) { document.title = r.join('|'); });"
                "</script>");
    TWebBrowserControl control;
    control.resize(400, 300);
    Serve(control);
    const QStringList results = LoadAndWaitForTitle(control, "reader.html").split('|');
    QCOMPARE(results.size(), 5);
    QCOMPARE(results.mid(0, 4), QStringList({"refused", "refused", "refused", "refused"}));
    // The page reads what is served for it.
    QCOMPARE(results.at(4), QString("beside"));
    QVERIFY(!Decided(control, "file:", true));
    QVERIFY(!Decided(control, web, true));
    QTest::qWait(200);
    QVERIFY(!server.hasPendingConnections());
  }

  // Offline, a page's request for the web is refused by the interceptor and never reaches the
  // server; online the same request goes out (the test's proof that the server would see it).
  void offlineKeepsRequestsOnTheMachine_data() {
    QTest::addColumn<bool>("offline");
    QTest::newRow("offline") << true;
    QTest::newRow("online") << false;
  }
  void offlineKeepsRequestsOnTheMachine() {
    QFETCH(bool, offline);
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    const QString web = QString("http://127.0.0.1:%1/pixel.png").arg(server.serverPort());
    TWebBrowserControl control;
    control.SetOffline(offline);
    QVERIFY(control.Navigate(QUrl("data:text/html,<img src='" + web + "'>")));
    QTRY_VERIFY_WITH_TIMEOUT(Decided(control, web, !offline), 60000);
    QVERIFY(!Decided(control, web, offline));
    if (!offline) QTRY_VERIFY_WITH_TIMEOUT(server.hasPendingConnections(), 10000);
    QTest::qWait(300);
    QCOMPARE(server.hasPendingConnections(), !offline);
  }

  // Silent, a page shows none of its dialogs; otherwise it shows three and no more, so that a
  // loop of alerts cannot hold the window.
  void dialogs_data() {
    QTest::addColumn<bool>("silent");
    QTest::addColumn<int>("shown");
    QTest::newRow("silent") << true << 0;
    QTest::newRow("not silent") << false << TWebPage::MaxDialogs;
  }
  void dialogs() {
    QFETCH(bool, silent);
    QFETCH(int, shown);
    AddPage("alert.html",
            "<script>for (var i = 0; i < 500; ++i) alert(i); var ok = confirm('sure?');"
            "var text = prompt('name'); document.title = 'done ' + ok + ' ' + text;</script>");
    TWebBrowserControl control;
    Serve(control);
    control.SetSilent(silent);
    control.show();
    int dialogsSeen = 0;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&dialogsSeen] {
      if (QWidget *modal = QApplication::activeModalWidget()) {
        ++dialogsSeen;
        modal->close();
      }
    });
    watch.start(10);
    QCOMPARE(LoadAndWaitForTitle(control, "alert.html"), QString("done false null"));
    QCOMPARE(dialogsSeen, shown);
    QCOMPARE(control.DroppedDialogs(), 502 - shown);
  }

  // A page that asks to stay (beforeunload, after a click in it) is replaced all the same, and
  // the page after it is a new page.
  void aPageCannotRefuseToBeLeft() {
    AddPage("stay.html",
            "<script>window.addEventListener('beforeunload', function (e) {"
            " e.preventDefault(); e.returnValue = 'stay'; return 'stay'; });"
            "document.title = 'staying';</script><button style='width:300px;height:200px'>x</button>");
    AddPage("next.html", "<script>document.title = 'next';</script>");
    TWebBrowserControl control;
    Serve(control);
    control.SetSilent(true);
    control.resize(400, 300);
    control.show();
    QCOMPARE(LoadAndWaitForTitle(control, "stay.html"), QString("staying"));
    QTest::mouseClick(control.focusProxy() ? control.focusProxy() : &control, Qt::LeftButton,
                      {}, QPoint(100, 100));
    QTest::qWait(200);
    const QWebEnginePage *first = control.page();
    QCOMPARE(LoadAndWaitForTitle(control, "next.html"), QString("next"));
    QVERIFY(control.page() != first);
    QCOMPARE(control.url(), Address("next.html"));
    QVERIFY(control.Navigate(QUrl("about:blank")));
    QTRY_VERIFY(control.page() != first);
  }

  void pagesOpenNoWindows() {
    AddPage("popup.html", "<script>var w = window.open('about:blank');"
                          "document.title = w ? 'opened' : 'blocked';</script>");
    TWebBrowserControl control;
    Serve(control);
    QCOMPARE(LoadAndWaitForTitle(control, "popup.html"), QString("blocked"));
  }

  void refusedAddresses() {
    TWebBrowserControl control;
    QVERIFY(!control.Navigate(QUrl("javascript:document.title='ran'")));
    QVERIFY(!control.Navigate(QUrl("JavaScript:void(0)")));
    // No file of the disk, offline or not.
    QVERIFY(!control.Navigate(QUrl("file:///etc/hostname")));
    control.SetOffline(false);
    QVERIFY(!control.Navigate(QUrl("file:///etc/hostname")));
  }

  void offlineRefusesWebAddresses() {
    TWebBrowserControl control;
    QVERIFY(control.Offline());
    QVERIFY(!control.Navigate(QUrl("http://127.0.0.1:1/")));
    control.SetOffline(false);
    QVERIFY(control.Navigate(QUrl("http://127.0.0.1:1/")));
  }

  void profileIsOffTheRecord() {
    TWebBrowserControl control;
    QVERIFY(control.Profile()->isOffTheRecord());
    QCOMPARE(control.Profile()->persistentCookiesPolicy(),
             QWebEngineProfile::NoPersistentCookies);
  }
};

int main(int argc, char **argv) {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication application(argc, argv);
  TWebBrowserControlTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "TWebBrowserControl_webtest.moc"
