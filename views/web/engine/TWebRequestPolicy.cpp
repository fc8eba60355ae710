#include "TWebRequestPolicy.h"

#include <QDir>
#include <QFileInfo>

namespace {

// "." and ".." removed and symbolic links resolved as far as the path exists, so that a link
// inside the granted folder cannot lead out of it, whether or not the file is there.
QString CanonicalPath(const QString &path) {
  QString existing = QDir::cleanPath(path);
  QString rest;
  while (!existing.isEmpty() && !QFileInfo::exists(existing)) {
    const qsizetype slash = existing.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) return QDir::cleanPath(path);
    rest.prepend(existing.mid(slash));
    existing.truncate(slash);
  }
  const QString canonical = QFileInfo(existing.isEmpty() ? QStringLiteral("/") : existing)
                                .canonicalFilePath();
  if (canonical.isEmpty()) return QDir::cleanPath(path);
  if (canonical == QLatin1String("/")) return rest.isEmpty() ? canonical : rest;
  return canonical + rest;
}

}  // namespace

void TWebRequestPolicy::SetPageFolder(const QString &folder) {
  if (folder.isEmpty()) {
    FPageFolder.clear();
    return;
  }
  FPageFolder = CanonicalPath(folder);
  if (!FPageFolder.endsWith(QLatin1Char('/'))) FPageFolder += QLatin1Char('/');
}

QString TWebRequestPolicy::FolderOf(const QUrl &url) {
  if (!url.isLocalFile()) return QString();
  const QString path = QDir::cleanPath(url.toLocalFile());
  return path.isEmpty() ? QString() : QFileInfo(path).absolutePath();
}

bool TWebRequestPolicy::Allows(const QUrl &url) const {
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("about") || scheme == QLatin1String("data") ||
      scheme == QLatin1String("blob"))
    return true;
  if (scheme == QLatin1String("file")) return AllowsFile(url);
  if (FOffline) return false;
  return scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
         scheme == QLatin1String("ws") || scheme == QLatin1String("wss") ||
         scheme == QLatin1String("ftp");
}

bool TWebRequestPolicy::AllowsFile(const QUrl &url) const {
  if (FPageFolder.isEmpty()) return false;
  // A file URL naming another host is a network share, never a file of the page's folder.
  if (!url.host().isEmpty() && url.host() != QLatin1String("localhost")) return false;
  const QString path = url.toLocalFile();
  if (path.isEmpty()) return false;
  const QString canonical = CanonicalPath(path);
  return canonical.startsWith(FPageFolder) ||
         canonical + QLatin1Char('/') == FPageFolder;
}
