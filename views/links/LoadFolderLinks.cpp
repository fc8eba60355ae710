#include "LoadFolderLinks.h"

#include <QFile>
#include <memory>

#include "TAutoRemoveFile.h"
#include "TTempFile.h"
#include "TVSK_DllWrapper.h"
#include "__TFolderLinks.h"

int32_t LoadFolderLinks(__TFolderLinks &table, const TVSK_DllWrapper *dll, vsk_handle document) {
  table.Clear();
  if (!dll || document == 0) return -1;
  const QByteArray path = QByteArray("\\Organizer\\data\\") + __TFolderLinks::TableFileName;
  const vsk_handle file = dll->vsk_get_file(document, path.constData(), 0);
  if (file == 0) return 0;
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
