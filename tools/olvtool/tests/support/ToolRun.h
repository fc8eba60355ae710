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
// read, which root always can).
TToolRun RunTool(const QStringList &arguments, int asUser = -1);

QByteArray ReadAll(const QString &path);
void WriteAll(const QString &path, const QByteArray &bytes);
// The lines of text without the final empty one.
QStringList Lines(const QByteArray &text);
