#pragma once

#include <sqlite3.h>

#include <string>

namespace vsk {

// One SQLite connection, owned. Failures of SQLite become EngineErrors that name the document.
class Database {
 public:
  // vfs may be null for SQLite's default. Throws EngineError when SQLite cannot open the file.
  Database(const std::string &path, int flags, const char *vfs);
  ~Database();
  Database(const Database &) = delete;
  Database &operator=(const Database &) = delete;

  sqlite3 *handle() const { return db_; }
  const std::string &path() const { return path_; }

  // Runs statements that return no rows.
  void exec(const char *sql);
  // Runs a statement that returns one integer (a pragma's value).
  long long queryInt(const char *sql);

  // Throws the EngineError that matches SQLite's result code rc.
  [[noreturn]] void fail(int rc) const;

 private:
  sqlite3 *db_ = nullptr;
  std::string path_;
};

}  // namespace vsk
