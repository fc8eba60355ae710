// Starts the viewer as olvview does, with the document named on the command line (or, packed
// as a self-viewing package, with its own document), and ends as soon as the window is on the
// screen showing that document's outline.
#include <QTimer>

#include <cstdlib>
#include <QTreeWidget>
#include <QWindow>

#include <cstdio>
#include <memory>

#include "TMainForm.h"
#include "TMyTreeView.h"
#include "TViewerApplication.h"

int main(int argc, char **argv) {
  TViewerApplication application(argc, argv);
  // Without a document it must be a self-viewing package, which opens its own.
  const QStringList parameters = QCoreApplication::arguments().mid(1);
  TMainForm::TSetup setup;
  setup.parameters = parameters;
  auto form = std::make_unique<TMainForm>(setup);
  form->show();
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWindow *window = form->windowHandle();
    if (window && window->isExposed() && form->DocumentOpen() &&
        form->MyTreeView1->topLevelItemCount() > 0)
      std::_Exit(0);  // the run ends here: shutdown is not part of start-up
  });
  poll.start(0);
  QTimer::singleShot(30000, [] { QCoreApplication::exit(1); });
  return QApplication::exec();
}
