// Documents edited by hand with SQLite after the engine wrote them: every edit that would show
// other bytes than were protected, or a name that is not a plain name, ends in "damaged"; what
// was protected in place leaves no plaintext anywhere in the file.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "support/EngineLib.h"

namespace {

// The tests share this one engine and read its error id and text straight after the call they
// judge, before another engine call can replace them.
EngineLib &E() { return EngineLib::get(); }

// The id that `_error_getid` gives for a damaged document. `expectDamaged` wants it together with
// the message text, so a failure for another reason does not pass as damage.
constexpr int32_t kDamaged = 5;
// Ends in a backslash so that a name can be appended as it is: with "a.txt" it gives
// \Organizer\data\Secret\a.txt.
const char *const kFolder = "\\Organizer\\data\\Secret\\";

// Shared by all tests here, because the callback takes no pointer of the test's own. It is read
// when the engine asks, so a test sets it before the open it is meant for and must put "pw" back
// afterwards, as `read` in later tests answers with it too. Null means no password is given.
const char *passwordAnswer = "pw";
const char *VSKCALL answerPassword(const char *, const char *, int32_t) { return passwordAnswer; }

// Runs SQL on a document outside the engine, as someone holding only the file would.
void editWithSqlite(const std::string &path, const std::string &sql,
                    const std::function<void(sqlite3 *)> &more = nullptr) {
  sqlite3 *db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  // SQLite allocates this text. It is copied into `message` and then released with `sqlite3_free`,
  // so the assertion below can still print it.
  char *error = nullptr;
  int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  std::string message = error ? error : "";
  sqlite3_free(error);
  // Runs on the same connection, once the SQL has succeeded. An empty SQL string succeeds as well,
  // so callers that need bound values pass "" and do all their work in the callback. They must
  // finalize their statements, or `sqlite3_close` would refuse and leave the file open.
  if (more && rc == SQLITE_OK) more(db);
  sqlite3_close(db);
  // Checked after the close, since a failing ASSERT returns at once. It leaves this helper and not
  // the calling test, which goes on with its own checks.
  ASSERT_EQ(rc, SQLITE_OK) << message << "\n" << sql;
}

// Gives the first column of the first row as raw bytes, zero bytes included; an integer comes out
// as its digits, so an id can be put straight into further SQL. A failed open, a failed prepare
// and a missing row all give an empty string, which callers must rule out themselves where it
// matters.
std::string queryText(const std::string &path, const std::string &sql) {
  sqlite3 *db = nullptr;
  std::string value;
  // Read-only, so that looking at the document does not change it and a wrong path fails instead
  // of creating an empty database.
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt *s = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
      value.assign(static_cast<const char *>(sqlite3_column_blob(s, 0)), static_cast<size_t>(sqlite3_column_bytes(s, 0)));
    sqlite3_finalize(s);
  }
  // Needed after a failed open too, because SQLite normally hands out a handle even then; closing
  // a null handle does nothing.
  sqlite3_close(db);
  return value;
}

enum class Protection { None, Item, Document };

