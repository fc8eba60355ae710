/*
 * Serves SQLite a document through pread() on a read-only descriptor, shifted by a start offset,
 * so that one inside a larger file looks like a file of its own. setNextOffset() leaves the offset
 * in a global which vfsOpen() copies into the file object, so it must be set before the open.
 * Writes are refused, locks succeed without effect, and path, time, sleep and randomness calls go
 * to the default VFS.
 */
#include "ReadOnlyVfs.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace vsk {
namespace {

constexpr const char *kVfsName = "vsk-readonly";
// An open does not clear it: the next one starts at the same position unless setNextOffset() is
// called again.
int64_t nextOffset = 0;

// SQLite allocates szOsFile bytes and passes them as a sqlite3_file, so base must stay the first
// member for the casts to hold.
struct ReadOnlyFile {
  sqlite3_file base;
  int fd;
  sqlite3_int64 offset;  // where the document starts in the file
  sqlite3_int64 length;  // the document's own length
};

int fileClose(sqlite3_file *file) {
  auto *f = reinterpret_cast<ReadOnlyFile *>(file);
  if (f->fd >= 0) close(f->fd);
  f->fd = -1;
  return SQLITE_OK;
}

int fileRead(sqlite3_file *file, void *buffer, int amount, sqlite3_int64 position) {
  auto *f = reinterpret_cast<ReadOnlyFile *>(file);
  auto *out = static_cast<char *>(buffer);
  if (position < 0 || amount < 0) return SQLITE_IOERR_READ;
  // With length 8192, a read of 500 bytes at 8000 has 192 available: those are read, the other 308
  // zeroed, and a short read is reported.
  sqlite3_int64 available = f->length > position ? f->length - position : 0;
  int wanted = available < amount ? static_cast<int>(available) : amount;
  int got = 0;
  while (got < wanted) {
    ssize_t n = pread(f->fd, out + got, wanted - got, f->offset + position + got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return SQLITE_IOERR_READ;
    }
    if (n == 0) break;
    got += static_cast<int>(n);
  }
  if (got < amount) {
    // SQLite requires the unread tail to be zeroed on a short read; stale bytes there could pass
    // for page content.
    std::memset(out + got, 0, amount - got);
    return SQLITE_IOERR_SHORT_READ;
  }
  return SQLITE_OK;
}

int fileWrite(sqlite3_file *, const void *, int, sqlite3_int64) { return SQLITE_READONLY; }
int fileTruncate(sqlite3_file *, sqlite3_int64) { return SQLITE_READONLY; }
int fileSync(sqlite3_file *, int) { return SQLITE_OK; }
int fileSize(sqlite3_file *file, sqlite3_int64 *size) {
  *size = reinterpret_cast<ReadOnlyFile *>(file)->length;
  return SQLITE_OK;
}
int fileLock(sqlite3_file *, int) { return SQLITE_OK; }
int fileUnlock(sqlite3_file *, int) { return SQLITE_OK; }
int fileCheckReservedLock(sqlite3_file *, int *out) {
  *out = 0;
  return SQLITE_OK;
}
int fileControl(sqlite3_file *, int, void *) { return SQLITE_NOTFOUND; }
int fileSectorSize(sqlite3_file *) { return 4096; }
// Immutable: SQLite then takes no locks and looks for no journal or WAL beside the file.
int fileDeviceCharacteristics(sqlite3_file *) { return SQLITE_IOCAP_IMMUTABLE; }

// Version 1 tells SQLite that the table ends at the device characteristics, so the null
// shared-memory and mapping entries are not called.
const sqlite3_io_methods kMethods = {
    1,         fileClose, fileRead,        fileWrite,  fileTruncate,          fileSync,
    fileSize,  fileLock,  fileUnlock,      fileCheckReservedLock, fileControl, fileSectorSize,
    fileDeviceCharacteristics, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

// The document's length from its header: page size times page count, when the header says that
// count is valid; otherwise all that follows the start.
sqlite3_int64 documentLength(int fd, sqlite3_int64 offset, sqlite3_int64 available) {
  unsigned char header[100];
  if (available < 100 || pread(fd, header, sizeof header, offset) != static_cast<ssize_t>(sizeof header))
    return available;
  // Sixteen bytes take in the literal's closing NUL, which is part of the header string.
  if (std::memcmp(header, "SQLite format 3", 16) != 0) return available;
  // The page count at 28 can be relied on only if the change counter at 24 equals the number at 92
  // that was stored with it.
  if (std::memcmp(header + 24, header + 92, 4) != 0) return available;
  // Big-endian: bytes 0x10 0x00 give 4096. 65536 does not fit in two bytes, so the format stores
  // it as 1.
  sqlite3_int64 pageSize = (header[16] << 8) | header[17];
  if (pageSize == 1) pageSize = 65536;
  sqlite3_int64 pages = (sqlite3_int64(header[28]) << 24) | (header[29] << 16) | (header[30] << 8) | header[31];
  if (pageSize < 512 || pages == 0) return available;
  // Three pages of 4096 make 12288; with 20000 bytes available the last 7712 stay hidden, and with
  // 10000 the result is 10000.
  sqlite3_int64 length = pageSize * pages;
  return length < available ? length : available;
}

// Finds the default VFS, which is never this one because name() registers it as non-default;
// otherwise the forwarding calls would recurse.
sqlite3_vfs *baseVfs() { return sqlite3_vfs_find(nullptr); }

int vfsOpen(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *file, int flags, int *outFlags) {
  auto *f = reinterpret_cast<ReadOnlyFile *>(file);
  // SQLite calls xClose after a failed open if pMethods is set, so it stays null until everything
  // has succeeded.
  f->base.pMethods = nullptr;
  f->fd = -1;
  // Only the document itself; journals, WAL and temporary files are never made.
  if (!(flags & SQLITE_OPEN_MAIN_DB) || !name) return SQLITE_CANTOPEN;
  // O_NONBLOCK keeps the open from waiting on a FIFO, which the regular-file check then refuses.
  int fd = open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return SQLITE_CANTOPEN;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || nextOffset < 0 || nextOffset > st.st_size) {
    close(fd);
    return SQLITE_CANTOPEN;
  }
  f->fd = fd;
  f->offset = nextOffset;
  f->length = documentLength(fd, nextOffset, st.st_size - nextOffset);
  f->base.pMethods = &kMethods;
  if (outFlags) *outFlags = SQLITE_OPEN_READONLY;
  return SQLITE_OK;
}

int vfsDelete(sqlite3_vfs *, const char *, int) { return SQLITE_IOERR_DELETE; }
// Answers no to every query, so no journal is reported beside the document.
int vfsAccess(sqlite3_vfs *, const char *, int, int *out) {
  *out = 0;
  return SQLITE_OK;
}
int vfsFullPathname(sqlite3_vfs *, const char *name, int size, char *out) {
  return baseVfs()->xFullPathname(baseVfs(), name, size, out);
}
int vfsRandomness(sqlite3_vfs *, int size, char *out) {
  return baseVfs()->xRandomness(baseVfs(), size, out);
}
int vfsSleep(sqlite3_vfs *, int micro) { return baseVfs()->xSleep(baseVfs(), micro); }
int vfsCurrentTime(sqlite3_vfs *, double *out) { return baseVfs()->xCurrentTime(baseVfs(), out); }
int vfsGetLastError(sqlite3_vfs *, int size, char *out) {
  return baseVfs()->xGetLastError(baseVfs(), size, out);
}
int vfsCurrentTimeInt64(sqlite3_vfs *, sqlite3_int64 *out) {
  return baseVfs()->xCurrentTimeInt64(baseVfs(), out);
}

sqlite3_vfs makeVfs() {
  sqlite3_vfs vfs{};
  // Version 2 is what makes SQLite use xCurrentTimeInt64.
  vfs.iVersion = 2;
  vfs.szOsFile = sizeof(ReadOnlyFile);
  vfs.mxPathname = baseVfs()->mxPathname;
  vfs.zName = kVfsName;
  vfs.xOpen = vfsOpen;
  vfs.xDelete = vfsDelete;
  vfs.xAccess = vfsAccess;
  vfs.xFullPathname = vfsFullPathname;
  vfs.xRandomness = vfsRandomness;
  vfs.xSleep = vfsSleep;
  vfs.xCurrentTime = vfsCurrentTime;
  vfs.xGetLastError = vfsGetLastError;
  vfs.xCurrentTimeInt64 = vfsCurrentTimeInt64;
  return vfs;
}

}  // namespace

const char *ReadOnlyVfs::name() {
  static std::once_flag once;
  // Static because SQLite keeps the pointer after registration.
  static sqlite3_vfs vfs;
  std::call_once(once, [] {
    vfs = makeVfs();
    sqlite3_vfs_register(&vfs, 0);
  });
  return kVfsName;
}

void ReadOnlyVfs::setNextOffset(int64_t offset) { nextOffset = offset; }

}  // namespace vsk
