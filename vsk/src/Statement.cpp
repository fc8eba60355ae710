/*
 * Wraps one prepared statement: bind values, then step() through rows or run() to the end, handing
 * SQLite's errors to the database's fail().
 */
#include "Statement.h"

#include "Database.h"

namespace vsk {

Statement::Statement(Database &db, const char *sql) : db_(db) {
  int rc = sqlite3_prepare_v3(db.handle(), sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr);
  if (rc != SQLITE_OK) db.fail(rc);
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

Statement &Statement::bind(int index, int64_t value) {
  int rc = sqlite3_bind_int64(stmt_, index, value);
  if (rc != SQLITE_OK) db_.fail(rc);
  return *this;
}

// SQLite copies the text, so the caller's buffer may go at once.
Statement &Statement::bind(int index, std::string_view text) {
  int rc = sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  if (rc != SQLITE_OK) db_.fail(rc);
  return *this;
}

// Not copied: data must stay valid and unchanged until the statement has run.
Statement &Statement::bindBlob(int index, const void *data, size_t size) {
  // A zero-length blob must stay a blob, not become NULL.
  int rc = size == 0 ? sqlite3_bind_zeroblob(stmt_, index, 0)
                     : sqlite3_bind_blob64(stmt_, index, data, size, SQLITE_STATIC);
  if (rc != SQLITE_OK) db_.fail(rc);
  return *this;
}

Statement &Statement::bindNull(int index) {
  int rc = sqlite3_bind_null(stmt_, index);
  if (rc != SQLITE_OK) db_.fail(rc);
  return *this;
}

bool Statement::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  sqlite3_reset(stmt_);
  db_.fail(rc);
}

// Discards any rows. The statement is not reset, so call reset() before binding again.
void Statement::run() {
  while (step()) {
  }
}

// Resetting alone would keep the old values bound, including pointers to blobs.
void Statement::reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}


}  // namespace vsk
