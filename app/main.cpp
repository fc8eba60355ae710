#include "TViewerApplication.h"

int main(int argc, char **argv) {
  TViewerApplication application(argc, argv);
  return TViewerApplication::Run(QCoreApplication::arguments().mid(1));
}
