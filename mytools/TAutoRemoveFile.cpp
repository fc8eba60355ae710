#include "TAutoRemoveFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include "TTempFile.h"

TAutoRemoveFile::~TAutoRemoveFile() {
  if (m_path.isEmpty()) return;
  const QByteArray native = QFile::encodeName(m_path);
  struct stat info;
  // The name's hold (when TTempFile made it) goes with the file, or with the wish to remove it.
  struct TRelease {
    const QString &Path;
    ~TRelease() { MyTools::ReleaseTempName(Path); }
  } release{m_path};
  if (::lstat(native.constData(), &info) != 0) return;
  // A symbolic link is removed itself; what it points to is left alone.
  if (m_clearReadOnly && !S_ISLNK(info.st_mode))
    ::chmod(native.constData(), info.st_mode | S_IWUSR);
  if (S_ISDIR(info.st_mode))
    ::rmdir(native.constData());
  else
    ::unlink(native.constData());
}
