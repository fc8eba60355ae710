/*
 * Fills a new engine document step by step through one handle, which the constructor opens and
 * Finish saves, closes and sets to zero.
 */
#include "TNoteDocument.h"

#include <QFile>

#include "TVSK_DllWrapper.h"

TNoteDocument::TNoteDocument(const TVSK_DllWrapper &dll, const QString &path)
    : FDll(dll), FPath(path) {
  FDocument = FDll.vsk_open_ex(QFile::encodeName(path).constData(), VSK_MODE_CREATE, nullptr, 0);
}

TNoteDocument::~TNoteDocument() {
  // The result is lost here, so a caller that needs to know whether the save succeeded calls
  // Finish itself.
  Finish();
}

QByteArray TNoteDocument::ItemPath(const QString &item) {
  QByteArray path = "\\Organizer\\data\\";
  // An empty item stands for the data folder itself; "A\B" gives \Organizer\data\A\B\.
  if (!item.isEmpty()) path += item.toUtf8() + '\\';
  return path;
}

bool TNoteDocument::AddItem(const QString &item, const QString &title) {
  const vsk_handle folder = FDll.vsk_get_folder(FDocument, ItemPath(item).constData(), 1);
  if (folder == 0) return false;
  return title.isEmpty() || FDll.vsk_entry_sethint(folder, title.toUtf8().constData()) != 0;
}

bool TNoteDocument::AddFile(const QString &item, const QString &name, const QByteArray &content,
                            int32_t appAttr) {
  const QString disk = FPath + ".import";
  {
    // The inner block closes the file, and so flushes it, before the engine imports it from disk.
    QFile file(disk);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) return false;
  }
  const QByteArray path = ItemPath(item) + name.toUtf8();
  const vsk_handle entry =
      FDll.vsk_import_file(FDocument, QFile::encodeName(disk).constData(), path.constData(), -1, 0);
  QFile::remove(disk);
  if (entry == 0) return false;
  return appAttr == 0 || FDll.vsk_entry_setappattr(entry, appAttr) != 0;
}

bool TNoteDocument::SetItemPassword(const QString &item, const QString &password) {
  return FDll.vsk_set_folderpasswd(FDocument, ItemPath(item).constData(),
                                   password.toUtf8().constData()) != 0;
}

bool TNoteDocument::Finish() {
  // Makes a second call harmless, such as the destructor's after an explicit Finish.
  if (FDocument == 0) return true;
  const bool saved = FDll.vsk_save(FDocument) != 0;
  FDll.vsk_close(FDocument);
  FDocument = 0;
  return saved;
}
