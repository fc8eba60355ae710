#include "AppTestSupport.h"

#include "TVSK_DllWrapper.h"

bool MakeDocument(const QString &path, const QStringList &items) {
  TVSK_DllWrapper dll(OLV_ENGINE_PATH);
  const vsk_handle doc = dll.vsk_open_ex(path.toUtf8().constData(), VSK_MODE_CREATE, nullptr, 0);
  if (doc == 0) return false;
  bool ok = true;
  for (const QString &item : items) {
    const QByteArray folder = "\\Organizer\\data\\" + item.toUtf8() + '\\';
    const vsk_handle entry = dll.vsk_get_folder(doc, folder.constData(), 1);
    const QString title = item.section(QLatin1Char('\\'), -1);
    ok = ok && entry != 0 && dll.vsk_entry_sethint(entry, title.toUtf8().constData()) != 0;
  }
  ok = dll.vsk_save(doc) != 0 && ok;
  dll.vsk_close(doc);
  return ok;
}
