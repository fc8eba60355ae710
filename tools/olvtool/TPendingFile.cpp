#include "TPendingFile.h"

#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cstdio>

#include "EOlvToolError.h"

namespace {

// The one pending file of the tool and its scratch file and folder, readable from a signal
// handler.
char GPendingPath[4096];
char GScratchFile[4096];
char GScratchFolder[4096];

void CopyName(char (&to)[4096], const QString &path) {
  const QByteArray name = QFile::encodeName(path);
  if (size_t(name.size()) < sizeof to) memcpy(to, name.constData(), size_t(name.size()) + 1);
  else to[0] = 0;
}

const char *const KSideFiles[] = {"", "-journal", "-wal", "-shm"};

void RemoveWithSideFiles(const QString &path) {
  for (const char *suffix : KSideFiles) QFile::remove(path + QLatin1String(suffix));
}

extern "C" void RemovePendingOnSignal(int signal) {
  if (GPendingPath[0]) {
    char side[sizeof GPendingPath + 16];
    for (const char *suffix : KSideFiles) {
      const size_t length = strlen(GPendingPath);
      memcpy(side, GPendingPath, length);
      memcpy(side + length, suffix, strlen(suffix) + 1);
      unlink(side);
    }
  }
  if (GScratchFile[0]) unlink(GScratchFile);
  if (GScratchFolder[0]) rmdir(GScratchFolder);
  ::signal(signal, SIG_DFL);
  raise(signal);
}

}  // namespace

TPendingFile::TPendingFile(const QString &target) : FTarget(target) {
  const QFileInfo info(target);
  do {
    FPath = info.absolutePath() + QStringLiteral("/.") + info.fileName() +
            QStringLiteral(".olvtool-%1").arg(QRandomGenerator::system()->generate(), 8, 16,
                                               QLatin1Char('0'));
  } while (QFileInfo::exists(FPath));
  CopyName(GPendingPath, FPath);
}

TPendingFile::~TPendingFile() {
  if (!FDone) Discard();
}

void TPendingFile::Commit() {
  const QByteArray from = QFile::encodeName(FPath);
  const QByteArray to = QFile::encodeName(FTarget);
  if (::rename(from.constData(), to.constData()) != 0) {
    const QString reason = QString::fromLocal8Bit(strerror(errno));
    Discard();
    throw EOlvToolError(QStringLiteral("%1: cannot write the file: %2").arg(FTarget, reason));
  }
  FDone = true;
  GPendingPath[0] = 0;
}

void TPendingFile::Discard() {
  RemoveWithSideFiles(FPath);
  FDone = true;
  GPendingPath[0] = 0;
}

void TPendingFile::SetScratch(const QString &file, const QString &folder) {
  CopyName(GScratchFile, file);
  CopyName(GScratchFolder, folder);
}

void TPendingFile::InstallSignalCleanup() {
  for (int s : {SIGINT, SIGTERM, SIGHUP}) ::signal(s, RemovePendingOnSignal);
}
