/*
 * Wraps one SQLite connection and turns its failures into EngineError. The constructor either
 * leaves an open connection or throws; exec() and queryInt() then run SQL on it. fail() always
 * throws and takes its detail from the connection's latest message, so it must be called before
 * another SQLite call replaces that message.
 */
#include "Database.h"

#include "EngineError.h"
#include "Statement.h"

namespace vsk {

Database::Database(const std::string &path, int flags, const char *vfs) : path_(path) {
  // Every use of a connection runs under the engine's own lock (EntryGuard), so SQLite's lock
  // per connection would only be taken and released again around every call.
  int rc = sqlite3_open_v2(path.c_str(), &db_, flags | SQLITE_OPEN_NOMUTEX, vfs);
  if (rc != SQLITE_OK) {
    // A failed open usually still yields a connection, which holds the message and must be closed
    // here. The text is copied first because closing frees it.
    std::string detail = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    sqlite3_close(db_);
    db_ = nullptr;
    throw EngineError(ErrorId::Io, "cannot open " + path + ": " + detail, path, detail);
  }
  sqlite3_extended_result_codes(db_, 1);
}

// If statements are still unfinalized, close_v2 puts off the release until the last one goes,
// where sqlite3_close would refuse and leave the connection open.
Database::~Database() { sqlite3_close_v2(db_); }

void Database::exec(const char *sql) {
  int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) fail(rc);
}

long long Database::queryInt(const char *sql) {
  Statement statement(*this, sql);
  if (!statement.step()) throw EngineError(ErrorId::Damaged, "damaged Arbora document: " + path_, path_);
  return statement.int64(0);
}

void Database::fail(int rc) const {
  std::string detail = sqlite3_errmsg(db_);
  // The low byte of an extended code is its primary code: SQLITE_CONSTRAINT_UNIQUE, 2067, becomes
  // 19, SQLITE_CONSTRAINT.
  switch (rc & 0xff) {
    case SQLITE_NOTADB:
      throw EngineError(ErrorId::NotADocument, "not an Arbora document: " + path_, path_, detail);
    case SQLITE_CORRUPT:
    case SQLITE_TOOBIG:
    case SQLITE_RANGE:
    case SQLITE_MISMATCH:
    case SQLITE_SCHEMA:
      throw EngineError(ErrorId::Damaged, "damaged Arbora document: " + path_, path_, detail);
    case SQLITE_FULL:
      throw EngineError(ErrorId::Io, "the disk is full, cannot write " + path_, path_, detail);
    case SQLITE_READONLY:
      throw EngineError(ErrorId::ReadOnly, "the document is open read-only: " + path_, path_, detail);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      throw EngineError(ErrorId::Io, "the document is in use by another program: " + path_, path_,
                        detail);
    case SQLITE_NOMEM:
      throw EngineError(ErrorId::OutOfMemory, "out of memory reading " + path_, path_, detail);
    case SQLITE_CONSTRAINT:
      throw EngineError(ErrorId::Exists, "an entry of that name already exists in " + path_, path_,
                        detail);
    default:
      throw EngineError(ErrorId::Io, "cannot access " + path_ + ": " + detail, path_, detail);
  }
}

}  // namespace vsk
