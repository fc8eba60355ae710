#include "TDesktopIdentity.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <map>

#include "ImageFiles.h"

namespace {

// The application icon's pictures, each read from its file only when a size is first asked
// for: the start-up does not decode 256-pixel pictures that nothing shows.
class TFileSizesIconEngine : public QIconEngine {
 public:
  explicit TFileSizesIconEngine(std::map<int, QString> files) : FFiles(std::move(files)) {}

  QPixmap pixmap(const QSize &size, QIcon::Mode, QIcon::State) override {
    if (FFiles.empty() || size.isEmpty()) return QPixmap();
    const int wanted = qMax(size.width(), size.height());
    // The smallest picture at least as large as asked, else the largest.
    auto file = FFiles.lower_bound(wanted);
    if (file == FFiles.end()) file = std::prev(FFiles.end());
    QPixmap &picture = FPictures[file->first];
    if (picture.isNull()) picture = QPixmap::fromImage(MyTools::ReadImageFile(file->second));
    if (picture.isNull() || picture.size() == size) return picture;
    return picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }

  void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override {
    painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
  }

  QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override {
    const int wanted = qMin(size.width(), size.height());
    auto file = FFiles.lower_bound(wanted);
    if (file != FFiles.end() && file->first == wanted) return QSize(wanted, wanted);
    return size;
  }

  QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
    QList<QSize> sizes;
    for (const auto &[side, path] : FFiles) sizes << QSize(side, side);
    return sizes;
  }

  QIconEngine *clone() const override { return new TFileSizesIconEngine(*this); }
  QString key() const override { return QStringLiteral("TFileSizesIconEngine"); }

 private:
  std::map<int, QString> FFiles;  // side in pixels -> file
  std::map<int, QPixmap> FPictures;
};

}  // namespace

QIcon TDesktopIdentity::ApplicationIcon() {
  std::map<int, QString> files;
  for (int size : {16, 32, 48, 256})
    files[size] = QStringLiteral(":/icons/olvview-%1.png").arg(size);
  return QIcon(new TFileSizesIconEngine(std::move(files)));
}

void TDesktopIdentity::Apply() {
  QGuiApplication::setWindowIcon(ApplicationIcon());
  QGuiApplication::setDesktopFileName(QLatin1String(DesktopFileName));
}
