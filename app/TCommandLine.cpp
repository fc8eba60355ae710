#include "TCommandLine.h"

#include <QFileInfo>

TCommandLine TCommandLine::Parse(const QStringList &parameters) {
  TCommandLine line;
  for (const QString &parameter : parameters) {
    if (parameter.isEmpty()) continue;
    line.hasParameters = true;
    const QString lower = parameter.toLower();
    if (lower == QLatin1String("/view")) {
      line.mode = ViewMode;
    } else if (lower == QLatin1String("/toexe")) {
      line.mode = ConvertMode;
    } else {
      const QFileInfo info(parameter);
      if (info.exists() && !info.isDir()) line.documentPath = parameter;
    }
  }
  return line;
}
