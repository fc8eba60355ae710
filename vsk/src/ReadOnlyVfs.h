#pragma once

#include <cstdint>

namespace vsk {

// An SQLite VFS that reads one document and never writes, locks or creates anything: the
// document may lie inside a larger file (a self-viewing package) from a byte position on, and
// it ends where its own header says, so bytes after it are never seen.
class ReadOnlyVfs {
 public:
  // The registered VFS's name, for sqlite3_open_v2.
  static const char *name();
  // Byte position of the document for the next open; the caller holds the engine lock.
  static void setNextOffset(int64_t offset);
};

}  // namespace vsk
