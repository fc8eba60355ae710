#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace vsk {

class Database;

// A prepared statement, owned. Binding is by 1-based index as in SQLite.
class Statement {
 public:
  Statement(Database &db, const char *sql);
  ~Statement();
  Statement(const Statement &) = delete;
  Statement &operator=(const Statement &) = delete;

  Statement &bind(int index, int64_t value);
  Statement &bind(int index, std::string_view text);
  Statement &bindBlob(int index, const void *data, size_t size);
  Statement &bindNull(int index);

  // True when a row is ready, false at the end. Throws on failure.
  bool step();
  // Runs a statement that returns no rows.
  void run();
  // Makes the statement ready for new bindings.
  void reset();

  // The readers of a row are inline: enumeration calls them a few times for every entry.
  // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL: the type the value is
  // stored as, whatever the column declares (a hostile file may store any type anywhere).
  int type(int column) const { return sqlite3_column_type(stmt_, column); }
  bool isNull(int column) const { return type(column) == SQLITE_NULL; }
  int64_t int64(int column) const { return sqlite3_column_int64(stmt_, column); }
  std::string_view text(int column) const {
    auto *p = reinterpret_cast<const char *>(sqlite3_column_text(stmt_, column));
    if (!p) return {};
    return std::string_view(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, column)));
  }
  const void *blob(int column) const { return sqlite3_column_blob(stmt_, column); }
  int size(int column) const { return sqlite3_column_bytes(stmt_, column); }

 private:
  Database &db_;
  sqlite3_stmt *stmt_ = nullptr;
};

}  // namespace vsk
