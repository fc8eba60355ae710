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

  bool isNull(int column) const;
  int64_t int64(int column) const;
  std::string_view text(int column) const;
  const void *blob(int column) const;
  int size(int column) const;

 private:
  Database &db_;
  sqlite3_stmt *stmt_ = nullptr;
};

}  // namespace vsk
