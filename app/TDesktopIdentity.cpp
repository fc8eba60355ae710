#include "TDesktopIdentity.h"

#include <QGuiApplication>

QIcon TDesktopIdentity::ApplicationIcon() {
  QIcon icon;
  for (int size : {16, 32, 48, 256})
    icon.addFile(QStringLiteral(":/icons/olvview-%1.png").arg(size), QSize(size, size));
  return icon;
}

void TDesktopIdentity::Apply() {
  QGuiApplication::setWindowIcon(ApplicationIcon());
  QGuiApplication::setDesktopFileName(QLatin1String(DesktopFileName));
}
