#include "TTempFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <signal.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <cerrno>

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

QString WithSlash(const QString &folder) {
  return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

}  // namespace

namespace MyTools {

QString TempFolder() {
  static QString fallback;
  const QString systemTemp = QDir::cleanPath(QDir::tempPath());
  const QString folder = QStringLiteral("%1/olvview-%2").arg(systemTemp).arg(::getuid());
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

// Removes the folders of viewers that have ended without removing their own (killed, crashed).
void SweepEndedInstances(const QString &temp) {
  const QStringList folders = QDir(temp).entryList({InstancePrefix + QLatin1Char('*')},
                                                   QDir::Dirs | QDir::NoSymLinks | QDir::Hidden);
  for (const QString &folder : folders) {
    bool number = false;
    const qint64 pid = folder.mid(InstancePrefix.size()).toLongLong(&number);
    if (!number || pid <= 0 || pid == ::getpid()) continue;
    if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;  // alive, or not ours to judge
    QDir(temp + folder).removeRecursively();
  }
}

}  // namespace

QString InstanceTempFolder() {
  const QString temp = TempFolder();
  if (temp.isEmpty()) return QString();
  const QString folder = temp + InstancePrefix + QString::number(::getpid());
  const QByteArray native = QFile::encodeName(folder);
  if (::mkdir(native.constData(), 0700) == 0)
    SweepEndedInstances(temp);
  else if (errno != EEXIST)
    return QString();
  return IsPrivateFolder(native) ? folder + QLatin1Char('/') : QString();
}

void RemoveInstanceTempFolder() {
  const QString temp = TempFolder();
  if (temp.isEmpty()) return;
  // rmdir removes only an empty folder: copies still in use stay.
  ::rmdir(QFile::encodeName(temp + InstancePrefix + QString::number(::getpid())).constData());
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
    const int handle = ::open(QFile::encodeName(candidate).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (handle >= 0) {
      ::close(handle);
      m_name = candidate;
      return true;
    }
    if (errno != EEXIST && errno != EINTR) return false;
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
