#include "LoadFolderLinks.h"

#include "TVSK_DllWrapper.h"
#include "__TFolderLinks.h"

namespace {

int32_t VSKCALL ReadPiece(const void *data, int32_t size, void *context) {
  static_cast<__TFolderLinks *>(context)->AppendText(
      QByteArrayView(static_cast<const char *>(data), size));
  return 1;
}

}  // namespace

int32_t LoadFolderLinks(__TFolderLinks &table, const TVSK_DllWrapper *dll, vsk_handle document) {
  table.Clear();
  if (!dll || document == 0) return -1;
  const QByteArray path = QByteArray("\\Organizer\\data\\") + __TFolderLinks::TableFileName;
  const vsk_handle file = dll->vsk_get_file(document, path.constData(), 0);
  if (file == 0) return 0;
  // The engine hands the unpacked content over piece by piece, read as it comes; it never goes
  // through a file. An engine without the chunk reader fails here.
  table.BeginText(dll->vsk_file_getsize(file, VSK_SIZE_STORED));
  if (dll->vsk_file_readchunks(file, &ReadPiece, &table) < 0) {
    table.Clear();
    return -1;
  }
  return table.EndText();
}
