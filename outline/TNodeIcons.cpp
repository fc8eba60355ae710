#include "TNodeIcons.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QTreeWidgetItem>

#include "ImageFiles.h"
#include "ReadStoredFile.h"
#include "TBuiltInNodeIcons.h"
#include "TFindEntries.h"
#include "TNodeIconDelegate.h"
#include "TMyTreeView.h"
#include "TOutline.h"
#include "TVSK_DllWrapper.h"
#include "__TViewerOptions.h"

namespace {

// The bottom-left pixel's colour becomes transparent, then the image is cut to size from its
// top left; a smaller image leaves the rest transparent.
QImage MaskAndCut(const QImage &bitmap, int size) {
  QImage argb = bitmap.convertToFormat(QImage::Format_ARGB32);
  // Pixels are counted as stored: an "@2x" file name makes the reader halve the image's size.
  argb.setDevicePixelRatio(1);
  const QRgb key = argb.pixel(0, argb.height() - 1) & 0x00ffffffu;
  for (int y = 0; y < argb.height(); ++y) {
    auto *line = reinterpret_cast<QRgb *>(argb.scanLine(y));
    for (int x = 0; x < argb.width(); ++x)
      if ((line[x] & 0x00ffffffu) == key) line[x] = 0;
  }
  QImage cut(size, size, QImage::Format_ARGB32_Premultiplied);
  cut.fill(Qt::transparent);
  QPainter painter(&cut);
  painter.drawImage(0, 0, argb);
  return cut;
}

// A custom icon is a small bitmap; a larger file is not read.
constexpr qint64 kMaxCustomIconBytes = 1024 * 1024;

// The icon of a bitmap, with its doubled picture (may be null) for large sizes.
QIcon BitmapIcon(const QImage &bitmap, const QImage &doubled) {
  if (bitmap.isNull()) return QIcon();
  QIcon icon;
  const QPixmap normal = QPixmap::fromImage(MaskAndCut(bitmap, 16));
  icon.addPixmap(normal, QIcon::Normal);
  icon.addPixmap(normal, QIcon::Selected);
  if (!doubled.isNull()) {
    const QPixmap large = QPixmap::fromImage(MaskAndCut(doubled, 32));
    icon.addPixmap(large, QIcon::Normal);
    icon.addPixmap(large, QIcon::Selected);
  }
  return icon;
}

QString DoubledName(const QString &path) {
  const QFileInfo info(path);
  return info.dir().filePath(info.completeBaseName() + QStringLiteral("@2x.") + info.suffix());
}

}  // namespace

TNodeIcons::TNodeIcons(TOutline *outline, __TViewerOptions *options)
    : FOutline(outline), FOptions(options) {
  if (TMyTreeView *tree = FOutline->Tree()) {
    FDelegate = new TNodeIconDelegate(tree, this);
    tree->setItemDelegate(FDelegate);
  }
}

TNodeIcons::~TNodeIcons() {
  if (FDelegate) FDelegate->ForgetIcons();
}

QIcon TNodeIcons::LoadBitmapIcon(const QString &path) {
  const QImage bitmap = MyTools::ReadImageFile(path);
  if (bitmap.isNull()) return QIcon();
  const QString doubledPath = DoubledName(path);
  return BitmapIcon(bitmap, QFileInfo(doubledPath).isFile() ? MyTools::ReadImageFile(doubledPath)
                                                            : QImage());
}

QStringList TNodeIcons::ReadSchemeList(const QString &path) {
  QStringList names;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return names;
  while (!file.atEnd()) {
    const QString line = QString::fromUtf8(file.readLine()).trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1String("//")))
      continue;
    const QStringList parts = line.split(QLatin1Char(','));
    if (parts.size() == 2) names << parts[0] << parts[1];
  }
  return names;
}

int TNodeIcons::CustomIconNumber(const QString &fileName) {
  const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
  if (dot <= 0 || fileName.mid(dot).compare(QLatin1String(".bmp"), Qt::CaseInsensitive) != 0)
    return -1;
  const QString base = fileName.left(dot).toUpper();
  bool ok = false;
  const uint value = base.toUInt(&ok, 16);
  // Engine icon numbers are 32-bit signed; a larger number names no icon.
  if (!ok || value > 0x7fffffffu) return -1;
  if (QString::number(value, 16).toUpper() != base) return -1;
  return static_cast<int>(value);
}

