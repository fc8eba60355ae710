/*
 * Loads a picture in the format its suffix names and, without a suffix or when that read fails,
 * lets the content decide the format.
 */
#include "ImageFiles.h"

#include <QFileInfo>
#include <QImageReader>

namespace MyTools {

QImage ReadImageFile(const QString &path) {
  const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
  if (!suffix.isEmpty()) {
    QImageReader named(path, suffix);
    named.setAutoDetectImageFormat(false);
    QImage image;
    if (named.read(&image)) return image;
  }
  QImageReader detected(path);
  detected.setDecideFormatFromContent(true);
  return detected.read();
}

}  // namespace MyTools
