#include <QCoreApplication>

#include "TToolCommands.h"

int main(int argc, char *argv[]) {
  QCoreApplication app(argc, argv);
  QStringList arguments = QCoreApplication::arguments();
  arguments.removeFirst();
  return TToolCommands::Run(arguments);
}