// The usual course of a test is `create`, `import`, close, an edit with plain SQLite, then `read`,
// which opens the file anew. The engine's handle is closed before an edit, so the edit meets a
// finished file and the next open has to take the edited bytes from disk.
class HostileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before the test makes its first document and removed in `TearDown`, so the setting does
    // not reach tests outside this fixture.
    setenv("VSK_WEAK_KDF_FOR_TESTS", "1", 1);
    path = dir.file("doc.olv");
  }
  void TearDown() override {
    unsetenv("VSK_WEAK_KDF_FOR_TESTS");
    // Set by one test alone, but cleared here because a failed ASSERT leaves that test in the
    // middle of its loop, and `TearDown` still runs then.
    unsetenv("VSK_TEST_SECURE_DELETE_OFF");
  }

  // The order differs by protection: a document password is set before the folder is made, while
  // an item password needs the folder to exist first. The handle comes back open and the caller
  // closes it. Create mode refuses an existing file, so a test that calls this in a loop removes
  // `path` beforehand.
  vsk_handle create(Protection protection) {
    vsk_handle doc = E().vsk_open_ex(path.c_str(), VSK_MODE_CREATE, answerPassword, 0);
    EXPECT_NE(doc, 0u) << E().lastError();
    if (protection == Protection::Document) {
      EXPECT_TRUE(E().vsk_set_passwd(doc, "pw")) << E().lastError();
    }
    EXPECT_NE(E().vsk_get_folder(doc, kFolder, 1), 0u) << E().lastError();
    if (protection == Protection::Item) {
      EXPECT_TRUE(E().vsk_set_folderpasswd(doc, kFolder, "pw")) << E().lastError();
    }
    return doc;
  }
  void import(vsk_handle doc, const std::string &name, const std::string &bytes, int method = VSK_PACK_STORED) {
    // The scratch file stays in the test's folder after the import, which is why a later folder
    // listing expects "in.tmp" beside the document.
    std::string disk = dir.file("in.tmp");
    writeFileBytes(disk, bytes);
    ASSERT_NE(E().vsk_import_file(doc, disk.c_str(), (kFolder + name).c_str(), method, 0), 0u) << E().lastError();
  }
  // Exports name from a fresh read-only open; the bytes, or the error id with the text.
  struct Read {
    bool ok;
    std::string bytes;
    int32_t error;
    std::string message;
  };
  Read read(const std::string &name) {
    vsk_handle doc = E().vsk_open_ex(path.c_str(), VSK_MODE_READONLY, answerPassword, 0);
    // A document that does not even open counts as a failed read with the open's error, so
    // `expectDamaged` holds whether the damage shows at the open or at the export.
    if (!doc) return {false, {}, E()._error_getid(), E().lastError()};
    std::string out = dir.file("out.bin");
    int32_t written = E().vsk_export_file(doc, (kFolder + name).c_str(), out.c_str());
    // Id and text are taken here, before the second pass below makes further engine calls. Failure
    // is a negative count, so an empty file, exported with 0 bytes, is still `ok`.
    Read result{written >= 0, written >= 0 ? readFileBytes(out) : "", E()._error_getid(), E().lastError()};
    // Fetched whole and unpacked apart from the document, the content reads the same, or fails
    // the same way (a fault may show already in the fetch).
    if (vsk_handle file = E().vsk_get_file(doc, (kFolder + name).c_str(), 0)) {
      // This pass is left out when the lookup gives no handle, as it may when the entry itself is
      // damaged; the export's result then stands alone.
      std::string apart;
      vsk_packed_file *packed = E().vsk_file_fetchpacked(file, INT32_MAX, nullptr);
      // A failed fetch is turned into -1, so `got >= 0` means the same as `written >= 0` above and
      // the two ways can be compared whichever step found the fault.
      const int32_t got = packed ? E().vsk_packed_read(
                                       packed,
                                       appendChunk,
                                       &apart)
                                 : -1;
      EXPECT_EQ(got >= 0, result.ok) << name << ": " << E().lastError();
      if (result.ok) EXPECT_TRUE(apart == result.bytes) << name;
      else EXPECT_EQ(E()._error_getid(), result.error) << name << ": " << E().lastError();
      E().vsk_packed_free(packed);
    }
    E().vsk_close(doc);
    // Removed so that no later read can pick up old bytes and no later folder listing finds this
    // file.
    std::remove(out.c_str());
    return result;
  }
  // The id of the n-th file made (under a document password the name column holds a token).
  std::string fileId(int n) {
    // Files are the rows of kind 1, and ids grow in the order of making: after importing a.txt and
    // then b.txt, 0 gives the id of a.txt and 1 that of b.txt.
    return queryText(path, "SELECT id FROM entries WHERE kind=1 ORDER BY id LIMIT 1 OFFSET " + std::to_string(n));
  }
  void expectDamaged(const Read &r, const std::string &what) {
    EXPECT_FALSE(r.ok) << what << ": read " << r.bytes.size() << " bytes";
    EXPECT_EQ(r.error, kDamaged) << what << ": " << r.message;
    EXPECT_NE(r.message.find("damaged Arbora document"), std::string::npos) << what << ": " << r.message;
  }

  TempDir dir;
  std::string path;
};

// `None` is left out, since the tests that loop over this expect the protection to reveal the edit
// or hide the text. `nameOf` below relies on it too: whatever is not `Item` it calls a document
// password.
const Protection kProtections[] = {Protection::Item, Protection::Document};
const char *nameOf(Protection p) { return p == Protection::Item ? "item password" : "document password"; }

// Three chunks (the last one short) of bytes that do not pack, so every chunk is kept as it is.
const std::string kContent = randomBytes(2 * 1048576 + 1000, 7);

TEST_F(HostileTest, CuttingChunksOffAProtectedFileIsDamaged) {
  struct Cut {
    const char *what;
    const char *sql;  // %F is the file's id
  };
  // `kContent` has 2098152 bytes: 1048576 each in chunks 0 and 1, and 1000 in chunk 2. The first
  // case therefore lowers the size by exactly what it cuts, and the second leaves a row that looks
  // like an empty file. In both, size and chunks agree again, so comparing them cannot reveal the
  // cut.
  const Cut cuts[] = {
      {"last chunk cut, size lowered",
       "DELETE FROM chunks WHERE file=%F AND seq=2; UPDATE entries SET size=size-1000 WHERE id=%F"},
      {"every chunk cut, size 0", "DELETE FROM chunks WHERE file=%F; UPDATE entries SET size=0 WHERE id=%F"},
      {"every chunk cut, size kept", "DELETE FROM chunks WHERE file=%F"},
  };
  for (Protection protection : kProtections) {
    for (const Cut &cut : cuts) {
      std::string what = std::string(nameOf(protection)) + ", " + cut.what;
      // Create mode refuses an existing file, so the document of the previous round has to go
      // first.
      std::remove(path.c_str());
      vsk_handle doc = create(protection);
      import(doc, "a.txt", kContent);
      E().vsk_close(doc);
      // Shows that the document was good before the edit, so the failure expected below can come
      // from nothing but the edit.
      ASSERT_EQ(read("a.txt").bytes, kContent) << what;
      std::string sql = cut.sql;
      std::string id = fileId(0);
      // Replaces each %F in turn, as some cases hold several. It ends because an id is made of
      // digits and brings in no new %F.
      for (size_t at; (at = sql.find("%F")) != std::string::npos;) sql.replace(at, 2, id);
      editWithSqlite(path, sql);
      expectDamaged(read("a.txt"), what);
    }
  }
}

