#pragma once

#include <QImage>
#include <QString>

namespace MyTools {

// The picture in the file at path, read in the format its suffix names (a .bmp as BMP, a .png
// as PNG); only when that fails are the image plugins asked to recognise the content. Reading
// by name alone would load every image plugin first, which costs the start-up several
// milliseconds for the program's own icons. A null image when nothing can read it.
QImage ReadImageFile(const QString &path);

}  // namespace MyTools
