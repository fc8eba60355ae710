#include "IAttachmentHost.h"

#include <QDesktopServices>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace {

// Whether the desktop has a program set for the type of the file at path or for a type that
// type derives from (text/plain for a C source). Without xdg-mime it cannot tell, and says yes.
bool DesktopHasProgramFor(const QString &path) {
  const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
  if (xdgMime.isEmpty()) return true;
  const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
  const QStringList names = QStringList{type.name()} + type.allAncestors();
  for (const QString &name : names) {
    QProcess query;
    query.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), name});
    if (!query.waitForFinished(5000)) return true;
    if (!query.readAllStandardOutput().trimmed().isEmpty()) return true;
  }
  return false;
}

}  // namespace

bool IAttachmentHost::OpenWithDesktop(const QString &path) {
  if (!DesktopHasProgramFor(path)) return false;
  QDesktopServices::openUrl(QUrl::fromLocalFile(path));
  return true;
}