TEST_F(HostileTest, AnEmptyProtectedFileStaysReadable) {
  for (Protection protection : kProtections) {
    std::remove(path.c_str());
    vsk_handle doc = create(protection);
    // Two ways to be empty: this file is made by the lookup's create flag and never given content,
    // the other is imported from a file of 0 bytes. Both must read as 0 bytes without an error,
    // the counterpart of the cut to size 0 above, which must fail.
    ASSERT_NE(E().vsk_get_file(doc, (std::string(kFolder) + "empty.txt").c_str(), 1), 0u) << E().lastError();
    import(doc, "emptied.txt", "");
    E().vsk_close(doc);
    for (const char *name : {"empty.txt", "emptied.txt"}) {
      Read r = read(name);
      EXPECT_TRUE(r.ok) << nameOf(protection) << " " << name << ": " << r.message;
      EXPECT_EQ(r.bytes, "");
    }
  }
}

TEST_F(HostileTest, AnOlderChunkPutBackAfterAReimportIsDamaged) {
  for (Protection protection : kProtections) {
    std::remove(path.c_str());
    vsk_handle doc = create(protection);
    import(doc, "a.txt", kContent);
    // Commits the first import. The query below uses a connection of its own, which sees committed
    // rows only, while this handle is still open.
    E().vsk_save(doc);
    std::string id = fileId(0);
    std::string oldChunk = queryText(path, "SELECT data FROM chunks WHERE file=" + id + " AND seq=1");
    ASSERT_FALSE(oldChunk.empty());
    // The same length as before, so chunk 1 exists again with the same size. The chunk put back
    // then fits in file, position and length, and differs only in belonging to the earlier
    // content. The test relies on the reimport keeping the file's id.
    std::string newer = randomBytes(kContent.size(), 8);
    import(doc, "a.txt", newer);
    E().vsk_close(doc);
    ASSERT_EQ(read("a.txt").bytes, newer);
    // The SQL is empty because the chunk holds arbitrary bytes, which are bound as a parameter
    // instead of being written into a statement.
    editWithSqlite(path, "", [&](sqlite3 *db) {
      sqlite3_stmt *s = nullptr;
      sqlite3_prepare_v2(db, ("UPDATE chunks SET data=?1 WHERE file=" + id + " AND seq=1").c_str(), -1, &s, nullptr);
      sqlite3_bind_blob(s, 1, oldChunk.data(), static_cast<int>(oldChunk.size()), SQLITE_TRANSIENT);
      EXPECT_EQ(sqlite3_step(s), SQLITE_DONE);
      sqlite3_finalize(s);
    });
    expectDamaged(read("a.txt"), nameOf(protection));
  }
}

TEST_F(HostileTest, SwappedLookupTokensUnderADocumentPasswordAreDamaged) {
  vsk_handle doc = create(Protection::Document);
  import(doc, "a.txt", "content of a");
  import(doc, "b.txt", "content of b");
  E().vsk_close(doc);
  ASSERT_EQ(read("a.txt").bytes, "content of a");
  std::string a = fileId(0), b = fileId(1);
  std::string ta = queryText(path, "SELECT name FROM entries WHERE id=" + a);
  std::string tb = queryText(path, "SELECT name FROM entries WHERE id=" + b);
  // A backslash cannot occur in a plain name, so this shows that the column holds a token and not
  // "a.txt" itself.
  ASSERT_EQ(ta.substr(0, 1), "\\");
  // The detour over a placeholder is needed because UNIQUE(parent, name) rejects two equal names
  // even for a moment: a leaves its token, b takes it, then a takes b's.
  editWithSqlite(path, "UPDATE entries SET name='\\placeholder' WHERE id=" + a + "; UPDATE entries SET name='" +
                           ta + "' WHERE id=" + b + "; UPDATE entries SET name='" + tb + "' WHERE id=" + a);
  // Looking up a.txt now leads to the row of b.txt. It must fail rather than hand out "content of
  // b" under the wrong name.
  expectDamaged(read("a.txt"), "a.txt after the swap");
  expectDamaged(read("b.txt"), "b.txt after the swap");
}

