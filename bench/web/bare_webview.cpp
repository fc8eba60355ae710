// The reference: a bare web view that loads a page from disk and ends when it finished loading.
// Prints the time from creating the view to that moment (milliseconds).
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWebEngineView>
#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv) {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: olv_bench_bare_webview PAGE\n");
    return 2;
  }
  QElapsedTimer clock;
  clock.start();
  QWebEngineView view;
  view.resize(573, 430);
  view.show();
  QObject::connect(&view, &QWebEngineView::loadFinished, [&clock](bool ok) {
    std::fprintf(stderr, "view to page loaded: %lld ms\n", (long long)clock.elapsed());
    std::_Exit(ok ? 0 : 1);
  });
  view.load(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[1])));
  QTimer::singleShot(120000, [] { std::_Exit(1); });
  return QApplication::exec();
}
