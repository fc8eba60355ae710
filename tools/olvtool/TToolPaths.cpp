#include "TToolPaths.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include "EOlvToolError.h"

namespace TToolPaths {

QString BesideTool(const QString &name) {
  return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}

QString DefaultEnginePath() {
#if defined(_WIN32)
  return BesideTool(QStringLiteral("vsk.dll"));
#else
  return BesideTool(QStringLiteral("vsk.so"));
#endif
}

void RequireRegularFile(const QString &path) {
  struct stat status {};
  if (::stat(QFile::encodeName(path).constData(), &status) != 0 || S_ISREG(status.st_mode)) return;
  const char *kind = S_ISDIR(status.st_mode)    ? "a folder"
                     : S_ISFIFO(status.st_mode) ? "a named pipe (FIFO)"
                     : S_ISCHR(status.st_mode)  ? "a character device"
                     : S_ISBLK(status.st_mode)  ? "a block device"
                     : S_ISSOCK(status.st_mode) ? "a socket"
                                                : "something else";
  throw EOlvToolError(
      QStringLiteral("%1: not a regular file but %2").arg(path, QLatin1String(kind)));
}

}  // namespace TToolPaths