TEST_F(HostileTest, CaseTwinsBehindAReplacedIndexAreDamaged) {
  vsk_handle doc = create(Protection::None);
  import(doc, "Index.html", "first");
  E().vsk_close(doc);
  // The unique index is swapped for an empty one of the same shape; the schema text stays.
  editWithSqlite(path, "CREATE INDEX spare ON entries(parent, name) WHERE 0");
  // The condition WHERE 0 keeps every row out of this index, so its root page is an empty tree
  // over the same two columns. Once the unique index points there, SQLite finds no earlier
  // "Index.html" and accepts a second name that differs in case alone.
  std::string spareRoot = queryText(path, "SELECT rootpage FROM sqlite_schema WHERE name='spare'");
  // SQLite lets the schema table be edited only with `writable_schema` on. The spare entry is
  // deleted so that two indexes do not claim the same page.
  editWithSqlite(path, "PRAGMA writable_schema=ON; UPDATE sqlite_schema SET rootpage=" + spareRoot +
                           " WHERE name='sqlite_autoindex_entries_1'; DELETE FROM sqlite_schema WHERE name='spare'");
  // A separate call on purpose: its new connection reads the changed schema. The copied row gets
  // size 0, which fits a file without chunks, so that the name is what is wrong with it.
  editWithSqlite(path, "INSERT INTO entries(parent, kind, name, hint, sealed, attr, appattr, ctime, mtime, ordinal, "
                       "size, method, level, extras) SELECT parent, kind, 'index.html', hint, sealed, attr, appattr, "
                       "ctime, mtime, ordinal + 1, 0, method, level, extras FROM entries WHERE name='Index.html'");
  // NOT INDEXED makes SQLite scan the table. The replaced index knows the new row alone, while the
  // column compares without case, so the scan finds both.
  ASSERT_EQ(queryText(path, "SELECT count(*) FROM entries NOT INDEXED WHERE name='index.html'"), "2");
  // Here the open itself has to fail, unlike the bad names in the next test, which show when the
  // folder is listed.
  vsk_handle reopened = E().vsk_open_ex(path.c_str(), VSK_MODE_READONLY, nullptr, 0);
  EXPECT_EQ(reopened, 0u);
  EXPECT_EQ(E()._error_getid(), kDamaged) << E().lastError();
  if (reopened) E().vsk_close(reopened);
}

TEST_F(HostileTest, NamesThatAreNotPlainNamesAreDamaged) {
  // The length 3 keeps the zero byte inside "a\0b", which would otherwise end the string after one
  // byte. "a\x01" and "b" are separate literals because the escape would take the b as another hex
  // digit and give \x1b.
  const std::string names[] = {"", ".", "..", "a\\b", "a/b", "a:b", std::string("a\0b", 3), "a\x01" "b", "a\x7f",
                               // Not UTF-8: a stray byte, an overlong "/", a surrogate, a cut sequence, above U+10FFFF.
                               "a\xff", "a\xc0\xaf" "b", "\xed\xa0\x80", "a\xe2\x82", "\xf4\x90\x80\x80"};
  for (const std::string &bad : names) {
    std::remove(path.c_str());
    vsk_handle doc = create(Protection::None);
    import(doc, "victim.txt", "victim");
    E().vsk_close(doc);
    editWithSqlite(path, "", [&](sqlite3 *db) {
      sqlite3_stmt *s = nullptr;
      sqlite3_prepare_v2(db, "UPDATE entries SET name=?1 WHERE name='victim.txt'", -1, &s, nullptr);
      // Bound with its length, so zero bytes and broken UTF-8 reach the column unchanged.
      sqlite3_bind_text(s, 1, bad.data(), static_cast<int>(bad.size()), SQLITE_TRANSIENT);
      EXPECT_EQ(sqlite3_step(s), SQLITE_DONE);
      sqlite3_finalize(s);
    });
    vsk_handle reopened = E().vsk_open_ex(path.c_str(), VSK_MODE_READONLY, nullptr, 0);
    // The open succeeds, as it does not reject the name; the listing below does. A result of 0
    // could also come from an empty folder, so the error id is checked as well.
    ASSERT_NE(reopened, 0u) << E().lastError();
    EXPECT_EQ(E().vsk_enum_entries(reopened, kFolder, [](uint8_t, const char *, const char *, int32_t, void *) { return 1; }, 0, nullptr), 0)
        << "name of " << bad.size() << " bytes";
    EXPECT_EQ(E()._error_getid(), kDamaged) << E().lastError();
    E().vsk_close(reopened);
    // And the engine never writes such a name itself.
    if (!bad.empty() && bad.find('\\') == std::string::npos && bad.find('\0') == std::string::npos) {
      // The condition above leaves out names that cannot be given as one part of a path: an empty
      // one, one with the separator in it, and one whose zero byte would end the C string early.
      vsk_handle writable = E().vsk_open_ex(dir.file("other.olv").c_str(), VSK_MODE_CREATE, nullptr, 0);
      EXPECT_EQ(E().vsk_get_folder(writable, ("\\" + bad + "\\").c_str(), 1), 0u) << "name of " << bad.size() << " bytes";
      E().vsk_close(writable);
      std::remove(dir.file("other.olv").c_str());
    }
  }
}

