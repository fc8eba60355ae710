// A viewer for tests that run a self-viewing package as a process: the real main window, which
// prints the top-level titles of its outline once its own document is shown and then closes as
// the user would, so that the run ends through the normal shutdown.
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <memory>

#include "TMainForm.h"
#include "TMyTreeView.h"
#include "TVSK_DllWrapper.h"
#include "TViewerApplication.h"

int main(int argc, char **argv) {
  TViewerApplication application(argc, argv);
  TMainForm::TSetup setup;
  setup.parameters = QCoreApplication::arguments().mid(1);
  setup.listen = false;
  auto form = std::make_unique<TMainForm>(setup);
  form->show();
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (!form->DocumentOpen() || form->MyTreeView1->topLevelItemCount() == 0) return;
    poll.stop();
    std::printf("document %s\n", form->DocumentPath().toUtf8().constData());
    std::printf("engine %s\n", form->Engine() ? form->Engine()->Path().c_str() : "");
    for (int i = 0; i < form->MyTreeView1->topLevelItemCount(); ++i)
      std::printf("item %s\n", form->MyTreeView1->topLevelItem(i)->text(0).toUtf8().constData());
    std::fflush(stdout);
    form->close();
  });
  poll.start(10);
  QTimer::singleShot(60000, [] { QCoreApplication::exit(3); });
  const int status = QApplication::exec();
  form.reset();  // the shutdown: document closed, engine unloaded, run files removed
  return status;
}
