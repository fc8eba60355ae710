#pragma once

#include <QString>
#include <QStringList>

// What the command line asks for: "/view" (the default) or "/toexe", and the last parameter
// that names an existing file. Parameters that are empty are not counted; a file that does not
// exist is ignored.
struct TCommandLine {
  enum TMode { ViewMode, ConvertMode };

  TMode mode = ViewMode;
  QString documentPath;
  // True when at least one non-empty parameter was given: the last document is then not
  // reopened, even when no parameter named a file.
  bool hasParameters = false;
  // Parameters that are neither a switch nor an existing file, in their order.
  QStringList missingPaths;

  // parameters: the program's arguments without the program itself.
  static TCommandLine Parse(const QStringList &parameters);

  // "--help" (or "-h") and "--version" are answered before any window exists, so they work
  // without a display: the text for the first of them among arguments (argv without the
  // program), empty when there is none.
  static QString InfoText(const QStringList &arguments);
  static QString HelpText();
  static QString VersionText();
};