// The tables with values of many kinds as they are declared, and the same columns with no declared
// type or NOT NULL, so that a test can store any value in any column, as a hostile file can.
struct TableText {
  const char *name, *declared, *untyped;
};
// The untyped text keeps UNIQUE and COLLATE NOCASE, because the index already in the file was
// built by them. Dropping the types matters as much as dropping NOT NULL: an INTEGER column would
// turn the text '4' into the number 4 on storing, and the case would test nothing.
const TableText kTables[] = {
    {"entries",
     "CREATE TABLE entries(id INTEGER PRIMARY KEY, parent INTEGER NOT NULL, kind INTEGER NOT NULL, "
     "name TEXT NOT NULL COLLATE NOCASE, hint TEXT NOT NULL, sealed BLOB, attr INTEGER NOT NULL, "
     "appattr INTEGER NOT NULL, ctime INTEGER NOT NULL, mtime INTEGER NOT NULL, ordinal INTEGER NOT NULL, "
     "size INTEGER NOT NULL, method INTEGER NOT NULL, level INTEGER NOT NULL, extras BLOB NOT NULL, "
     "content BLOB, UNIQUE(parent, name))",
     "CREATE TABLE entries(id INTEGER PRIMARY KEY, parent, kind, name COLLATE NOCASE, hint, sealed, attr, appattr, "
     "ctime, mtime, ordinal, size, method, level, extras, content, UNIQUE(parent, name))"},
    {"chunks",
     "CREATE TABLE chunks(id INTEGER PRIMARY KEY, file INTEGER NOT NULL, seq INTEGER NOT NULL, "
     "size INTEGER NOT NULL, data BLOB NOT NULL, UNIQUE(file, seq))",
     "CREATE TABLE chunks(id INTEGER PRIMARY KEY, file, seq, size, data, UNIQUE(file, seq))"},
};

// Runs sql on a document whose tables are untyped meanwhile; their declared text is put back.
void editUntyped(const std::string &path, const std::string &sql) {
  // The first pass writes the untyped schema. The second runs the SQL on a new connection, which
  // reads that schema, and then puts the declared text back, so the engine finds the table
  // definitions it expects around values they would not allow.
  for (bool untyped : {true, false}) {
    if (!untyped) editWithSqlite(path, sql);
    std::string schema = "PRAGMA writable_schema=ON;";
    for (const TableText &table : kTables)
      schema += std::string(" UPDATE sqlite_schema SET sql='") + (untyped ? table.untyped : table.declared) +
                "' WHERE name='" + table.name + "';";
    editWithSqlite(path, schema);
  }
}

