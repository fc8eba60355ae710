#include "TMyFileStream.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <climits>

#include "EMyLocaleException.h"

namespace {

int OpenModeFor(std::uint32_t flags) {
  if (flags & TMyFileStream::Create) return O_RDWR | O_CREAT;
  const bool read = flags & TMyFileStream::Read;
  const bool write = flags & TMyFileStream::Write;
  if (read && write) return O_RDWR;
  if (write) return O_WRONLY;
  return O_RDONLY;
}

// No lock when others may write; a shared lock for a reader that lets others read; an
// exclusive one otherwise (a writer, or no sharing at all).
int LockFor(std::uint32_t flags) {
  if (flags & TMyFileStream::ShareWrite) return 0;
  const bool writes = flags & (TMyFileStream::Create | TMyFileStream::Write);
  if ((flags & TMyFileStream::ShareRead) && !writes) return LOCK_SH;
  return LOCK_EX;
}

}  // namespace

TMyFileStream::TMyFileStream(const QString &path, std::uint32_t flags) {
  if (!path.isEmpty()) m_name = path;
  int handle = -1;
  if (!path.isEmpty()) {
    const QByteArray native = QFile::encodeName(path);
    do {
      handle = ::open(native.constData(), OpenModeFor(flags) | O_CLOEXEC, 0666);
    } while (handle < 0 && errno == EINTR);
  }
  bool ok = handle >= 0;
  struct stat info;
  if (ok) ok = ::fstat(handle, &info) == 0 && !S_ISDIR(info.st_mode);
  if (ok) {
    const int lock = LockFor(flags);
    // A file system without flock support opens without the lock rather than not at all.
    if (lock != 0 && ::flock(handle, lock | LOCK_NB) != 0 && errno == EWOULDBLOCK) ok = false;
  }
  // Truncation waits for the lock so that a refused open never damages the holder's file.
  // A new, empty file is not truncated: on ext4 that would force its data to disk on close.
  if (ok && (flags & Create) && S_ISREG(info.st_mode) && info.st_size > 0)
    ok = ::ftruncate(handle, 0) == 0;
  if (!ok) {
    if (handle >= 0) ::close(handle);
    MyTools::RaiseLocaleException(
        "TMyFileStream.OpenFileErr", "Fails to open file!", "TMyFileStream::TMyFileStream()",
        "Check the filename / file path / disk / file attributes / network connections / access "
        "limitations / file in use or not ...",
        "FileName = %s", path.toUtf8().constData());
  }
  m_handle = handle;
}

TMyFileStream::~TMyFileStream() {
  if (m_handle >= 0) ::close(m_handle);
}

bool TMyFileStream::Close() {
  if (m_handle < 0) return true;
  const int handle = m_handle;
  m_handle = -1;
  // After close() fails with EINTR the descriptor is gone on Linux: do not retry.
  return ::close(handle) == 0 || errno == EINTR;
}

bool TMyFileStream::DoFlush() {
  return ::fsync(m_handle) == 0;
}

std::int32_t TMyFileStream::DoRead(void *buffer, std::int32_t count) {
  if (!buffer || count < 1) return 0;
  char *at = static_cast<char *>(buffer);
  std::int32_t done = 0;
  while (done < count) {
    const ssize_t got = ::read(m_handle, at + done, static_cast<size_t>(count - done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return 0;
    if (got == 0) break;
    done += static_cast<std::int32_t>(got);
  }
  return done;
}

std::int32_t TMyFileStream::DoWrite(const void *buffer, std::int32_t count) {
  if (!buffer || count < 1) return 0;
  const char *at = static_cast<const char *>(buffer);
  std::int32_t done = 0;
  while (done < count) {
    const ssize_t put = ::write(m_handle, at + done, static_cast<size_t>(count - done));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return done;
    done += static_cast<std::int32_t>(put);
  }
  return done;
}

std::int32_t TMyFileStream::DoSetSize(std::int32_t newSize) {
  const off_t remembered = ::lseek(m_handle, 0, SEEK_CUR);
  if (remembered < 0 || newSize < 0) return -1;
  if (::lseek(m_handle, newSize, SEEK_SET) < 0) return -1;
  if (::ftruncate(m_handle, newSize) != 0) return -1;
  if (newSize > remembered) {
    if (::lseek(m_handle, remembered, SEEK_SET) < 0) return -1;
    return static_cast<std::int32_t>(remembered);
  }
  return newSize;
}

std::int32_t TMyFileStream::seek(std::int32_t offset, std::uint8_t origin) {
  int whence = SEEK_SET;
  switch (origin) {
    case FromBeginning:
      whence = SEEK_SET;
      break;
    case FromCurrent:
      whence = SEEK_CUR;
      break;
    case FromEnd:
      whence = SEEK_END;
      offset = offset == INT32_MIN ? INT32_MAX : -offset;
      break;
    default:
      MyTools::RaiseInternalFailure();
  }
  const off_t before = ::lseek(m_handle, 0, SEEK_CUR);
  const off_t result = ::lseek(m_handle, offset, whence);
  if (result < 0 || result > INT32_MAX) {
    // A position beyond 2 GiB is refused, not truncated; the stream stays where it was.
    if (result > INT32_MAX && before >= 0) ::lseek(m_handle, before, SEEK_SET);
    MyTools::RaiseLocaleException("TMyFileStream.SeekErr", "Fails to seek file!",
                                  "TMyFileStream::seek()", "",
                                  "SeekOffset = %d\nCurStreamSize=%d\nFileName = %s", offset,
                                  SizeForReport(), m_name.toUtf8().constData());
  }
  return static_cast<std::int32_t>(result);
}

std::int32_t TMyFileStream::SizeForReport() const {
  struct stat info;
  if (::fstat(m_handle, &info) != 0) return 0;
  return info.st_size > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(info.st_size);
}

std::int32_t TMyFileStream::FastCopyFrom(TMyStream &source, std::int32_t count) {
  auto *file = dynamic_cast<TMyFileStream *>(&source);
  if (!file) return 0;
  std::int32_t done = 0;
  while (done < count) {
    const ssize_t moved = ::copy_file_range(file->m_handle, nullptr, m_handle, nullptr,
                                            static_cast<size_t>(count - done), 0);
    if (moved < 0 && errno == EINTR) continue;
    // Any refusal (another file system, a pipe, a failing disk) leaves the rest to the buffered
    // passes, which raise the matching read or write error.
    if (moved <= 0) break;
    done += static_cast<std::int32_t>(moved);
  }
  return done;
}
