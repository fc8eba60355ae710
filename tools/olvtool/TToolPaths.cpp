#include "TToolPaths.h"

#include <QCoreApplication>
#include <QDir>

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

}  // namespace TToolPaths
