// olv_make_node_scheme FOLDER
// Writes the viewer's own icon scheme into FOLDER: "treeicons.txt" and, for each of the eight
// standard images, NAME.bmp (16 by 16) and NAME@2x.bmp (32 by 32) for doubled pixel ratios, in
// a key colour at the bottom-left pixel that the viewer makes transparent.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <cstdio>

#include "TBuiltInNodeIcons.h"

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: olv_make_node_scheme FOLDER\n");
    return 2;
  }
  const QDir folder(QString::fromLocal8Bit(argv[1]));
  if (!QDir().mkpath(folder.path())) return 1;
  const QRgb key = qRgb(255, 0, 255);
  const QStringList names = TBuiltInNodeIcons::StandardNames();
  for (int i = 0; i < TBuiltInNodeIcons::Count; ++i) {
    if (!TBuiltInNodeIcons::SchemeBitmap(i, 16, key).save(folder.filePath(names[i] + ".bmp"), "BMP") ||
        !TBuiltInNodeIcons::SchemeBitmap(i, 32, key).save(folder.filePath(names[i] + "@2x.bmp"),
                                                           "BMP"))
      return 1;
  }
  QFile list(folder.filePath(QStringLiteral("treeicons.txt")));
  if (!list.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) return 1;
  QByteArray text =
      "; Arbora Viewer's own icon scheme: one line per pair of images, the normal image's name\n"
      "; and the selected image's name. Each image is NAME.bmp in this folder.\n";
  for (int i = 0; i + 1 < TBuiltInNodeIcons::Count; i += 2)
    text += names[i].toUtf8() + ',' + names[i + 1].toUtf8() + '\n';
  return list.write(text) == text.size() ? 0 : 1;
}
