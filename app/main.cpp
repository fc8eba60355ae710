/*
 * Prints the answer to an information switch and ends before any application object exists;
 * otherwise starts the warm-up, makes the application object and runs the viewer.
 */
#include <cstdio>

#include "TCommandLine.h"
#include "TStartupWarmup.h"
#include "TViewerApplication.h"

int main(int argc, char **argv) {
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  if (const QString info = TCommandLine::InfoText(arguments); !info.isEmpty()) {
    std::fputs(info.toLocal8Bit().constData(), stdout);
    return 0;
  }
  TStartupWarmup warmup(arguments);
  TViewerApplication application(argc, argv);
  warmup.ApplicationReady();
  return TViewerApplication::Run(QCoreApplication::arguments().mid(1));
}
