// A viewer for tests that run a self-viewing package as a process: the real start-up (the
// warm-up, the application object, the main window made by TViewerApplication::Run), which
// reports what it shows once its document is open and then closes as the user would, so that
// the run ends through the normal shutdown. On standard output:
//   document PATH, engine PATH, item TITLE (each top-level item),
//   icon NAME<TAB>ICON (each top-level item's image by its scheme or custom name, or "none"),
//   web NAME<TAB>loaded|failed|no browser (each item of OLV_PROBE_WEB, engine names split by
//   "|", selected in turn; loaded once the browser shows the document's page with text in it),
//   maps LINE (the lines of /proc/self/maps that name OLV_PROBE_WATCH, a folder),
//   box TEXT (every message box; OLV_PROBE_ANSWER=no answers questions No, else Yes).
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <functional>
#include <memory>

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

// Shows the item and waits for its page: loaded once the browser shows one of the document's
// pages (our own scheme, not an error page) with text in it.
QString ShowWebItem(TMainForm &form, const QString &name) {
  QTreeWidgetItem *node =
      form.Outline()->FindNodeByPath(QStringLiteral("\\Organizer\\data\\") + name + QLatin1Char('\\'));
  if (!node) return QStringLiteral("no item");
  form.MyTreeView1->setCurrentItem(node);
  const auto control = [&form]() -> IWebBrowserControl * {
    return form.Frame_WebBrowser ? form.Frame_WebBrowser->CppWebBrowser1 : nullptr;
  };
  // The pane and its browser are made for the first page; a browser that cannot be made
  // leaves the pane empty.
  if (!WaitFor([&] { return control() != nullptr; }, 30000)) return QStringLiteral("no browser");
  // Shared with answers that may come after the wait gave up.
  struct TState {
    bool shown = false, asking = false;
  };
  const auto state = std::make_shared<TState>();
  WaitFor([&] {
    if (!state->asking && control()->Url().scheme() == QLatin1String("olv")) {
      state->asking = true;
      control()->RunJavaScript(QStringLiteral("document.body ? document.body.innerText.length : 0"),
                               [state](const QVariant &length) {
                                 state->shown = length.toInt() > 0;
                                 state->asking = false;
                               });
    }
    return state->shown;
  }, 60000);
  return state->shown ? QStringLiteral("loaded") : QStringLiteral("failed");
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