// Every value is read as what the format declares it to be, or the document is "damaged": a
// number stored as text, a name stored as a blob or a number, a kind other than 0 or 1.
TEST_F(HostileTest, ValuesOfTheWrongTypeOrRangeAreDamaged) {
  enum class Reach { List, Read };  // what shows the fault: listing the folder, or reading the file
  struct Malformed {
    const char *what;
    const char *sql;  // run with the tables untyped; %V is the victim file's row
    Reach reach;
  };
  // Most cases change one value of an otherwise good row. SQLite treats a blob and a text as
  // different even with the same bytes, so UNIQUE accepts the first case's extra row. 4294967296
  // is 2^32, one more than 32 bits can hold; x'010203' has 3 bytes, no whole word of 4; and 6 is
  // the true size of "victim", so there the type alone is wrong.
  const Malformed cases[] = {
      {"a blob name beside the same name as text",
       "INSERT INTO entries(parent, kind, name, hint, sealed, attr, appattr, ctime, mtime, ordinal, size, method, "
       "level, extras) SELECT parent, kind, CAST(name AS BLOB), hint, sealed, attr, appattr, ctime, mtime, ordinal + 1, "
       "0, method, level, extras FROM entries WHERE %V",
       Reach::List},
      {"a blob name", "UPDATE entries SET name=CAST(name AS BLOB) WHERE %V", Reach::List},
      {"an integer name", "UPDATE entries SET name=12345 WHERE %V", Reach::List},
      {"a real name", "UPDATE entries SET name=1.5 WHERE %V", Reach::List},
      {"a blob hint", "UPDATE entries SET hint=x'41' WHERE %V", Reach::List},
      {"kind NULL", "UPDATE entries SET kind=NULL WHERE %V", Reach::List},
      {"kind as text", "UPDATE entries SET kind='1' WHERE %V", Reach::List},
      {"kind 2", "UPDATE entries SET kind=2 WHERE %V", Reach::List},
      {"kind -1", "UPDATE entries SET kind=-1 WHERE %V", Reach::List},
      {"kind 1.0", "UPDATE entries SET kind=1.0 WHERE %V", Reach::List},
      {"a folder of kind NULL", "UPDATE entries SET kind=NULL WHERE name='Secret'", Reach::Read},
      {"attributes as text", "UPDATE entries SET attr='4' WHERE %V", Reach::List},
      {"attributes beyond 32 bits", "UPDATE entries SET attr=4294967296 WHERE %V", Reach::List},
      {"application attributes NULL", "UPDATE entries SET appattr=NULL WHERE %V", Reach::Read},
      {"a creation time as text", "UPDATE entries SET ctime='0' WHERE %V", Reach::Read},
      {"an order as text", "UPDATE entries SET ordinal='1' WHERE %V", Reach::Read},
      {"a size as text", "UPDATE entries SET size='6' WHERE %V", Reach::Read},
      {"a negative size", "UPDATE entries SET size=-6 WHERE %V", Reach::Read},
      {"a pack method beyond the known ones", "UPDATE entries SET method=7 WHERE %V", Reach::Read},
      {"a pack level that the method does not have", "UPDATE entries SET method=0, level=3 WHERE %V", Reach::Read},
      {"extras as text", "UPDATE entries SET extras='abcd' WHERE %V", Reach::Read},
      {"extras not in 32-bit words", "UPDATE entries SET extras=x'010203' WHERE %V", Reach::Read},
      {"a chunk position as text", "UPDATE chunks SET seq='0'", Reach::Read},
      {"a chunk size as text", "UPDATE chunks SET size='6'", Reach::Read},
      {"chunk data as text", "UPDATE chunks SET data=CAST(data AS TEXT)", Reach::Read},
  };
  for (const Malformed &bad : cases) {
    std::remove(path.c_str());
    vsk_handle doc = create(Protection::None);
    import(doc, "victim.txt", "victim");
    E().vsk_close(doc);
    ASSERT_EQ(read("victim.txt").bytes, "victim") << bad.what;
    std::string sql = bad.sql;
    // The chunk cases have no %V. The document holds a single file, so they can change every chunk
    // row.
    if (size_t at = sql.find("%V"); at != std::string::npos) sql.replace(at, 2, "name='victim.txt'");
    editUntyped(path, sql);

    vsk_handle reopened = E().vsk_open_ex(path.c_str(), VSK_MODE_READONLY, nullptr, 0);
    // In all cases the document still opens; the fault has to show at the listing or at the read.
    ASSERT_NE(reopened, 0u) << bad.what << ": " << E().lastError();
    if (bad.reach == Reach::List) {
      EXPECT_EQ(E().vsk_enum_entries(reopened, kFolder, [](uint8_t, const char *, const char *, int32_t, void *) { return 1; }, 0, nullptr), 0)
          << bad.what;
      EXPECT_EQ(E()._error_getid(), kDamaged) << bad.what << ": " << E().lastError();
    }
    E().vsk_close(reopened);
    if (bad.reach == Reach::Read) expectDamaged(read("victim.txt"), bad.what);
  }
}

