#include "TTempFile.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <signal.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "EMyLocaleException.h"

namespace {

// A folder we may keep private files in: a real folder, owned by us, closed to others.
bool IsPrivateFolder(const QByteArray &path) {
  struct stat info;
  if (::lstat(path.constData(), &info) != 0) return false;
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) return false;
  if ((info.st_mode & 077) != 0 && ::chmod(path.constData(), 0700) != 0) return false;
  return true;
}

// The locks on the names TTempFile made, by path; each an open descriptor of the file and the
// slot that keeps the name for a signal handler.
struct THeldName {
  int Handle;
  int Slot;
};
std::mutex HeldNamesLock;
QHash<QString, THeldName> &HeldNames() {
  static QHash<QString, THeldName> names;
  return names;
}

// The held names once more, in storage a signal handler may read: a slot's name is complete
// while its flag is set. A name that finds no free slot is still held, only not removed on a
// signal (the next start's sweep finds it).
constexpr int SignalSlots = 64;
char SignalNames[SignalSlots][4096];
std::atomic<bool> SignalSlotUsed[SignalSlots];

int TakeSignalSlot(const QByteArray &native) {
  if (size_t(native.size()) >= sizeof SignalNames[0]) return -1;
  for (int slot = 0; slot < SignalSlots; ++slot) {
    if (SignalSlotUsed[slot].load()) continue;
    memcpy(SignalNames[slot], native.constData(), size_t(native.size()) + 1);
    SignalSlotUsed[slot].store(true);
    return slot;
  }
  return -1;
}

QString WithSlash(const QString &folder) {
  return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

}  // namespace

namespace MyTools {

namespace {

// "<system temp>/olvview-<uid>", without the final "/".
QString PrivateFolderPath() {
  return QStringLiteral("%1/olvview-%2").arg(QDir::cleanPath(QDir::tempPath())).arg(::getuid());
}

}  // namespace

QString TempFolder() {
  static QString fallback;
  const QString folder = PrivateFolderPath();
  const QByteArray native = QFile::encodeName(folder);
  if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) return QString();
  if (IsPrivateFolder(native)) return folder + QLatin1Char('/');
  // Someone else holds the name: use a folder of our own for the rest of the run.
  if (fallback.isEmpty() || !IsPrivateFolder(QFile::encodeName(fallback))) {
    QByteArray pattern = native + "-XXXXXX";
    if (!::mkdtemp(pattern.data())) return QString();
    fallback = QFile::decodeName(pattern);
  }
  return fallback + QLatin1Char('/');
}

namespace {

const QLatin1String InstancePrefix("run-");

// Whether the entry at path is ours: owned by this user, of the kind asked, not a link.
bool OwnedEntry(const QByteArray &path, bool folder) {
  struct stat info;
  if (::lstat(path.constData(), &info) != 0 || info.st_uid != ::getuid()) return false;
  return folder ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode);
}

// Removes the run folders of viewers that have ended without removing their own.
void SweepEndedInstances(const QString &temp) {
  const QStringList folders = QDir(temp).entryList({InstancePrefix + QLatin1Char('*')},
                                                   QDir::Dirs | QDir::NoSymLinks | QDir::Hidden);
  for (const QString &folder : folders) {
    bool number = false;
    const qint64 pid = folder.mid(InstancePrefix.size()).toLongLong(&number);
    if (!number || pid <= 0 || pid == ::getpid()) continue;
    if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;  // alive, or not ours to judge
    if (!OwnedEntry(QFile::encodeName(temp + folder), true)) continue;
    QDir(temp + folder).removeRecursively();
  }
}

// Removes the "~zq" files that nobody holds: their viewer has ended. A file is unlinked only
// while this process holds it exclusively, and its maker checks after locking that its file is
// still there, so a name being made at this moment is never lost.
void SweepUnheldNames(const QString &temp) {
  const QStringList files =
      QDir(temp).entryList({QStringLiteral("~zq*.TMP")}, QDir::Files | QDir::NoSymLinks | QDir::Hidden);
  for (const QString &name : files) {
    const QByteArray path = QFile::encodeName(temp + name);
    {
      std::lock_guard<std::mutex> guard(HeldNamesLock);
      if (HeldNames().contains(temp + name)) continue;
    }
    if (!OwnedEntry(path, false)) continue;
    const int handle = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0) continue;
    struct stat opened, named;
    if (::flock(handle, LOCK_EX | LOCK_NB) == 0 && ::fstat(handle, &opened) == 0 &&
        ::lstat(path.constData(), &named) == 0 && opened.st_ino == named.st_ino &&
        opened.st_dev == named.st_dev)
      ::unlink(path.constData());
    ::close(handle);
  }
}

