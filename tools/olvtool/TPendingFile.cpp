#include "TPendingFile.h"

#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>

#include "EOlvToolError.h"
#include "TTempFile.h"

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
  // Temporary files of the tool's own (stripped copies for a package) go too.
  MyTools::RemoveHeldTempNamesOnSignal();
  if (GScratchFolder[0]) rmdir(GScratchFolder);
  ::signal(signal, SIG_DFL);
  raise(signal);
}

// Where an unnamed file gets its name from at the end.
QByteArray DescriptorPath(int file) {
  return QByteArray("/proc/self/fd/") + QByteArray::number(file);
}

}  // namespace

TPendingFile::TPendingFile(const QString &target) : FTarget(target) {
  // 64 random bits; whatever makes a file under this name makes it exclusively, so an
  // unlikely clash fails instead of overwriting.
  const QFileInfo info(target);
  FPath = info.absolutePath() + QStringLiteral("/.") + info.fileName() +
          QStringLiteral(".olvtool-%1").arg(QRandomGenerator::system()->generate64(), 16, 16,
                                             QLatin1Char('0'));
  CopyName(GPendingPath, FPath);
}

TPendingFile::~TPendingFile() {
  if (!FDone) Discard();
}

void TPendingFile::Fail(const QString &what, int error) {
  Discard();
  throw EOlvToolError(QStringLiteral("%1: %2: %3")
                          .arg(FTarget, what, QString::fromLocal8Bit(strerror(error))));
}

void TPendingFile::Create() {
  const QByteArray folder = QFile::encodeName(QFileInfo(FTarget).absolutePath());
  // Naming it at the end goes through /proc; without it the file is named from the start.
  static const bool procMounted = ::access("/proc/self/fd", X_OK) == 0;
  if (procMounted)
    FFile = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  FUnnamed = FFile >= 0;
  if (FFile < 0) {
    const QByteArray name = QFile::encodeName(FPath);
    FFile = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  }
  if (FFile < 0) Fail(QStringLiteral("cannot write the file"), errno);
}

void TPendingFile::Write(const char *data, size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(FFile, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) Fail(QStringLiteral("cannot write the file"), written < 0 ? errno : EIO);
    data += written;
    size -= size_t(written);
  }
}

void TPendingFile::SetModified(qint64 secondsSinceEpoch) {
  timespec times[2];
  times[0].tv_sec = times[1].tv_sec = time_t(secondsSinceEpoch);
  times[0].tv_nsec = times[1].tv_nsec = 0;
  ::futimens(FFile, times);
}

void TPendingFile::Commit() {
  const QByteArray from = QFile::encodeName(FPath);
  const QByteArray to = QFile::encodeName(FTarget);
  if (FFile >= 0) {
    // Complete, the file gets the target's name at once where that name is free.
    if (FUnnamed && ::linkat(AT_FDCWD, DescriptorPath(FFile).constData(), AT_FDCWD,
                             to.constData(), AT_SYMLINK_FOLLOW) == 0) {
      FUnnamed = false;
      FDone = true;
      GPendingPath[0] = 0;
      const int closed = ::close(FFile);
      FFile = -1;
      if (closed != 0) Fail(QStringLiteral("cannot write the file"), errno);
      return;
    }
    // A file cannot be linked over an existing one: it gets its pending name first, which the
    // signal handler knows, and is then renamed as any pending file.
    if (FUnnamed && ::linkat(AT_FDCWD, DescriptorPath(FFile).constData(), AT_FDCWD,
                             from.constData(), AT_SYMLINK_FOLLOW) != 0)
      Fail(QStringLiteral("cannot write the file"), errno);
    FUnnamed = false;
    const int closed = ::close(FFile);
    FFile = -1;
    if (closed != 0) Fail(QStringLiteral("cannot write the file"), errno);
  }
  if (::rename(from.constData(), to.constData()) != 0)
    Fail(QStringLiteral("cannot write the file"), errno);
  FDone = true;
  GPendingPath[0] = 0;
}

void TPendingFile::Discard() {
  if (FFile >= 0) ::close(FFile);
  FFile = -1;
  FUnnamed = false;
  RemoveWithSideFiles(FPath);
  FDone = true;
  GPendingPath[0] = 0;
}

void TPendingFile::SetScratch(const QString &file, const QString &folder) {
  CopyName(GScratchFile, file);
  CopyName(GScratchFolder, folder);
}

void TPendingFile::InstallSignalCleanup() {
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) ::signal(s, RemovePendingOnSignal);
}
