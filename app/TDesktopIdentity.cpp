#include "TDesktopIdentity.h"

#include <QGuiApplication>
#include <QPixmap>

#include "ImageFiles.h"

QIcon TDesktopIdentity::ApplicationIcon() {
  QIcon icon;
  for (int size : {16, 32, 48, 256})
    icon.addPixmap(QPixmap::fromImage(
        MyTools::ReadImageFile(QStringLiteral(":/icons/olvview-%1.png").arg(size))));
  return icon;
}

void TDesktopIdentity::Apply() {
  QGuiApplication::setWindowIcon(ApplicationIcon());
  QGuiApplication::setDesktopFileName(QLatin1String(DesktopFileName));
}