// "$XDG_RUNTIME_DIR" when it is a private folder of ours on a memory file system.
QByteArray RuntimeFolderInMemory() {
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  if (!runtime.startsWith('/')) return QByteArray();
  struct stat info;
  if (::lstat(runtime.constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
      info.st_uid != ::getuid() || (info.st_mode & 077) != 0)
    return QByteArray();
  struct statfs volume;
  if (::statfs(runtime.constData(), &volume) != 0) return QByteArray();
  if (volume.f_type != TMPFS_MAGIC && volume.f_type != RAMFS_MAGIC) return QByteArray();
  return runtime;
}

QString InstanceFolderIn(const QString &temp) {
  if (temp.isEmpty()) return QString();
  const QString folder = temp + InstancePrefix + QString::number(::getpid());
  const QByteArray native = QFile::encodeName(folder);
  if (::mkdir(native.constData(), 0700) == 0)
    SweepEndedInstances(temp);
  else if (errno != EEXIST)
    return QString();
  return IsPrivateFolder(native) ? folder + QLatin1Char('/') : QString();
}

}  // namespace

QString InstanceTempFolder() { return InstanceFolderIn(TempFolder()); }

QString MemoryTempFolder() {
  const QByteArray runtime = RuntimeFolderInMemory();
  if (runtime.isEmpty()) return QString();
  const QByteArray folder = runtime + "/olvview";
  if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST) return QString();
  return IsPrivateFolder(folder) ? QFile::decodeName(folder) + QLatin1Char('/') : QString();
}

QString MemoryInstanceTempFolder() { return InstanceFolderIn(MemoryTempFolder()); }

void RemoveInstanceTempFolder() {
  const QString own = InstancePrefix + QString::number(::getpid());
  // rmdir removes only an empty folder: copies still in use stay.
  if (const QString temp = TempFolder(); !temp.isEmpty())
    ::rmdir(QFile::encodeName(temp + own).constData());
  if (const QByteArray runtime = RuntimeFolderInMemory(); !runtime.isEmpty())
    ::rmdir((runtime + "/olvview/" + QFile::encodeName(own)).constData());
}

void RemoveLeftovers() {
  // Neither folder is made just to be swept.
  const QString temp = PrivateFolderPath();
  if (IsPrivateFolder(QFile::encodeName(temp))) {
    SweepEndedInstances(temp + QLatin1Char('/'));
    SweepUnheldNames(temp + QLatin1Char('/'));
  }
  const QByteArray runtime = RuntimeFolderInMemory();
  if (!runtime.isEmpty() && IsPrivateFolder(runtime + "/olvview"))
    SweepEndedInstances(QFile::decodeName(runtime) + QStringLiteral("/olvview/"));
}

void ReleaseTempName(const QString &path) {
  std::lock_guard<std::mutex> guard(HeldNamesLock);
  const auto held = HeldNames().constFind(path);
  if (held == HeldNames().cend()) return;
  ::close(held->Handle);
  if (held->Slot >= 0) SignalSlotUsed[held->Slot].store(false);
  HeldNames().erase(held);
}

void RemoveHeldTempNamesOnSignal() {
  for (int slot = 0; slot < SignalSlots; ++slot)
    if (SignalSlotUsed[slot].load()) ::unlink(SignalNames[slot]);
}

}  // namespace MyTools

TTempFile::TTempFile(const QString &folder, const QString &prefix, bool absolute) {
  // The prefix is part of a file name: it may not reach into another folder.
  m_prefix = prefix.isEmpty() ? QStringLiteral("~zq") : prefix.left(3);
  m_prefix.replace(QLatin1Char('/'), QLatin1Char('_'));
  if (folder.isEmpty()) {
    m_folder = MyTools::TempFolder();
  } else if (absolute) {
    m_folder = folder;
  } else {
    QString base = MyTools::TempFolder();
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    qsizetype skip = 0;
    while (skip < folder.size() && folder[skip] == QLatin1Char('/')) ++skip;
    m_folder = base + QLatin1Char('/') + folder.mid(skip);
  }
}

bool TTempFile::TryCreate() {
  if (m_folder.isEmpty()) return false;
  const QString base = WithSlash(m_folder) + m_prefix;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const QString candidate =
        base + QString::number(QRandomGenerator::global()->generate(), 16).toUpper() + ".TMP";
    const QByteArray native = QFile::encodeName(candidate);
    const int handle =
        ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (handle < 0) {
      if (errno != EEXIST && errno != EINTR) return false;
      continue;
    }
    // Held from here on; a sweep that took the file before the lock has unlinked it.
    struct stat opened, named;
    if (::flock(handle, LOCK_SH) != 0 || ::fstat(handle, &opened) != 0 ||
        ::lstat(native.constData(), &named) != 0 || opened.st_ino != named.st_ino ||
        opened.st_dev != named.st_dev) {
      ::close(handle);
      continue;
    }
    {
      std::lock_guard<std::mutex> guard(HeldNamesLock);
      HeldNames().insert(candidate, {handle, TakeSignalSlot(native)});
    }
    m_name = candidate;
    return true;
  }
  return false;
}

const QString &TTempFile::GetTempName() {
  m_name.clear();
  if (TryCreate()) return m_name;
  QByteArray folder = QFile::encodeName(m_folder);
  while (folder.size() > 1 && folder.endsWith('/')) folder.chop(1);
  struct stat info;
  if (folder.isEmpty() || ::stat(folder.constData(), &info) == 0) return m_name;
  if (::mkdir(folder.constData(), 0700) != 0 || !TryCreate()) MyTools::RaiseInternalFailure();
  return m_name;
}
