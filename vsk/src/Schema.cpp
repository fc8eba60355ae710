/*
 * Builds a new document's tables and checks an existing document against the same SQL texts.
 * matches() does not parse anything: it runs kTables in a memory database and compares what SQLite
 * recorded there with what the document records, so create() and the check cannot drift apart.
 */
#include "Schema.h"

#include <sqlite3.h>

#include <string>
#include <tuple>
#include <vector>

#include "Database.h"
#include "Statement.h"

namespace vsk {
namespace {

// Changing any of these texts changes the format: raise kVersion and write it down in FORMAT.md.
const char *const kTables[] = {
    "CREATE TABLE meta(key TEXT PRIMARY KEY NOT NULL, value)",
    "CREATE TABLE entries(id INTEGER PRIMARY KEY, parent INTEGER NOT NULL, kind INTEGER NOT NULL, "
    "name TEXT NOT NULL COLLATE NOCASE, hint TEXT NOT NULL, sealed BLOB, attr INTEGER NOT NULL, "
    "appattr INTEGER NOT NULL, ctime INTEGER NOT NULL, mtime INTEGER NOT NULL, ordinal INTEGER NOT NULL, "
    "size INTEGER NOT NULL, method INTEGER NOT NULL, level INTEGER NOT NULL, extras BLOB NOT NULL, "
    "content BLOB, UNIQUE(parent, name))",
    "CREATE INDEX entries_order ON entries(parent, ordinal)",
    "CREATE TABLE chunks(id INTEGER PRIMARY KEY, file INTEGER NOT NULL, seq INTEGER NOT NULL, "
    "size INTEGER NOT NULL, data BLOB NOT NULL, UNIQUE(file, seq))",
    "CREATE TABLE scopes(entry INTEGER PRIMARY KEY, salt BLOB NOT NULL, opslimit INTEGER NOT NULL, "
    "memlimit INTEGER NOT NULL, wrapped BLOB NOT NULL)",
};

using SchemaRow = std::tuple<std::string, std::string, std::string, std::string, bool>;

// Sorting by name makes the result independent of creation order. The last field tells a null sql,
// as the indexes behind UNIQUE have, from an empty text.
std::vector<SchemaRow> readSchema(Database &db) {
  std::vector<SchemaRow> rows;
  Statement s(db, "SELECT type, name, tbl_name, sql FROM sqlite_schema ORDER BY name");
  while (s.step())
    rows.emplace_back(std::string(s.text(0)), std::string(s.text(1)), std::string(s.text(2)),
                      std::string(s.text(3)), s.isNull(3));
  return rows;
}

// Built on the first call and kept for the life of the process.
const std::vector<SchemaRow> &expectedSchema() {
  static const std::vector<SchemaRow> rows = [] {
    Database memory(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr);
    for (const char *sql : kTables) memory.exec(sql);
    return readSchema(memory);
  }();
  return rows;
}

}  // namespace

void Schema::create(Database &db, int defaultMethod, int defaultLevel) {
  for (const char *sql : kTables) db.exec(sql);
  db.exec(("PRAGMA application_id=" + std::to_string(kApplicationId)).c_str());
  db.exec(("PRAGMA user_version=" + std::to_string(kVersion)).c_str());
  // The root is entry 1 under parent 0. content is left out and so becomes NULL, while extras
  // needs x'' because it is NOT NULL.
  Statement root(db,
                 "INSERT INTO entries(id, parent, kind, name, hint, sealed, attr, appattr, ctime, mtime, "
                 "ordinal, size, method, level, extras) VALUES(1, 0, 0, '', '', NULL, 0, 0, 0, 0, 0, 0, 0, 0, x'')");
  root.run();
  Statement meta(db, "INSERT INTO meta(key, value) VALUES('packmethod', ?1), ('packlevel', ?2)");
  meta.bind(1, defaultMethod).bind(2, defaultLevel).run();
}

// The SQL text must match exactly: an extra table or even different spacing makes this false.
// application_id and user_version are not looked at.
bool Schema::matches(Database &db) { return readSchema(db) == expectedSchema(); }

}  // namespace vsk
