#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Runs the built olvtool as a user would and keeps what it said.
struct TToolRun {
  int ExitCode = -1;
  QByteArray Out;
  QString Err;
};

// asUser >= 0 runs the tool under that user id (for tests that need a folder the tool cannot
// read, which root always can). environment adds or replaces variables ("TMPDIR=/some/where").
TToolRun RunTool(const QStringList &arguments, int asUser = -1,
                 const QStringList &environment = {});
// Runs the tool with its standard output piped into the shell command reader, as in
// "olvtool cat DOC FILE | head -c5". Out is what reader wrote; ExitCode is the tool's status as
// a shell tells it: 128 + the number of the signal that ended it.
TToolRun RunToolPiped(const QStringList &arguments, const QString &reader,
                      const QStringList &environment = {});

QByteArray ReadAll(const QString &path);
void WriteAll(const QString &path, const QByteArray &bytes);
// The lines of text without the final empty one.
QStringList Lines(const QByteArray &text);
