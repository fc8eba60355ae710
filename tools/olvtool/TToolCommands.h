#pragma once

#include <QString>
#include <QStringList>

// The command-line layer of olvtool: parses a command and its options, runs it and turns every
// failure into a message on standard error and an exit status (0 done, 1 failed, 2 misused).
class TToolCommands {
 public:
  static int Run(const QStringList &arguments);

  static QString Usage();
  // The help of one command, or an empty text for an unknown command.
  static QString CommandHelp(const QString &command);

 private:
  struct TParsed {
    QStringList Positional;
    QStringList Flags;    // options without a value, such as --removed
    QString Manifest, PasswordFile, Pack;
    QString Viewer, Engine;  // toexe's pieces
    QString Scopes, Below;  // null when not given
    bool Help = false;
  };

  static TParsed Parse(const QString &command, const QStringList &arguments);
  static int Dispatch(const QString &command, const TParsed &parsed);
  static int Build(const TParsed &parsed);
  static int Inspect(const QString &command, const TParsed &parsed);
  static int Text(const TParsed &parsed);
  static int ToExe(const TParsed &parsed);
  static int Find(const TParsed &parsed);
};
