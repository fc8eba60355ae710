#include "TBuiltInNodeIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// Every image is drawn on a 16 by 16 grid, lines on half units so that they meet the pixels
// at 16 pixels, and nothing touches the bottom-left pixel, the key colour of a scheme bitmap.
const QColor Outline(0x3c, 0x46, 0x50);

void DrawRoot(QPainter &p, bool selected) {
  // A rounded tile holding a small tree of three nodes.
  p.setPen(QPen(QColor(0x1f, 0x4e, 0x79), 1));
  p.setBrush(selected ? QColor(0x4f, 0x9c, 0xf0) : QColor(0x36, 0x7c, 0xc7));
  p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 2.5, 2.5);
  p.setPen(QPen(Qt::white, 1));
  p.drawLine(QPointF(5.5, 5), QPointF(5.5, 11.5));
  p.drawLine(QPointF(5.5, 8.5), QPointF(9, 8.5));
  p.drawLine(QPointF(5.5, 11.5), QPointF(9, 11.5));
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(5.5, 4.5), 1.8, 1.8);
  p.setBrush(selected ? QColor(0xff, 0xe0, 0x66) : QColor(0xb8, 0xe9, 0x86));
  p.drawEllipse(QPointF(10.5, 8.5), 1.8, 1.8);
  p.setBrush(QColor(0xff, 0xd0, 0x4a));
  p.drawEllipse(QPointF(10.5, 11.5), 1.8, 1.8);
}

void DrawFolder(QPainter &p, bool open) {
  const QColor back(0xd9, 0x9a, 0x2b), front(0xf5, 0xc2, 0x4c);
  p.setPen(QPen(QColor(0x8a, 0x5a, 0x0a), 1));
  QPainterPath body;
  body.moveTo(1.5, 3.5);
  body.lineTo(6, 3.5);
  body.lineTo(7.5, 5);
  body.lineTo(14.5, 5);
  body.lineTo(14.5, 13.5);
  body.lineTo(1.5, 13.5);
  body.closeSubpath();
  p.setBrush(open ? back : front);
  p.drawPath(body);
  if (!open) {
    p.setPen(QPen(QColor(0xff, 0xe6, 0x9e), 1));
    p.drawLine(QPointF(2.5, 6.5), QPointF(13.5, 6.5));
    return;
  }
  // The open flap lies forward over the body.
  p.setBrush(Qt::white);
  p.setPen(Qt::NoPen);
  p.drawRect(QRectF(3, 6, 10, 4));
  p.setPen(QPen(QColor(0x8a, 0x5a, 0x0a), 1));
  QPainterPath flap;
  flap.moveTo(3.5, 8.5);
  flap.lineTo(15.5, 8.5);
  flap.lineTo(13.5, 13.5);
  flap.lineTo(1.5, 13.5);
  flap.closeSubpath();
  p.setBrush(front);
  p.drawPath(flap);
}

void DrawLeaf(QPainter &p, bool selected) {
  // A page with a folded corner and three lines of text.
  QPainterPath page;
  page.moveTo(3.5, 1.5);
  page.lineTo(10, 1.5);
  page.lineTo(13.5, 5);
  page.lineTo(13.5, 14.5);
  page.lineTo(3.5, 14.5);
  page.closeSubpath();
  p.setPen(QPen(Outline, 1));
  p.setBrush(selected ? QColor(0xdd, 0xee, 0xff) : QColor(0xfc, 0xfc, 0xfa));
  p.drawPath(page);
  QPainterPath fold;
  fold.moveTo(9.5, 1.5);
  fold.lineTo(9.5, 5.5);
  fold.lineTo(13.5, 5.5);
  p.setBrush(Qt::NoBrush);
  p.drawPath(fold);
  p.setPen(QPen(selected ? QColor(0x1f, 0x6f, 0xd0) : QColor(0x8a, 0x9a, 0xaa), 1));
  for (double y : {7.5, 9.5, 11.5}) p.drawLine(QPointF(5.5, y), QPointF(y < 11 ? 11.5 : 9.5, y));
}

void DrawLock(QPainter &p, bool selected) {
  // A padlock: the shackle above, the body with a keyhole below.
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(0x6b, 0x72, 0x7a), 2, Qt::SolidLine, Qt::FlatCap));
  QPainterPath shackle;
  shackle.moveTo(5, 8);
  shackle.lineTo(5, 5);
  shackle.arcTo(QRectF(5, 2, 6, 6), 180, -180);
  shackle.lineTo(11, 8);
  p.drawPath(shackle);
  p.setPen(QPen(QColor(0x7a, 0x52, 0x00), 1));
  p.setBrush(selected ? QColor(0xff, 0xd8, 0x4d) : QColor(0xe0, 0xa8, 0x1e));
  p.drawRoundedRect(QRectF(2.5, 7.5, 11, 7), 1.5, 1.5);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x4a, 0x32, 0x00));
  p.drawEllipse(QPointF(8, 10.3), 1.3, 1.3);
  p.drawRect(QRectF(7.4, 10.5, 1.2, 2.5));
}

}  // namespace

QStringList TBuiltInNodeIcons::StandardNames() {
  return {QStringLiteral("root0"),   QStringLiteral("root1"), QStringLiteral("folder0"),
          QStringLiteral("folder1"), QStringLiteral("leaf0"), QStringLiteral("leaf1"),
          QStringLiteral("pwdprotected0"), QStringLiteral("pwdprotected1")};
}

QImage TBuiltInNodeIcons::Image(int index, int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  if (index < 0 || index >= Count || size <= 0) return image;
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 16.0, size / 16.0);
  const bool selected = index % 2 == 1;
  switch (index / 2) {
    case 0: DrawRoot(p, selected); break;
    case 1: DrawFolder(p, selected); break;
    case 2: DrawLeaf(p, selected); break;
    default: DrawLock(p, selected); break;
  }
  return image;
}

QIcon TBuiltInNodeIcons::Icon(int index) {
  QIcon icon;
  for (int size : {16, 32, 48}) {
    const QPixmap pixmap = QPixmap::fromImage(Image(index, size));
    // The selected mode gets the image as drawn: the style's tint would hide the difference
    // between the normal and the selected image.
    icon.addPixmap(pixmap, QIcon::Normal);
    icon.addPixmap(pixmap, QIcon::Selected);
  }
  return icon;
}

QImage TBuiltInNodeIcons::SchemeBitmap(int index, int size, QRgb key) {
  const QImage drawn = Image(index, size).convertToFormat(QImage::Format_ARGB32);
  QImage bitmap(size, size, QImage::Format_RGB32);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const QRgb pixel = drawn.pixel(x, y);
      bitmap.setPixel(x, y, qAlpha(pixel) >= 128 ? (pixel | 0xff000000u) : key);
    }
  }
  bitmap.setPixel(0, size - 1, key);
  return bitmap;
}
