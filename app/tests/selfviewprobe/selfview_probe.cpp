// A viewer for tests that run a self-viewing package as a process: the real start-up (the
// warm-up, the application object, the main window made by TViewerApplication::Run), which
// reports what it shows once its document is open and then closes as the user would, so that
// the run ends through the normal shutdown. On standard output:
//   document PATH, engine PATH, item TITLE (each top-level item),
//   icon NAME<TAB>ICON (each top-level item's image by its scheme or custom name, or "none"),
//   web NAME<TAB>loaded|failed|no browser (each item of OLV_PROBE_WEB, engine names split by
//   "|", selected in turn and waited for),
//   maps LINE (the lines of /proc/self/maps that name OLV_PROBE_WATCH, a folder),
//   box TEXT (every message box; OLV_PROBE_ANSWER=no answers questions No, else Yes).
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <functional>

#include "IWebBrowserControl.h"
#include "MsgBox.h"
#include "TFrame_WebBrowser.h"
#include "TMainForm.h"
#include "TMyTreeView.h"
#include "TNodeIcons.h"
#include "TOutline.h"
#include "TStartupWarmup.h"
#include "TVSK_DllWrapper.h"
#include "TViewerApplication.h"

namespace {

void Print(const QString &line) {
  std::printf("%s\n", line.toUtf8().constData());
  std::fflush(stdout);
}

bool WaitFor(const std::function<bool()> &done, int milliseconds) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < milliseconds)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  return done();
}

QString IconName(TMainForm &form, QTreeWidgetItem *node) {
  const TNodeIcons *icons = form.NodeIcons();
  const int index = icons ? icons->NodeIconIndex(node) : -1;
  if (index < 0) return QStringLiteral("none");
  const int schemeCount = int(icons->SchemeNames().size());
  return index < schemeCount ? icons->SchemeNames().at(index)
                             : icons->CustomNames().value(index - schemeCount, QStringLiteral("none"));
}

QString ShowWebItem(TMainForm &form, const QString &name) {
  QTreeWidgetItem *node =
      form.Outline()->FindNodeByPath(QStringLiteral("\\Organizer\\data\\") + name + QLatin1Char('\\'));
  if (!node) return QStringLiteral("no item");
  // A navigation the pane replaces by the next one ends unfinished; the page counts as shown
  // once one of its loads finishes.
  bool loaded = false;
  const auto watch = [&loaded](const QUrl &url, bool ok) {
    if (ok && url.scheme() != QLatin1String("about")) loaded = true;
  };
  const auto control = [&form]() -> IWebBrowserControl * {
    return form.Frame_WebBrowser ? form.Frame_WebBrowser->CppWebBrowser1 : nullptr;
  };
  if (control()) control()->SetLoadFinishedHandler(watch);
  form.MyTreeView1->setCurrentItem(node);
  if (!control()) {
    // The pane and its browser are made for the first page; a browser that cannot be made
    // leaves the pane empty.
    if (!WaitFor([&] { return control() != nullptr; }, 30000)) return QStringLiteral("no browser");
    // Its first page may be done before anyone listens: the item is shown once more.
    control()->SetLoadFinishedHandler(watch);
    form.MyTreeView1->setCurrentItem(form.MyTreeView1->topLevelItem(0));  // a note
    WaitFor([&] { return !form.Frame_WebBrowser->isVisible(); }, 30000);
    form.MyTreeView1->setCurrentItem(node);
  }
  WaitFor([&loaded] { return loaded; }, 60000);
  control()->SetLoadFinishedHandler({});
  return loaded ? QStringLiteral("loaded") : QStringLiteral("failed");
}

void Report(TMainForm &form) {
  Print(QStringLiteral("document ") + form.DocumentPath());
  Print(QStringLiteral("engine ") + QString::fromStdString(form.Engine() ? form.Engine()->Path() : ""));
  for (int i = 0; i < form.MyTreeView1->topLevelItemCount(); ++i) {
    QTreeWidgetItem *node = form.MyTreeView1->topLevelItem(i);
    Print(QStringLiteral("item ") + node->text(0));
    Print(QStringLiteral("icon ") + node->text(0) + QLatin1Char('\t') + IconName(form, node));
  }
  for (const QString &name : qEnvironmentVariable("OLV_PROBE_WEB").split(QLatin1Char('|'), Qt::SkipEmptyParts))
    Print(QStringLiteral("web ") + name + QLatin1Char('\t') + ShowWebItem(form, name));
}

void ReportMaps() {
  const QString watch = qEnvironmentVariable("OLV_PROBE_WATCH");
  QFile maps(QStringLiteral("/proc/self/maps"));
  if (watch.isEmpty() || !maps.open(QIODevice::ReadOnly)) return;
  for (const QString &line : QString::fromUtf8(maps.readAll()).split(QLatin1Char('\n')))
    if (line.contains(watch)) Print(QStringLiteral("maps ") + line);
}

}  // namespace

int main(int argc, char **argv) {
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  TStartupWarmup warmup(arguments);
  TViewerApplication application(argc, argv);
  warmup.ApplicationReady();
  MyTools::TMsgBoxRecorder boxes(qEnvironmentVariable("OLV_PROBE_ANSWER") == QLatin1String("no")
                                     ? MyTools::ButtonNo
                                     : MyTools::ButtonYes);
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    for (QWidget *widget : QApplication::topLevelWidgets()) {
      auto *form = qobject_cast<TMainForm *>(widget);
      if (!form || !form->DocumentOpen() || form->MyTreeView1->topLevelItemCount() == 0) continue;
      poll.stop();
      Report(*form);
      ReportMaps();
      form->close();
      return;
    }
  });
  poll.start(10);
  QTimer::singleShot(120000, [] { QCoreApplication::exit(3); });
  const int status = TViewerApplication::Run(QCoreApplication::arguments().mid(1));
  ReportMaps();
  for (const QString &text : boxes.Texts()) Print(QStringLiteral("box ") + text);
  return status;
}
