#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "EOlvToolError.h"

// The command-line layer of olvtool: parses a command and its options, runs it and turns every
// failure into a message on standard error and an exit status (0 done, 1 failed, 2 misused).
// Help, version and toexe run here; the commands that read or write documents run in the
// module DocumentCommandsModule beside the tool (see TDocumentCommands).
class TToolCommands {
 public:
  static constexpr int KDone = 0, KFailed = 1, KMisused = 2;
  static constexpr const char *DocumentCommandsModule = "olvtool_commands.so";
  static constexpr const char *DocumentCommandsEntry = "olvtool_document_command";

  // A misused command line: told with the command's usage line.
  class EUsage : public EOlvToolError {
   public:
    using EOlvToolError::EOlvToolError;
  };

  struct TParsed {
    QStringList Positional;
    QStringList Flags;    // options without a value, such as --removed
    QString Manifest, PasswordFile, Pack;
    QString Viewer, Engine;  // toexe's pieces
    QString Scopes, Below;  // null when not given
    bool Help = false;
  };

  static int Run(const QStringList &arguments);
  // Runs work and turns what it throws into a message and an exit status.
  static int Guarded(const QString &command, const std::function<int()> &work);

  static QString Usage();
  // The help of one command, or an empty text for an unknown command.
  static QString CommandHelp(const QString &command);
  static void PrintOut(const QString &text);
  // "olvtool: text" on standard error.
  static void PrintError(const QString &text);

 private:
  static TParsed Parse(const QString &command, const QStringList &arguments);
  static int ToExe(const TParsed &parsed);
  static int RunDocumentCommand(const QString &command, const TParsed &parsed);
};
