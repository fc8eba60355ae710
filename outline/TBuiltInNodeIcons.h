#pragma once

#include <QIcon>
#include <QImage>
#include <QStringList>

// The eight standard node images drawn by this program, in the order of StandardNames: each
// pair is the normal and the selected image of a top-level node, a node with children, a
// node without children and a protected item not yet opened. They are drawn as shapes, so
// they stay crisp at any device pixel ratio.
class TBuiltInNodeIcons {
 public:
  static constexpr int Count = 8;
  static QStringList StandardNames();

  // Image index drawn size by size pixels on a transparent background.
  static QImage Image(int index, int size);
  // Image index at 16, 32 and 48 pixels, for the normal and the selected mode alike.
  static QIcon Icon(int index);
  // Image index as a bitmap of an icon scheme: size by size pixels, the bottom-left pixel and
  // every transparent pixel in key colour, no partly transparent pixels.
  static QImage SchemeBitmap(int index, int size, QRgb key);
};