// A password change gives what it protects a new key: the record of the former password, put
// back from an older copy of the document, with the former password, opens neither the content
// written after the change nor the content the change sealed anew.
TEST_F(HostileTest, AFormerPasswordRecordPutBackOpensNothing) {
  struct Change {
    const char *what;
    Protection protection;
    // A plain function pointer, so the lambdas below capture nothing and get the open document as
    // their argument. They return void, which ASSERT needs.
    void (*change)(vsk_handle doc);
    const char *answer;  // the password after the change (null: none)
  };
  const Change changes[] = {
      {"document password changed", Protection::Document,
       [](vsk_handle doc) { ASSERT_TRUE(E().vsk_set_passwd(doc, "new")) << E().lastError(); }, "new"},
      {"document password removed", Protection::Document,
       [](vsk_handle doc) { ASSERT_TRUE(E().vsk_set_passwd(doc, nullptr)) << E().lastError(); }, nullptr},
      {"item password changed by path", Protection::Item,
       [](vsk_handle doc) { ASSERT_TRUE(E().vsk_set_folderpasswd(doc, kFolder, "new")) << E().lastError(); }, "new"},
      {"item password changed by handle", Protection::Item,
       [](vsk_handle doc) {
         ASSERT_TRUE(E().vsk_folder_setpasswd(E().vsk_get_folder(doc, kFolder, 0), "new")) << E().lastError();
       },
       "new"},
      {"item password removed, then set anew", Protection::Item,
       [](vsk_handle doc) {
         // Removing and setting again must not bring the first key back, or the former record
         // would open the folder once more.
         ASSERT_TRUE(E().vsk_set_folderpasswd(doc, kFolder, nullptr)) << E().lastError();
         ASSERT_TRUE(E().vsk_set_folderpasswd(doc, kFolder, "new")) << E().lastError();
       },
       "new"},
  };
  const std::string before = "written before the change", after = "written after the change";
  const std::string oldCopy = dir.file("old.olv");
  for (const Change &change : changes) {
    std::remove(path.c_str());
    passwordAnswer = "pw";
    vsk_handle doc = create(change.protection);
    import(doc, "before.txt", before);
    E().vsk_close(doc);
    std::remove(oldCopy.c_str());
    // Copied while no handle is open, so the copy holds the finished document with the records of
    // the former password.
    writeFileBytes(oldCopy, readFileBytes(path));

    doc = E().vsk_open_ex(path.c_str(), VSK_MODE_READWRITE, answerPassword, 0);
    ASSERT_NE(doc, 0u) << E().lastError();
    change.change(doc);
    // Switched after the change, because the open above still had to be answered with "pw". The
    // reads below need the new password, or none.
    passwordAnswer = change.answer;
    import(doc, "after.txt", after);
    E().vsk_close(doc);
    // Both files read well with the new password first, so the failures below come from the
    // records put back.
    ASSERT_EQ(read("before.txt").bytes, before) << change.what;
    ASSERT_EQ(read("after.txt").bytes, after) << change.what;

    // The former records replace the present ones, and the former password is given.
    editWithSqlite(path, "ATTACH '" + oldCopy + "' AS old; DELETE FROM scopes; INSERT INTO scopes SELECT * FROM old.scopes");
    // Only the `scopes` rows went back; entries and chunks are still those written after the
    // change. The former password fits the former record, but must not lead to the key that seals
    // the content now.
    passwordAnswer = "pw";
    for (const char *name : {"before.txt", "after.txt"}) {
      Read r = read(name);
      EXPECT_FALSE(r.ok) << change.what << ", " << name << " read back";
      EXPECT_TRUE(r.bytes.empty()) << change.what << ", " << name;
      EXPECT_TRUE(r.error == kDamaged || r.error == 2) << change.what << ", " << name << ": " << r.message;
    }
  }
  // Other tests answer with the same variable and count on "pw".
  passwordAnswer = "pw";
}

// Protecting existing content in place, with and without SQLite's secure delete: afterwards no
// byte sequence of the former plaintext (note, name, title) is anywhere in the file.
TEST_F(HostileTest, ProtectingInPlaceLeavesNoPlaintextInTheFile) {
  const std::string note = "PLAINTEXT-NOTE-" + textLikeBytes(300000, 3);
  const std::string title = "PLAINTEXT-TITLE-of-the-secret-item";
  const std::string name = "PLAINTEXT-NAME-of-a-file.txt";
  for (bool secureDeleteOff : {true, false}) {
    for (Protection protection : kProtections) {
      std::string what = std::string(nameOf(protection)) + (secureDeleteOff ? ", secure delete off" : "");
      // Set or cleared in each round before the document is made, because the value of the round
      // before would otherwise still be there.
      if (secureDeleteOff) setenv("VSK_TEST_SECURE_DELETE_OFF", "1", 1);
      else unsetenv("VSK_TEST_SECURE_DELETE_OFF");
      std::remove(path.c_str());
      vsk_handle doc = create(Protection::None);
      import(doc, "_~_~_notes.rtf", note);
      import(doc, name, "x");
      E().vsk_entry_sethint(E().vsk_get_folder(doc, kFolder, 0), title.c_str());
      E().vsk_close(doc);
      // The note is stored unpacked and so can be found in the file as it is. Without this check,
      // its absence later would prove nothing.
      ASSERT_NE(readFileBytes(path).find("PLAINTEXT-NOTE-"), std::string::npos);

      doc = E().vsk_open_ex(path.c_str(), VSK_MODE_READWRITE, answerPassword, 0);
      ASSERT_NE(doc, 0u) << E().lastError();
      int32_t set = protection == Protection::Item ? E().vsk_set_folderpasswd(doc, kFolder, "pw")
                                                   : E().vsk_set_passwd(doc, "pw");
      ASSERT_TRUE(set) << E().lastError();
      ASSERT_TRUE(E().vsk_save(doc)) << E().lastError();  // the commit that rewrites the file
      E().vsk_close(doc);

      std::string bytes = readFileBytes(path);
      EXPECT_EQ(bytes.find("PLAINTEXT-NOTE-"), std::string::npos) << what;
      // The marker stands at the very start of the note. A piece from further in also catches a
      // page from the middle of the 300000 bytes that stayed behind after the first one was
      // overwritten.
      EXPECT_EQ(bytes.find(note.substr(1000, 64)), std::string::npos) << what;
      // Name and title are searched for under a document password only; for an item password the
      // test makes no claim about them.
      if (protection == Protection::Document) {
        EXPECT_EQ(bytes.find("PLAINTEXT-TITLE"), std::string::npos) << what;
        EXPECT_EQ(bytes.find("PLAINTEXT-NAME"), std::string::npos) << what;
      }
      // No journal and no copy of the document may stay beside it, as either could hold the former
      // plaintext. "in.tmp" is the test's own scratch file.
      EXPECT_EQ(dir.list(), (std::vector<std::string>{"doc.olv", "in.tmp"})) << what;
      EXPECT_EQ(read("_~_~_notes.rtf").bytes, note) << what;
    }
  }
}

