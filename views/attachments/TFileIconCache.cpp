/*
 * Keeps icons and type names in a growing list, so that files of the same kind share one entry.
 * The lookups by extension, file name or content ask Find first, append an entry on a miss, and
 * return its index with its type name. An index is a position in the list: it stays good until
 * Clear, after which the same number may stand for another kind.
 */
#include "TFileIconCache.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPixmap>

#include "ShellTools.h"
#include "TextUtils.h"

namespace {

// An icon file's own pictures, when Qt can read them; a null icon otherwise. The kind comes
// from name, the bytes from content (null: none).
QIcon OwnIcon(const QString &name, QIODevice *content) {
  const QString extension = TFileIconCache::ExtensionOf(name).toLower();
  if (extension != QLatin1String(".ico") && extension != QLatin1String(".cur")) return QIcon();
  if (!content || !content->open(QIODevice::ReadOnly)) return QIcon();
  // The reader expects the format without the dot, so ".ico" becomes "ico".
  QImageReader reader(content, extension.mid(1).toLatin1());
  QIcon icon;
  // One read is tried even when the reader counts no pictures, and 16 pictures are the upper
  // limit. Unreadable ones are passed over.
  for (int i = 0; i < qMax(1, reader.imageCount()) && i < 16; ++i) {
    if (i > 0 && !reader.jumpToNextImage()) break;
    const QImage image = reader.read();
    if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
  }
  return icon;
}

}  // namespace

QString TFileIconCache::ExtensionOf(const QString &fileName) {
  const qsizetype slash = qMax(fileName.lastIndexOf(QLatin1Char('/')),
                               fileName.lastIndexOf(QLatin1Char('\\')));
  const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
  // A dot before the last slash belongs to a folder: "a.b/c" has no extension, while "x.tar.gz"
  // gives ".gz".
  return dot > slash ? fileName.mid(dot) : QString();
}

int TFileIconCache::Find(const QString &key) {
  // The first match wins. IsCached comes through here as well, so its hits also raise UseCount.
  for (TDocumentIcon &entry : FEntries) {
    if (MyTools::SameTextAscii(entry.Key, key)) {
      ++entry.UseCount;
      return entry.ImageIndex;
    }
  }
  return -1;
}

// Does not look for an existing entry; a second one under the same key would stay hidden behind
// the first, so callers ask Find beforehand.
int TFileIconCache::Add(const QString &diskPath, int keyKind) {
  TDocumentIcon entry;
  switch (keyKind) {
    case KeyExtension: entry.Key = ExtensionOf(diskPath); break;
    case KeyFileName: entry.Key = QFileInfo(diskPath).fileName(); break;
    case KeyPath: entry.Key = diskPath; break;
    default: throw 1;
  }
  QFile file(diskPath);
  // OwnIcon reads .ico and .cur only; .exe and .lnk come back null and get the desktop's icon.
  entry.Icon = HasOwnIcon(diskPath) && QFileInfo(diskPath).isFile() ? OwnIcon(diskPath, &file) : QIcon();
  if (entry.Icon.isNull()) entry.Icon = MyTools::FileIcon(diskPath);
  entry.TypeName = MyTools::FileTypeName(diskPath);
  // Taken before push_back, so the count equals the position the entry will have.
  entry.ImageIndex = Count();
  FEntries.push_back(std::move(entry));
  return FEntries.back().ImageIndex;
}

int TFileIconCache::IconByExtension(const QString &fileName, QString &typeName) {
  if (fileName.isEmpty()) return -1;
  int index = Find(ExtensionOf(fileName));
  // The desktop tells the kind by the name alone, so no file needs to exist for it.
  if (index < 0) index = Add(QFileInfo(fileName).fileName(), KeyExtension);
  typeName = TypeName(index);
  return index;
}

int TFileIconCache::IconByFileName(const QString &diskPath, QString &typeName) {
  int index = Find(diskPath);
  if (index < 0) index = Add(diskPath, KeyFileName);
  typeName = TypeName(index);
  return index;
}

int TFileIconCache::IconByContent(const QString &fileName, const QByteArray &content,
                                  QString &typeName) {
  // On a hit content is not looked at.
  int index = Find(fileName);
  if (index < 0) {
    TDocumentIcon entry;
    entry.Key = fileName;
    QBuffer buffer;
    buffer.setData(content);
    entry.Icon = OwnIcon(fileName, content.isEmpty() ? nullptr : &buffer);
    if (entry.Icon.isNull()) entry.Icon = MyTools::FileIcon(fileName);
    entry.TypeName = MyTools::FileTypeName(fileName);
    entry.ImageIndex = Count();
    FEntries.push_back(std::move(entry));
    index = FEntries.back().ImageIndex;
  }
  typeName = TypeName(index);
  return index;
}

bool TFileIconCache::HasOwnIcon(const QString &fileName) {
  const QString extension = ExtensionOf(fileName).toLower();
  return extension == QLatin1String(".exe") || extension == QLatin1String(".ico") ||
         extension == QLatin1String(".lnk") || extension == QLatin1String(".cur");
}

QIcon TFileIconCache::Icon(int index) const {
  // An index of -1, meaning no icon, gives a null icon.
  return index >= 0 && index < Count() ? FEntries[size_t(index)].Icon : QIcon();
}

QString TFileIconCache::TypeName(int index) const {
  return index >= 0 && index < Count() ? FEntries[size_t(index)].TypeName : QString();
}