void TNodeIcons::LoadSchemeIcons() {
  const QString folder = FOptions ? FOptions->NodeGlyphsPath() : QString();
  if (folder.isEmpty()) return;
  const QDir dir(folder);
  const QString list = dir.filePath(QLatin1String(SchemeListFile));
  if (!QFileInfo(list).isFile()) return;
  // A name whose image fails to load goes, so that names and images stay index for index.
  for (const QString &name : ReadSchemeList(list)) {
    const QIcon icon = LoadBitmapIcon(dir.filePath(name.trimmed() + QStringLiteral(".bmp")));
    if (icon.isNull()) continue;
    FSchemeNames << name;
    FImages << icon;
  }
}

void TNodeIcons::LoadCustomIcons() {
  TVSK_DllWrapper *dll = FOutline->Engine();
  const vsk_handle document = FOutline->Document();
  const QByteArray root(TOutline::RootPath);
  if (!dll || document == 0 || dll->vsk_get_folder(document, root.constData(), 0) == 0) return;
  TFindEntries files;
  if (FOutline->EnumFiles(QString::fromLatin1(root), &files, false) <= 0) return;
  for (const TFindEntries::TEntry &file : files.FileNames) {
    if (CustomIconNumber(file.Text) < 0) continue;
    // Read in memory, the picture's format told by its content.
    const QByteArray path = root + file.Text.toUtf8();
    QByteArray content;
    if (MyTools::ReadStoredFile(*dll, dll->vsk_get_file(document, path.constData(), 0),
                                kMaxCustomIconBytes, content) != MyTools::TStoredRead::Read ||
        content.isEmpty())
      continue;
    const QIcon icon = BitmapIcon(QImage::fromData(content), QImage());
    if (icon.isNull()) continue;
    FImages << icon;
    FCustomNames << file.Text.left(file.Text.lastIndexOf(QLatin1Char('.'))).toUpper();
  }
}

bool TNodeIcons::LoadNodeIcons() {
  DropNodeIcons();
  LoadSchemeIcons();
  // Without a scheme on disk the built-in images are the scheme, so that the standard icons
  // and the lock show wherever the program lies, beside a document's custom icons too.
  if (FSchemeNames.isEmpty()) {
    FSchemeNames = TBuiltInNodeIcons::StandardNames();
    for (int i = 0; i < TBuiltInNodeIcons::Count; ++i) FImages << TBuiltInNodeIcons::Icon(i);
  }
  LoadCustomIcons();
  if (!(FOptions && FOptions->TreeIconsVisible())) return false;
  SetAttached(true);
  return true;
}

void TNodeIcons::DropNodeIcons() {
  FImages.clear();
  FSchemeNames.clear();
  FCustomNames.clear();
  SetAttached(false);
}

void TNodeIcons::SetAttached(bool attached) {
  if (FAttached == attached) return;
  FAttached = attached;
  if (TMyTreeView *tree = FOutline->Tree()) {
    tree->doItemsLayout();
    tree->viewport()->update();
  }
}

int TNodeIcons::NodeIconIndex(QTreeWidgetItem *node) const {
  if (!node) return -1;
  QString name;
  const TVSK_DllWrapper *dll = FOutline->Engine();
  const vsk_handle document = FOutline->Document();
  if (dll && document != 0) {
    const QByteArray path = TOutline::ItemPath(node).toUtf8();
    if (!dll->vsk_isfolder_opened(document, path.constData())) {
      // Locked, by its own password or an ancestor's. Reaching the folder would ask for the
      // password while painting, so a node below a locked item keeps its standard icon.
      if (dll->vsk_isfolder_protected(document, path.constData())) {
        name = QStringLiteral("pwdprotected0");
        const int index = static_cast<int>(FSchemeNames.indexOf(name));
        if (index >= 0) return index;
      }
    } else if (const vsk_handle folder = dll->vsk_get_folder(document, path.constData(), 0)) {
      const int32_t number = dll->vsk_entry_getextra(folder, 0, -1);
      if (number >= 0) name = QString::number(number, 16).toUpper();
    }
  }
  if (!name.isEmpty()) {
    const qsizetype custom = FCustomNames.indexOf(name);
    if (custom >= 0) return static_cast<int>(custom + FSchemeNames.size());
  }
  const char *standard = !node->parent()             ? "root0"
                         : node->childCount() == 0 ? "leaf0"
                                                   : "folder0";
  return static_cast<int>(FSchemeNames.indexOf(QLatin1String(standard)));
}

int TNodeIcons::SelectedIndex(int index) const {
  if (index < 0) return -2;
  return index < FSchemeNames.size() ? index + 1 : index;
}
