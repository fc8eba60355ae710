/*
 * Writes test documents through the real engine: MakeDocument creates the file, makes one titled
 * folder per item, has AddFile import the files and saves once at the end.
 */
#include "AppTestSupport.h"

#include <QFile>

#include "TVSK_DllWrapper.h"

namespace {

// "A\B" becomes \Organizer\data\A\B\, and the closing backslash lets AddFile append a file name
// directly.
QByteArray ItemPath(const QString &item) {
  return "\\Organizer\\data\\" + item.toUtf8() + '\\';
}

bool AddFile(const TVSK_DllWrapper &dll, vsk_handle doc, const QString &documentPath,
             const TDocumentFile &file) {
  const QString disk = documentPath + ".import";
  {
    // The engine imports from disk, so the inner block closes the file, and thereby flushes it,
    // before the import reads it.
    QFile out(disk);
    if (!out.open(QIODevice::WriteOnly) || out.write(file.content) != file.content.size())
      return false;
  }
  if (dll.vsk_get_folder(doc, ItemPath(file.item).constData(), 1) == 0) return false;
  const QByteArray path = ItemPath(file.item) + file.name.toUtf8();
  const vsk_handle entry =
      dll.vsk_import_file(doc, QFile::encodeName(disk).constData(), path.constData(), -1, 0);
  QFile::remove(disk);
  return entry != 0 && (file.appAttr == 0 || dll.vsk_entry_setappattr(entry, file.appAttr) != 0);
}

}  // namespace

bool MakeDocument(const QString &path, const QStringList &items,
                  const QList<TDocumentFile> &files) {
  TVSK_DllWrapper dll(OLV_ENGINE_PATH);
  const vsk_handle doc = dll.vsk_open_ex(path.toUtf8().constData(), VSK_MODE_CREATE, nullptr, 0);
  if (doc == 0) return false;
  bool ok = true;
  for (const QString &item : items) {
    const vsk_handle entry = dll.vsk_get_folder(doc, ItemPath(item).constData(), 1);
    // The last part is the title: "A\B" gives "B".
    const QString title = item.section(QLatin1Char('\\'), -1);
    ok = ok && entry != 0 && dll.vsk_entry_sethint(entry, title.toUtf8().constData()) != 0;
  }
  for (const TDocumentFile &file : files) ok = ok && AddFile(dll, doc, path, file);
  // The save stands first so that it runs even after an earlier failure.
  ok = dll.vsk_save(doc) != 0 && ok;
  dll.vsk_close(doc);
  return ok;
}