TEST_F(HostileTest, KeyDerivationCostIsCapped) {
  struct Cost {
    const char *sql;
    bool accepted;
  };
  // Both limits are tried on each side: 6 and 536870912 bytes (512 MiB) are still accepted, 7 and
  // 536870913 are not. Either one above its limit is enough for a refusal.
  const Cost costs[] = {
      {"UPDATE scopes SET opslimit=6", true},
      {"UPDATE scopes SET memlimit=536870912", true},
      {"UPDATE scopes SET opslimit=7", false},
      {"UPDATE scopes SET memlimit=536870913", false},
      {"UPDATE scopes SET opslimit=16, memlimit=1073741824", false},
  };
  for (const Cost &cost : costs) {
    std::remove(path.c_str());
    vsk_handle doc = create(Protection::Document);
    E().vsk_close(doc);
    editWithSqlite(path, cost.sql);
    // No answer: an accepted cost comes as far as the prompt (and costs no key derivation).
    vsk_handle reopened = E().vsk_open_ex(path.c_str(), VSK_MODE_READONLY,
                                          [](const char *, const char *, int32_t) -> const char * { return nullptr; }, 0);
    // The open fails in every case, so the error id tells how far it came: 11 when the prompt was
    // reached and got no answer, "damaged" when the stored cost was refused.
    if (cost.accepted) {
      EXPECT_EQ(E()._error_getid(), 11) << cost.sql << ": " << E().lastError();
    } else {
      EXPECT_EQ(E()._error_getid(), kDamaged) << cost.sql << ": " << E().lastError();
    }
    EXPECT_EQ(reopened, 0u);
  }
}

TEST_F(HostileTest, TheOldFormatIsRefusedWithItsVersion) {
  vsk_handle doc = create(Protection::None);
  E().vsk_close(doc);
  editWithSqlite(path, "PRAGMA user_version=1");
  // Version 1 is refused as too old, with an error id of its own and not as damage, so a user
  // learns why the document does not open.
  EXPECT_EQ(E().vsk_open_ex(path.c_str(), VSK_MODE_READONLY, nullptr, 0), 0u);
  EXPECT_EQ(E()._error_getid(), 4);
  EXPECT_EQ(E().lastError(), path + " was written in an older format (version 1) that this engine no longer reads "
                                    "(it reads version 2)");
}

TEST_F(HostileTest, ALongestNameIsExported) {
  vsk_handle doc = create(Protection::None);
  // 255 bytes is the longest file name that common Linux file systems take. An export that writes
  // to a temporary file first cannot name it by adding to the target's name, as that would be too
  // long.
  const std::string longest(255, 'n');
  import(doc, longest, "long");
  std::string target = dir.file(longest);
  EXPECT_EQ(E().vsk_export_file(doc, (kFolder + longest).c_str(), target.c_str()), 4) << E().lastError();
  EXPECT_EQ(readFileBytes(target), "long");
  E().vsk_close(doc);
}

// The shipped library exports its entry points and nothing else.
TEST(EngineSymbols, OnlyTheApiIsExported) {
  // Lists the dynamic symbols that the library defines itself, leaving out those it imports; awk
  // keeps the third column, the name.
  std::string listing = shellOutput("nm -D --defined-only '" OLV_SHIPPED_ENGINE_PATH "' | awk '{print $3}'");
  ASSERT_FALSE(listing.empty());
  std::vector<std::string> names;
  for (int i = 0; i < TVSK_DllWrapper::EntryCount; ++i) names.push_back(TVSK_DllWrapper::EntryName(i));
  size_t start = 0, exported = 0;
  while (start < listing.size()) {
    size_t end = listing.find('\n', start);
    std::string name = listing.substr(start, end - start);
    // The last line may lack a line break. `find` then gives npos, and moving to the end of the
    // listing stops the loop.
    start = end == std::string::npos ? listing.size() : end + 1;
    if (name.empty()) continue;
    ++exported;
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << "exported: " << name;
  }
  // The loop finds names that should not be there, not names that are absent. This bound keeps a
  // nearly empty listing from passing.
  EXPECT_GT(exported, 50u);
}

}  // namespace
