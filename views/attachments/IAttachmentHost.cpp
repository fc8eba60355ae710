#include "IAttachmentHost.h"

#include <QDesktopServices>
#include <QUrl>

void IAttachmentHost::OpenWithDesktop(const QString &path) {
  QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
