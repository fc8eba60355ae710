/*
 * Starts the built olvtool as a child process for tests and gathers its exit code, output and
 * error text. Both runners set null input, a merged environment and a new session, start the
 * process and pass it to Finish, which waits and fills the result. The file helpers beside them
 * throw std::runtime_error when a file cannot be read or written in full.
 */
#include "ToolRun.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <stdexcept>

namespace {

// Waits up to two minutes. On a timeout, or when the program could not be started, ExitCode keeps
// its -1 and Out stays empty.
TToolRun Finish(QProcess &process) {
  TToolRun run;
  if (!process.waitForFinished(120000)) {
    process.kill();
    process.waitForFinished();
    run.Err = QStringLiteral("olvtool did not finish");
    return run;
  }
  // A process ended by a signal has no exit code of its own, so it reads as -1.
  run.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  run.Out = process.readAllStandardOutput();
  run.Err = QString::fromUtf8(process.readAllStandardError());
  return run;
}

void AddEnvironment(QProcess &process, const QStringList &environment) {
  QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
  // The first "=" splits name from value: "A=b=c" sets A to "b=c".
  for (const QString &variable : environment)
    variables.insert(variable.section(QLatin1Char('='), 0, 0),
                     variable.section(QLatin1Char('='), 1));
  process.setProcessEnvironment(variables);
}

}  // namespace

TToolRun RunTool(const QStringList &arguments, int asUser, const QStringList &environment) {
  QProcess process;
  // No terminal: a password the tool would ask for is missing, never waited for.
  process.setStandardInputFile(QProcess::nullDevice());
  AddEnvironment(process, environment);
  if (asUser >= 0) {
    process.setChildProcessModifier([asUser] {
      // The group goes first, because after setuid the process may no longer have the right to
      // change it.
      if (setgid(gid_t(asUser)) != 0 || setuid(uid_t(asUser)) != 0) _exit(97);
      // A new session has no controlling terminal, so opening /dev/tty fails too.
      setsid();
    });
  } else {
    process.setChildProcessModifier([] { setsid(); });
  }
  process.start(QStringLiteral(OLV_BIN_DIR "/olvtool"), arguments);
  return Finish(process);
}

TToolRun RunToolPiped(const QStringList &arguments, const QString &reader,
                      const QStringList &environment) {
  QProcess process;
  process.setStandardInputFile(QProcess::nullDevice());
  AddEnvironment(process, environment);
  process.setChildProcessModifier([] { setsid(); });
  // The tool and its arguments reach bash as separate words and need no quoting, while reader is
  // pasted in as shell text. PIPESTATUS[0] is the tool's status, not the reader's: an end by
  // SIGPIPE (13) gives 141.
  const QString script = QStringLiteral("\"$0\" \"$@\" | %1; exit ${PIPESTATUS[0]}").arg(reader);
  process.start(QStringLiteral("bash"),
                QStringList{"-c", script, QStringLiteral(OLV_BIN_DIR "/olvtool")} + arguments);
  return Finish(process);
}

QByteArray ReadAll(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + path.toStdString());
  return file.readAll();
}

void WriteAll(const QString &path, const QByteArray &bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
    throw std::runtime_error("cannot write " + path.toStdString());
}

QStringList Lines(const QByteArray &text) {
  QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
  // "a\nb\n" splits into "a", "b" and an empty piece, which is dropped; an empty text gives no
  // lines.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}
