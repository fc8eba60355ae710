/*
 * Maps an entry's original name to the name it is stored under, folder by folder. Load reads the
 * table from an open document in chunks and hands the bytes to Parse, which feeds each well-formed
 * line to Add. Add fills the lookup hash and the table text side by side. StoredName builds its
 * key just as Add does, so a lookup succeeds whatever the ASCII case of the folder path.
 */
#include "TRenamedFiles.h"

#include <QList>

namespace {

// The table is a few lines; anything far larger is not one.
constexpr int64_t KMaxTableBytes = 16 * 1024 * 1024;

// ASCII letters fold, as the engine's own path lookup does.
QString FoldPath(const QString &path) {
  QString folded = path;
  for (QChar &c : folded)
    if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) c = QChar(c.unicode() + ('a' - 'A'));
  if (!folded.endsWith(QLatin1Char('\\'))) folded += QLatin1Char('\\');
  return folded;
}

int32_t VSKCALL AppendChunk(const void *data, int32_t size, void *context) {
  static_cast<QByteArray *>(context)->append(static_cast<const char *>(data), size);
  return 1;
}

}  // namespace

QString TRenamedFiles::Key(const QString &folderPath, const QString &original) {
  // Only the folder is folded: "\A" and "\a\" give the same key, while "FAQ.html" and "faq.html"
  // stay apart.
  return FoldPath(folderPath) + QLatin1Char('\t') + original;
}

void TRenamedFiles::Add(const QString &folderPath, const QString &original, const QString &stored) {
  // A repeated key replaces the stored name in the hash, while FText gains another line.
  FStored.insert(Key(folderPath, original), stored);
  FText += (folderPath + QLatin1Char('\t') + original + QLatin1Char('\t') + stored +
            QLatin1Char('\n'))
               .toUtf8();
}

QString TRenamedFiles::StoredName(const QString &folderPath, const QString &name) const {
  return FStored.value(Key(folderPath, name), name);
}

TRenamedFiles TRenamedFiles::Parse(const QByteArray &table) {
  TRenamedFiles renamed;
  for (const QByteArray &raw : table.split('\n')) {
    const QList<QByteArray> fields = (raw.endsWith('\r') ? raw.chopped(1) : raw).split('\t');
    if (fields.size() != 3 || fields[0].isEmpty() || fields[1].isEmpty() || fields[2].isEmpty())
      continue;
    renamed.Add(QString::fromUtf8(fields[0]), QString::fromUtf8(fields[1]),
                QString::fromUtf8(fields[2]));
  }
  return renamed;
}

TRenamedFiles TRenamedFiles::Load(const TVSK_DllWrapper &dll, vsk_handle doc) {
  if (doc == 0) return {};
  const QByteArray path = QByteArray("\\Organizer\\data\\") + TableName;
  const vsk_handle file = dll.vsk_get_file(doc, path.constData(), 0);
  if (file == 0) return {};
  const int64_t size = dll.vsk_file_getsize(file, VSK_SIZE_STORED);
  // A negative size means failure; the upper limit keeps reserve from asking for a huge block.
  if (size < 0 || size > KMaxTableBytes) return {};
  QByteArray table;
  table.reserve(size);
  if (dll.vsk_file_readchunks(file, AppendChunk, &table) < 0) return {};
  return Parse(table);
}
