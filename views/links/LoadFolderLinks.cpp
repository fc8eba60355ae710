#include "LoadFolderLinks.h"

#include <QFile>
#include <memory>

#include "TAutoRemoveFile.h"
#include "TTempFile.h"
#include "TVSK_DllWrapper.h"
#include "__TFolderLinks.h"

namespace {

int32_t VSKCALL ReadPiece(const void *data, int32_t size, void *context) {
  static_cast<__TFolderLinks *>(context)->AppendText(
      QByteArrayView(static_cast<const char *>(data), size));
  return 1;
}

// Through a temporary copy, for an engine without the chunk reader.
int32_t LoadThroughCopy(__TFolderLinks &table, const TVSK_DllWrapper *dll, vsk_handle file) {
  QString name;
  try {
    TTempFile temp;
    name = temp.GetTempName();
  } catch (...) {
    return -1;
  }
  if (name.isEmpty()) return -1;
  const TAutoRemoveFile removal(name, true);
  // The export gives the number of bytes written: 0 is an empty table, not a failure.
  const int32_t written = dll->vsk_file_exportto(file, QFile::encodeName(name).constData());
  if (written < 0) return -1;
  return written == 0 ? 0 : table.LoadFromFile(name);
}

}  // namespace

int32_t LoadFolderLinks(__TFolderLinks &table, const TVSK_DllWrapper *dll, vsk_handle document) {
  table.Clear();
  if (!dll || document == 0) return -1;
  const QByteArray path = QByteArray("\\Organizer\\data\\") + __TFolderLinks::TableFileName;
  const vsk_handle file = dll->vsk_get_file(document, path.constData(), 0);
  if (file == 0) return 0;
  if (!dll->Slot(TVSK_DllWrapper::e_vsk_file_readchunks)) return LoadThroughCopy(table, dll, file);
  // The engine hands the unpacked content over piece by piece, read as it comes.
  table.BeginText(dll->vsk_file_getsize(file, VSK_SIZE_STORED));
  if (dll->vsk_file_readchunks(file, &ReadPiece, &table) < 0) {
    table.Clear();
    return -1;
  }
  return table.EndText();
}
