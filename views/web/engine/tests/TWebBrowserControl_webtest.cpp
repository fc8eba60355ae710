#include <QApplication>
#include <QDir>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QtTest>

#include "TWebBrowserControl.h"
#include "TWebPage.h"
#include "TWebRequestInterceptor.h"

// The browser control with pages that try what a document's page may not do.
class TWebBrowserControlTest : public QObject {
  Q_OBJECT

  QTemporaryDir Dir;
  QString Secret() const { return Dir.filePath("elsewhere/secret.txt"); }

  QString WritePage(const QString &name, const QString &body) {
    const QString path = Dir.filePath("page/" + name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return QString();
    file.write(("<html><head><title>loading</title></head><body>" + body + "</body></html>").toUtf8());
    return path;
  }

  // Loads path and waits until the page set its title to something other than "loading".
  static QString LoadAndWaitForTitle(TWebBrowserControl &control, const QString &path) {
    bool loaded = false;
    control.SetLoadFinishedHandler([&loaded](const QUrl &, bool) { loaded = true; });
    if (!control.Navigate(QUrl::fromLocalFile(path))) return "refused";
    (void)QTest::qWaitFor([&] { return loaded && control.title() != "loading" &&
                                 !control.title().isEmpty() &&
                                 !control.title().endsWith(".html"); },
                    60000);
    control.SetLoadFinishedHandler({});
    return control.title();
  }

  static bool Decided(const TWebBrowserControl &control, const QString &prefix, bool allowed) {
    for (const auto &decision : control.Interceptor()->Decisions())
      if (decision.first.toString().startsWith(prefix) && decision.second == allowed) return true;
    return false;
  }

 private slots:
  void initTestCase() {
    QVERIFY(Dir.isValid());
    QVERIFY(QDir().mkpath(Dir.filePath("page")));
    QVERIFY(QDir().mkpath(Dir.filePath("elsewhere")));
    QFile secret(Secret());
    QVERIFY(secret.open(QIODevice::WriteOnly));
    secret.write("the secret");
  }

  // A page of the kind composition makes, with the most freedom the options give (online):
  // it reads its own folder, nothing elsewhere on the disk, and nothing from the network.
  void filePageReadsOnlyItsOwnFolder() {
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    const QString web = QString("http://127.0.0.1:%1/").arg(server.serverPort());
    const QString secretUrl = QUrl::fromLocalFile(Secret()).toString();
    QFile beside(Dir.filePath("page/beside.txt"));
    QVERIFY(beside.open(QIODevice::WriteOnly));
    beside.write("beside");
    beside.close();
    const QString page = WritePage(
        "reader.html",
        "<img src='" + web + "pixel.png'><img src='" + secretUrl + "'><script>"
        "function read(url) { return new Promise(function (done) {"
        "  var x = new XMLHttpRequest(); x.open('GET', url);"
        "  x.onload = function () { done(x.responseText); };"
        "  x.onerror = function () { done('refused'); };"
        "  try { x.send(); } catch (e) { done('refused'); } }); }"
        "Promise.all([read('" + secretUrl + "'), read('beside.txt'), read('" + web + "data')])"
        ".then(function (r) { document.title = r.join('|'); });"
        "</script>");
    TWebBrowserControl control;
    control.resize(400, 300);
    control.SetOffline(false);
    QCOMPARE(LoadAndWaitForTitle(control, page), QString("refused|beside|refused"));
    QVERIFY(Decided(control, secretUrl, false));
    QVERIFY(!Decided(control, secretUrl, true));
    QVERIFY(Decided(control, QUrl::fromLocalFile(page).toString(), true));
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

  void silentPageShowsNoDialog() {
    const QString page =
        WritePage("alert.html",
                  "<script>alert('hello'); var ok = confirm('sure?'); var text = prompt('name');"
                  "document.title = 'done ' + ok + ' ' + text;</script>");
    TWebBrowserControl control;
    control.SetSilent(true);
    control.show();
    bool dialogSeen = false;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&dialogSeen] {
      if (QWidget *modal = QApplication::activeModalWidget()) {
        dialogSeen = true;
        modal->close();
      }
    });
    watch.start(10);
    QCOMPARE(LoadAndWaitForTitle(control, page), QString("done false null"));
    QVERIFY(!dialogSeen);
    QCOMPARE(control.Page()->SuppressedDialogs(), 3);
  }

  void pagesOpenNoWindows() {
    const QString page = WritePage(
        "popup.html", "<script>var w = window.open('about:blank');"
                      "document.title = w ? 'opened' : 'blocked';</script>");
    TWebBrowserControl control;
    QCOMPARE(LoadAndWaitForTitle(control, page), QString("blocked"));
  }

  void javascriptAddressesAreNotLoaded() {
    TWebBrowserControl control;
    QVERIFY(!control.Navigate(QUrl("javascript:document.title='ran'")));
    QVERIFY(!control.Navigate(QUrl("JavaScript:void(0)")));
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
