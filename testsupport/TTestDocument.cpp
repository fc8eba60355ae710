/*
 * Builds test documents by calling the engine through the wrapper. The constructor creates the
 * document, the add and password calls work on its handle, and Finish saves and closes it. A
 * handle of zero means that creation failed or that Finish already ran, and zero results from the
 * engine come back as false.
 */
#include "TTestDocument.h"

#include <QFile>

#include "TVSK_DllWrapper.h"

// The wrapper is held by reference, so it must outlive this object, whose destructor still calls
// it.
TTestDocument::TTestDocument(const TVSK_DllWrapper &dll, const QString &path)
    : FDll(dll), FPath(path) {
  FDocument = FDll.vsk_open_ex(QFile::encodeName(path).constData(), VSK_MODE_CREATE, nullptr, 0);
}

TTestDocument::~TTestDocument() {
  Finish();
}

QByteArray TTestDocument::ItemPath(const QString &item) {
  QByteArray path = "\\Organizer\\data\\";
  // "A\B" becomes "\Organizer\data\A\B\"; an empty item gives the data folder itself.
  if (!item.isEmpty()) path += item.toUtf8() + '\\';
  return path;
}

bool TTestDocument::AddItem(const QString &item, const QString &title, int32_t attr) {
  const vsk_handle folder = FDll.vsk_get_folder(FDocument, ItemPath(item).constData(), 1);
  if (folder == 0) return false;
  if (!title.isEmpty() && !FDll.vsk_entry_sethint(folder, title.toUtf8().constData())) return false;
  return attr == 0 || FDll.vsk_entry_setattr(folder, attr) != 0;
}

bool TTestDocument::AddFile(const QString &item, const QString &name, const QByteArray &content,
                            int32_t appAttr, int32_t attr) {
  if (FDll.vsk_get_folder(FDocument, ItemPath(item).constData(), 1) == 0) return false;
  const QString disk = FPath + ".import";
  {
    // The block closes the file, which writes out its buffer, before the engine reads it for the
    // import.
    QFile file(disk);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) return false;
  }
  const QByteArray path = ItemPath(item) + name.toUtf8();
  const vsk_handle entry =
      FDll.vsk_import_file(FDocument, QFile::encodeName(disk).constData(), path.constData(), -1, 0);
  QFile::remove(disk);
  if (entry == 0) return false;
  if (appAttr != 0 && FDll.vsk_entry_setappattr(entry, appAttr) == 0) return false;
  return attr == 0 || FDll.vsk_entry_setattr(entry, attr) != 0;
}

bool TTestDocument::SetPassword(const QString &password) {
  return FDll.vsk_set_passwd(FDocument, password.toUtf8().constData()) != 0;
}

bool TTestDocument::SetItemPassword(const QString &item, const QString &password) {
  return FDll.vsk_set_folderpasswd(FDocument, ItemPath(item).constData(),
                                   password.toUtf8().constData()) != 0;
}

bool TTestDocument::Finish() {
  // A second call does nothing and returns true, so the destructor can follow an explicit Finish.
  if (FDocument == 0) return true;
  const bool saved = FDll.vsk_save(FDocument) != 0;
  FDll.vsk_close(FDocument);
  FDocument = 0;
  return saved;
}

bool MakeDocument(const QString &path, const QStringList &items,
                  const QList<TDocumentFile> &files) {
  TVSK_DllWrapper dll(OLV_ENGINE_PATH);
  TTestDocument doc(dll, path);
  if (!doc.IsOpen()) return false;
  bool ok = true;
  for (const QString &item : items) ok = ok && doc.AddItem(item, item.section(QLatin1Char('\\'), -1));
  for (const TDocumentFile &file : files)
    ok = ok && doc.AddFile(file.item, file.name, file.content, file.appAttr);
  // Finish stands before ok so that the document is saved and closed even after a failed add.
  return doc.Finish() && ok;
}
