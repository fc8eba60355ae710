/*
 * Sorts the program's arguments in one pass into a mode, a document path and a list of unusable
 * parameters, and answers the help and version switches with text. Parse does not know those
 * switches, so InfoText has to be asked first.
 */
#include "TCommandLine.h"

#include <QFileInfo>

TCommandLine TCommandLine::Parse(const QStringList &parameters) {
  TCommandLine line;
  for (const QString &parameter : parameters) {
    if (parameter.isEmpty()) continue;
    line.hasParameters = true;
    // Switches match in upper or lower case; the path below keeps its spelling, since file names
    // can be case-sensitive.
    const QString lower = parameter.toLower();
    if (lower == QLatin1String("/view")) {
      line.mode = ViewMode;
    } else if (lower == QLatin1String("/toexe")) {
      line.mode = ConvertMode;
    } else {
      const QFileInfo info(parameter);
      // A directory counts as missing. With two existing files the later one replaces the earlier,
      // and likewise the last switch wins.
      if (info.exists() && !info.isDir())
        line.documentPath = parameter;
      else
        line.missingPaths << parameter;
    }
  }
  return line;
}

QString TCommandLine::InfoText(const QStringList &arguments) {
  for (const QString &argument : arguments) {
    if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) return HelpText();
    if (argument == QLatin1String("--version")) return VersionText();
  }
  return QString();
}

QString TCommandLine::HelpText() {
  return QStringLiteral(
      "Usage: olvview [/view | /toexe] [DOCUMENT]\n"
      "       olvview --help | --version\n"
      "\n"
      "Shows an Arbora outline document (.olv): its items, notes, attachments and item links.\n"
      "\n"
      "  DOCUMENT    the document to open; without one, the last document is reopened\n"
      "              when \"Load the last document on startup\" is set in View > Options\n"
      "  /view       open DOCUMENT for viewing (the default)\n"
      "  /toexe      convert DOCUMENT into a self-viewing executable beside it, then exit\n"
      "  -h, --help  print this help and exit\n"
      "  --version   print the version and exit\n");
}

QString TCommandLine::VersionText() {
  return QStringLiteral("olvview (Arbora Viewer) " OLV_VERSION "\n");
}
