#include "ToolRun.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <stdexcept>

TToolRun RunTool(const QStringList &arguments, int asUser) {
  QProcess process;
  // No terminal: a password the tool would ask for is missing, never waited for.
  process.setStandardInputFile(QProcess::nullDevice());
  if (asUser >= 0) {
    process.setChildProcessModifier([asUser] {
      if (setgid(gid_t(asUser)) != 0 || setuid(uid_t(asUser)) != 0) _exit(97);
      setsid();
    });
  } else {
    process.setChildProcessModifier([] { setsid(); });
  }
  process.start(QStringLiteral(OLV_BIN_DIR "/olvtool"), arguments);
  TToolRun run;
  if (!process.waitForFinished(120000)) {
    process.kill();
    process.waitForFinished();
    run.Err = QStringLiteral("olvtool did not finish");
    return run;
  }
  run.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  run.Out = process.readAllStandardOutput();
  run.Err = QString::fromUtf8(process.readAllStandardError());
  return run;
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
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}
