// Opens a document in the viewer's main window, selects one item and ends when the item's web
// page finished loading. Prints the time from the selection to that moment (milliseconds).
#include <QElapsedTimer>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "IWebBrowserControl.h"
#include "TFrame_WebBrowser.h"
#include "TMainForm.h"
#include "TMyTreeView.h"
#include "TOutline.h"
#include "TViewerApplication.h"

int main(int argc, char **argv) {
  TViewerApplication application(argc, argv);
  const QStringList arguments = QCoreApplication::arguments();
  if (arguments.size() != 3) {
    std::fprintf(stderr, "usage: olv_bench_webpage DOCUMENT ITEM\n");
    return 2;
  }
  TMainForm::TSetup setup;
  setup.listen = false;
  auto form = std::make_unique<TMainForm>(setup);
  form->show();
  if (!form->OpenDocument(arguments.at(1))) return 1;
  QTreeWidgetItem *node = form->Outline()->FindNodeByPath(
      QStringLiteral("\\Organizer\\data\\") + arguments.at(2) + QLatin1Char('\\'));
  if (!node) return 1;
  QElapsedTimer clock;
  clock.start();
  form->MyTreeView1->setCurrentItem(node);
  if (!form->Frame_WebBrowser || !form->Frame_WebBrowser->CppWebBrowser1) return 1;
  form->Frame_WebBrowser->CppWebBrowser1->SetLoadFinishedHandler([&clock](const QUrl &url, bool ok) {
    if (url.scheme() == QLatin1String("about")) return;
    std::fprintf(stderr, "selection to page loaded: %lld ms\n", (long long)clock.elapsed());
    std::_Exit(ok ? 0 : 1);
  });
  QTimer::singleShot(120000, [] { std::_Exit(1); });
  return QApplication::exec();
}
