/*
 * Keeps a tree of folders and files in one SQLite database, with content stored as packed chunks
 * that are sealed where a password applies. Opening checks the raw header first, then restricts
 * the connection, checks the schema, loads the keys and, for a writable document, begins a
 * transaction that is renewed at every save. A read goes from a path to an entry, its content key
 * and content seal, and then chunk by chunk through an opener into the caller's sink; an import
 * takes the same way backwards. Cached statements, the key ring and one codec buffer are shared
 * state, so work is done under the engine's lock, except where chunks already copied out of the
 * database are unpacked.
 */
#include "Document.h"

#include <algorithm>
#include <condition_variable>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "BuildVariant.h"
#include "EngineError.h"
#include "ExportFile.h"
#include "FileDescriptor.h"
#include "PathParts.h"
#include "ReadOnlyVfs.h"
#include "Schema.h"
#include "TimeStamp.h"

namespace vsk {

namespace {

// Signalled, under the engine's lock, whenever a read without the lock ends.
std::condition_variable_any &readersDone() {
  // One variable serves every document, created at first use. A waiter can therefore be woken by
  // another document's reader and has to test its own condition again.
  static std::condition_variable_any done;
  return done;
}

}  // namespace

namespace {

// INT32_MAX is 2147483647, one byte less than 2 GiB, so that is the largest size accepted.
constexpr int64_t kMaxFileSize = INT32_MAX;  // files of 2 GiB or more are refused
// At four bytes a value, the stored blob is at most 4096 bytes.
constexpr size_t kMaxExtras = 1024;

// Packed chunks fetched under the lock at a time by the readers that unpack outside it: a few
// megabytes at most.
constexpr int64_t kChunksPerFetch = 4;

// Reading outside the lock: each thread keeps one codec, with its chunk buffer, for all its reads
// instead of making them anew for every file.
ChunkCodec &threadCodec() {
  // The codec's buffer belongs to the thread, so bytes handed to a sink from it hold only until
  // the same thread unpacks its next chunk.
  thread_local ChunkCodec codec;
  return codec;
}

// A free function, so that PackedFile::unpack, which has no Document at hand, raises the same
// error as Document::damaged. The detail is passed beside the message, not inside it.
[[noreturn]] void throwDamaged(const std::string &document, const std::string &detail) {
  throw EngineError(ErrorId::Damaged, "damaged Arbora document: " + document, document, detail);
}

// Also raised when an item exists but is of the wrong kind. Callers go on without a check after
// it, so it must not return.
[[noreturn]] void notFound(std::string_view path) {
  throw EngineError(ErrorId::NotFound, "no such item: " + std::string(path), std::string(path));
}

// Only a regular file is ever opened as a document: reading a named pipe or a device would block
// or never end, and a folder is no document.
[[noreturn]] void refuseNonRegular(const std::string &path, mode_t mode) {
  const char *what = S_ISDIR(mode)                    ? "a folder"
                     : S_ISFIFO(mode)                 ? "a named pipe (FIFO)"
                     : S_ISCHR(mode) || S_ISBLK(mode) ? "a device"
                     : S_ISSOCK(mode)                 ? "a socket"
                                                      : "something else";
  throw EngineError(ErrorId::NotADocument,
                    "not an Arbora document: " + path + " is " + what + ", not a regular file", path);
}

// SQLite keeps its header integers big-endian: bytes 00 00 01 02 give 258. Each byte is widened to
// unsigned before its shift, as shifting a promoted int by 24 could reach the sign bit.
uint32_t readBigEndian(const unsigned char *p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// Tells from the first bytes whether a file holds an Arbora document this engine can read,
// before SQLite sees it.
void checkHeader(const std::string &path, int64_t offset) {
  // O_NONBLOCK keeps the open from waiting for a writer if the path has become a named pipe, and
  // O_NOCTTY keeps a terminal from becoming the controlling one. Neither matters for a regular
  // file.
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd.valid())
    throw EngineError(ErrorId::Io, "cannot open " + path + ": " + std::strerror(errno), path);
  // The path may have been replaced since it was looked at.
  struct stat st;
  if (fstat(fd.get(), &st) != 0)
    throw EngineError(ErrorId::Io, "cannot open " + path + ": " + std::strerror(errno), path);
  if (!S_ISREG(st.st_mode)) refuseNonRegular(path, st.st_mode);
  // SQLite's file header is 100 bytes long.
  unsigned char header[100];
  // The order matters: the buffer is compared only after a full read, so a file cut short within
  // its header is refused here. Comparing 16 bytes takes in the zero byte that ends the magic
  // string. The application id sits at byte 68, and the offset shifts the read for a document
  // embedded in another file.
  if (pread(fd.get(), header, sizeof header, offset) != static_cast<ssize_t>(sizeof header) ||
      std::memcmp(header, "SQLite format 3", 16) != 0 ||
      static_cast<int32_t>(readBigEndian(header + 68)) != Schema::kApplicationId)
    throw EngineError(ErrorId::NotADocument, "not an Arbora document: " + path, path);
  // Byte 60 holds SQLite's user_version. It is read as signed, so a value with the top bit set
  // turns negative and counts as damage below rather than as a newer format.
  auto version = static_cast<int32_t>(readBigEndian(header + 60));
  if (version > Schema::kVersion)
    throw EngineError(ErrorId::NewerFormat,
                      path + " was written in a newer format (version " + std::to_string(version) +
                          ") than this engine reads (up to version " + std::to_string(Schema::kVersion) +
                          "); a newer viewer is needed",
                      path);
  // Zero is what SQLite leaves in a file whose user_version was not set. With zero and negative
  // numbers gone, the next test means versions from 1 up to the one before the current.
  if (version < 1) throw EngineError(ErrorId::Damaged, "damaged Arbora document: " + path, path);
  if (version < Schema::kVersion)
    throw EngineError(ErrorId::NewerFormat,
                      path + " was written in an older format (version " + std::to_string(version) +
                          ") that this engine no longer reads (it reads version " +
                          std::to_string(Schema::kVersion) + ")",
                      path);
}

// A size that is not a whole number of values, or is over the limit, gives an empty list. For size
// 0 the data pointer is not touched, so it may be null for an empty blob.
std::vector<int32_t> decodeExtras(const void *data, int size) {
  std::vector<int32_t> extras;
  if (size <= 0 || size % 4 != 0 || static_cast<size_t>(size) > kMaxExtras * 4) return extras;
  auto *p = static_cast<const unsigned char *>(data);
  // Little-endian, the reverse of encodeExtras: bytes 01 02 00 00 give 1 + 2 * 256 = 513.
  for (int i = 0; i < size; i += 4)
    extras.push_back(static_cast<int32_t>(uint32_t(p[i]) | (uint32_t(p[i + 1]) << 8) |
                                          (uint32_t(p[i + 2]) << 16) | (uint32_t(p[i + 3]) << 24)));
  return extras;
}

std::string encodeExtras(const std::vector<int32_t> &extras) {
  std::string blob;
  for (int32_t value : extras) {
    // Shifting the unsigned form makes the bytes of negative values well defined: -2 is written as
    // FE FF FF FF and decodes to -2 again.
    auto v = static_cast<uint32_t>(value);
    blob.push_back(static_cast<char>(v & 0xff));
    blob.push_back(static_cast<char>((v >> 8) & 0xff));
    blob.push_back(static_cast<char>((v >> 16) & 0xff));
    blob.push_back(static_cast<char>((v >> 24) & 0xff));
  }
  return blob;
}

constexpr size_t kVersionBytes = 16;

// A sealed chunk is bound to its file, to the stored version of that file's content and to its
// place in it; the version in turn is bound by the content seal to the file's size and chunk
// count, so a chunk of another file, of an older import or of a cut file never opens.
std::string chunkContext(int64_t file, const std::string &version, int64_t seq, int64_t size) {
  // Sixteen bytes give 32 hex digits and a closing zero, 33 in all. sodium_bin2hex aborts the
  // program when the buffer is too small, so a version must not be longer than kVersionBytes.
  char hex[kVersionBytes * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, reinterpret_cast<const unsigned char *>(version.data()), version.size());
  // The colons keep neighbouring numbers apart: place 1 with size 23 ends in ":1:23" and place 12
  // with size 3 in ":12:3". Changing this text in any way makes sealed chunks already stored
  // impossible to open.
  return "vsk-chunk:" + std::to_string(file) + ":" + hex + ":" + std::to_string(seq) + ":" + std::to_string(size);
}

// The differing prefixes keep one sort of seal from being accepted as another, even where the
// numbers agree.
std::string contentContext(int64_t file) { return "vsk-content:" + std::to_string(file); }

// With parent and kind in the context, a sealed name no longer opens once its row is put under
// another folder or turned from a file into a folder.
std::string entryContext(int64_t entry, int64_t parent, int64_t kind) {
  return "vsk-entry:" + std::to_string(entry) + ":" + std::to_string(parent) + ":" + std::to_string(kind);
}

// Writes eight bytes whatever the value, so that the fields of the content record keep fixed
// places. The value 258 becomes 02 01 followed by six zero bytes.
void putLittleEndian(std::string &out, int64_t value) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((static_cast<uint64_t>(value) >> (8 * i)) & 0xff));
}

int64_t getLittleEndian(const unsigned char *p) {
  uint64_t value = 0;
  // Starts at the highest byte, so that each shift makes room for the next lower one.
  for (int i = 7; i >= 0; --i) value = (value << 8) | p[i];
  return static_cast<int64_t>(value);
}

// Folds the letters A to Z alone, whatever the locale. Bytes of other UTF-8 characters must match
// exactly, so an accented capital differs from its small letter.
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Every value read from a document is checked in the pass that reads it for the type and range
// the format gives it: a column's declared type binds nothing in a hostile file, and SQLite would
// quietly turn text, a blob or NULL into a number.
// Each check reads a value once: every column access is a call into SQLite, and enumeration makes
// a few of them per entry.
bool isInteger(const Statement &row, int column, int64_t low, int64_t high, int64_t &value) {
  // The type is asked before the value, since reading the value as an integer would convert it.
  // After a false result the caller must not use value: it may be unset or out of range.
  if (row.type(column) != SQLITE_INTEGER) return false;
  value = row.int64(column);
  return value >= low && value <= high;
}

bool isInteger(const Statement &row, int column, int64_t low = INT64_MIN, int64_t high = INT64_MAX) {
  int64_t value;
  return isInteger(row, column, low, high, value);
}

// A blob of length zero passes too, so callers that need a minimum length test the size as well.
bool isBlob(const Statement &row, int column) { return row.type(column) == SQLITE_BLOB; }

// A row of "SELECT seq, size, data FROM chunks": a position, an unpacked size of 1 byte to one
// chunk, and the stored bytes.
bool isChunkRow(const Statement &row) {
  // The lower bound of 1 means that each accepted chunk moves a read forward, and the upper bound
  // keeps its unpacked bytes within a buffer of one chunk.
  return isInteger(row, 0, 0) && isInteger(row, 1, 1, static_cast<int64_t>(ChunkCodec::kChunkSize)) &&
         isBlob(row, 2);
}

std::string newVersion() {
  std::string version(kVersionBytes, '\0');
  // Random bytes from libsodium, so importing the same data twice still gives two different chunk
  // contexts.
  randombytes_buf(version.data(), version.size());
  return version;
}

}  // namespace

// Only takes over the connection. The document is usable once open() has checked the format,
// loaded the keys and begun the transaction.
Document::Document(std::unique_ptr<Database> db, bool readOnly, vsk_password_callback callback)
    : db_(std::move(db)), readOnly_(readOnly), keys_(callback) {}

std::unique_ptr<Document> Document::open(const std::string &path, int mode,
                                         vsk_password_callback callback, int64_t offset) {
  // The range test relies on the mode constants being consecutive, with read-only first and create
  // last.
  if (mode < VSK_MODE_READONLY || mode > VSK_MODE_CREATE)
    throw EngineError(ErrorId::InvalidArgument, "unknown open mode " + std::to_string(mode) + " for " + path, path);
  if (offset < 0 || (offset > 0 && mode != VSK_MODE_READONLY))
    throw EngineError(ErrorId::InvalidArgument,
                      "a document inside another file can only be opened read-only: " + path, path);
  struct stat st;
  // False for any failure of stat, not just for a missing file. The message for a file that cannot
  // be opened prints the errno left here, so nothing that may change errno belongs in between.
  bool exists = ::stat(path.c_str(), &st) == 0;
  if (mode == VSK_MODE_CREATE) {
    if (exists) throw EngineError(ErrorId::Exists, "the file already exists: " + path, path);
    std::unique_ptr<Document> doc;
    try {
      auto db = std::make_unique<Database>(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
      harden(*db, false);
      // The order is needed: SQLite fixes the page size when the first page is written, and the
      // journal mode cannot be changed inside a transaction, so BEGIN comes last.
      db->exec("PRAGMA page_size=65536; PRAGMA journal_mode=DELETE; BEGIN IMMEDIATE");
      doc.reset(new Document(std::move(db), false, callback));
      // Set as soon as the document owns the open transaction, so that its destructor rolls back
      // if creating the schema throws.
      doc->inTransaction_ = true;
      Schema::create(*doc->db_, doc->defaultMethod_, doc->defaultLevel_);
      // Commits the empty document at once and begins the next transaction, so the file on disk is
      // complete before the caller gets it.
      doc->save();
      return doc;
    } catch (...) {
      // Closes the connection before the files go, so that the rollback does not run on files
      // already unlinked.
      doc.reset();
      ::unlink(path.c_str());
      ::unlink((path + "-journal").c_str());
      throw;
    }
  }
  if (!exists) throw EngineError(ErrorId::Io, "cannot open " + path + ": " + std::strerror(errno), path);
  // Checked before anything opens the file, so that a named pipe or a device cannot block.
  if (!S_ISREG(st.st_mode)) refuseNonRegular(path, st.st_mode);
  // An offset equal to the file size gets past this test and fails in checkHeader, where the read
  // comes back short.
  if (offset > st.st_size) throw EngineError(ErrorId::NotADocument, "not an Arbora document: " + path, path);
  checkHeader(path, offset);
  bool readOnly = mode == VSK_MODE_READONLY;
  std::unique_ptr<Database> db;
  if (readOnly) {
    // The Database constructor has no parameter for the offset, so the VFS is told just before.
    // The two calls must stay together and in this order.
    ReadOnlyVfs::setNextOffset(offset);
    db = std::make_unique<Database>(path, SQLITE_OPEN_READONLY, ReadOnlyVfs::name());
  } else {
    db = std::make_unique<Database>(path, SQLITE_OPEN_READWRITE, nullptr);
  }
  // The limits must be in force before checkFormat makes SQLite read the file's own schema.
  harden(*db, readOnly);
  std::unique_ptr<Document> doc(new Document(std::move(db), readOnly, callback));
  doc->checkFormat();
  doc->keys_.load(*doc->db_);
  // Asks for the document's password now, since names cannot be decoded without it. If that fails,
  // the exception ends the open before a write transaction has begun.
  if (doc->documentProtected()) doc->openScope(Schema::kRootId);
  if (!readOnly) {
    // BEGIN IMMEDIATE takes the write lock at once. As the busy timeout is 0, a second writer gets
    // an error here instead of waiting or failing at its first change.
    doc->db_->exec("PRAGMA journal_mode=DELETE; BEGIN IMMEDIATE");
    doc->inTransaction_ = true;
  }
  doc->loadDefaults();
  return doc;
}

Document::~Document() {
  // Statements have to be finalized while their connection still exists, and before the rollback.
  statements_.clear();
  // Changes since the last save() are dropped here. The C function is called directly because
  // Database::exec can throw, which a destructor must not do.
  if (inTransaction_) sqlite3_exec(db_->handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

// Applied to every connection before its first query. A document may come from anywhere, so
// features that would let its schema run something are turned off, and the limits leave room for
// little more than the engine's own statements.
void Document::harden(Database &db, bool readOnly) {
  sqlite3 *h = db.handle();
  sqlite3_db_config(h, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(h, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_db_config(h, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
  sqlite3_db_config(h, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
  sqlite3_db_config(h, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
  // A chunk row is the largest value a document holds: 1 MiB of data plus its sealing.
  sqlite3_limit(h, SQLITE_LIMIT_LENGTH, static_cast<int>(ChunkCodec::kChunkSize + 4096));
  // New SQL in the engine has to fit these limits. The largest INSERT here binds 7 of the 32
  // parameters, and the recursive query in filesBelow joins two of the three SELECTs allowed.
  sqlite3_limit(h, SQLITE_LIMIT_SQL_LENGTH, 100000);
  sqlite3_limit(h, SQLITE_LIMIT_COLUMN, 100);
  sqlite3_limit(h, SQLITE_LIMIT_EXPR_DEPTH, 50);
  sqlite3_limit(h, SQLITE_LIMIT_COMPOUND_SELECT, 3);
  sqlite3_limit(h, SQLITE_LIMIT_VDBE_OP, 25000);
  sqlite3_limit(h, SQLITE_LIMIT_FUNCTION_ARG, 8);
  // No database can be attached. rewriteIfSealed raises this to 1 while VACUUM runs.
  sqlite3_limit(h, SQLITE_LIMIT_ATTACHED, 0);
  sqlite3_limit(h, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, 50);
  sqlite3_limit(h, SQLITE_LIMIT_VARIABLE_NUMBER, 32);
  sqlite3_limit(h, SQLITE_LIMIT_TRIGGER_DEPTH, 10);
  // With temp_store in memory, names and other values being sorted are not spilled to temporary
  // files. Without memory mapping, a file cut short while open shows up as a read error and not as
  // a signal that ends the process.
  db.exec("PRAGMA cell_size_check=ON; PRAGMA mmap_size=0; PRAGMA temp_store=MEMORY; "
          "PRAGMA foreign_keys=OFF; PRAGMA busy_timeout=0");
  if (readOnly) db.exec("PRAGMA query_only=ON");
  // Deleted and replaced content (a note's plaintext once it is sealed) is overwritten, never
  // left in free pages or free space inside pages.
  else db.exec(BuildVariant::secureDelete() ? "PRAGMA secure_delete=ON" : "PRAGMA secure_delete=OFF");
}

// Checks the format again through SQLite, beyond the header bytes seen earlier. Whatever goes
// wrong inside, the twin-name error included, leaves as one Damaged error with the inner detail
// kept; running out of memory is the exception, as it says nothing about the file.
void Document::checkFormat() {
  bool ok = false;
  try {
    ok = db_->queryInt("PRAGMA application_id") == Schema::kApplicationId &&
         db_->queryInt("PRAGMA user_version") == Schema::kVersion && Schema::matches(*db_);
    if (ok) {
      Statement root(*db_, "SELECT kind FROM entries WHERE id=1 AND parent=0");
      // The root must exist and be a folder: the range 0 to 0 accepts kind 0 alone.
      ok = root.step() && isInteger(root, 0, 0, 0);
    }
    if (ok) {
      // Sibling names are unique without regard to ASCII case. The unique index says so only
      // while it is intact, so the table itself is read.
      Statement twins(*db_, "SELECT 1 FROM entries NOT INDEXED GROUP BY parent, name HAVING count(*) > 1 LIMIT 1");
      // This runs before the keys are loaded, so under a document password it compares the stored
      // tokens and not the names.
      if (twins.step())
        throw EngineError(ErrorId::Damaged, "damaged Arbora document: " + path(), path(),
                          "two entries of one folder have the same name");
    }
  } catch (const EngineError &e) {
    if (e.id() == ErrorId::OutOfMemory) throw;
    throw EngineError(ErrorId::Damaged, "damaged Arbora document: " + path(), path(), e.comments());
  }
  // Reached when a check came out false without an exception, such as a differing schema or a
  // missing root.
  if (!ok) throw EngineError(ErrorId::Damaged, "damaged Arbora document: " + path(), path(), "unexpected schema");
}

void Document::loadDefaults() {
  Statement s(*db_, "SELECT key, value FROM meta WHERE key IN ('packmethod', 'packlevel')");
  // Used when the meta table lacks one of the rows or both.
  int method = VSK_PACK_ZSTD, level = 3;
  while (s.step()) {
    if (s.text(0) == "packmethod") method = static_cast<int>(s.int64(1));
    else level = static_cast<int>(s.int64(1));
  }
  // The method is settled first because levels are judged by method. An unknown method becomes
  // zstd, and the stored level is kept only if zstd has it.
  if (!ChunkCodec::isValidMethod(method)) method = VSK_PACK_ZSTD;
  if (!ChunkCodec::isValidLevel(method, level)) level = ChunkCodec::standardLevel(method);
  defaultMethod_ = method;
  defaultLevel_ = level;
}

// Keeps one prepared statement for each SQL text and hands it out reset. Asking for the same text
// again therefore ends a loop still stepping through it, so code inside such a loop must not call
// a method that uses that text. References stay valid until statements_ is cleared, and callers
// bind their parameters anew.
Statement &Document::sql(const char *text) {
  auto &slot = statements_[text];
  if (!slot) slot = std::make_unique<Statement>(*db_, text);
  else slot->reset();
  return *slot;
}

void Document::damaged(const std::string &detail) { throwDamaged(path(), detail); }

void Document::requireWritable() {
  if (readOnly_) throw EngineError(ErrorId::ReadOnly, "the document is open read-only: " + path(), path());
}

void Document::touch() { modified_ = true; }

// Commits and opens the next transaction, so a writable document stays locked for writing between
// saves. It does nothing for a read-only or closed document.
void Document::save() {
  if (readOnly_ || !inTransaction_) return;
  db_->exec("COMMIT");
  // The flag follows each step: if the rewrite throws, the destructor does not try to roll back a
  // transaction that has already ended. What was committed stays committed.
  inTransaction_ = false;
  rewriteIfSealed();
  db_->exec("BEGIN IMMEDIATE");
  inTransaction_ = true;
  modified_ = false;
}

// Like save(), but begins no new transaction. With inTransaction_ false, a second close() and the
// destructor's rollback do nothing.
void Document::close() {
  if (readOnly_ || !inTransaction_) return;
  statements_.clear();
  db_->exec("COMMIT");
  inTransaction_ = false;
  rewriteIfSealed();
  modified_ = false;
}

// VACUUM fails inside a transaction or beside a running statement. So the callers commit first,
// and the cached statements are dropped here.
void Document::rewriteIfSealed() {
  if (!rewritePending_) return;
  statements_.clear();
  // VACUUM builds the new file as an attached temporary database; attaching is allowed for this
  // one statement of the engine's own.
  sqlite3 *h = db_->handle();
  sqlite3_limit(h, SQLITE_LIMIT_ATTACHED, 1);
  try {
    db_->exec("VACUUM");
  } catch (...) {
    // The limit goes back to 0 on failure too, while rewritePending_ stays set because the old
    // pages have not been rewritten.
    sqlite3_limit(h, SQLITE_LIMIT_ATTACHED, 0);
    throw;
  }
  sqlite3_limit(h, SQLITE_LIMIT_ATTACHED, 0);
  rewritePending_ = false;
}

namespace {
// 65536 remembered lookups.
constexpr size_t kMaxLookups = 1 << 16;
}  // namespace

// Finds a child by its stored name and checks the row before trusting it. Results are remembered
// for read-only documents alone, since in a writable one a rename or a new entry could make them
// stale.
std::optional<int64_t> Document::lookupChild(int64_t folder, std::string_view name, EntryKind *kind) {
  std::pair<int64_t, std::string> key;
  if (readOnly_) {
    key = {folder, std::string(name)};
    // The key is folded as names are compared, so "Readme" and "README" share one remembered
    // result.
    for (char &c : key.second)
      if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (auto known = lookups_.find(key); known != lookups_.end()) {
      if (kind) *kind = known->second.kind;
      return known->second.id;
    }
  }
  Statement &s = sql("SELECT id, kind, name, hint, sealed FROM entries WHERE parent=?1 AND name=?2 AND id<>1");
  // Under a document password the index holds tokens, so the query has to ask for the token of the
  // name.
  s.bind(1, folder).bind(2, storedName(name));
  // A miss is not remembered, so looking for a missing name runs the query each time.
  if (!s.step()) return std::nullopt;
  // What the index found is taken only when the entry's own (unsealed) name is the one asked for.
  int64_t id = s.int64(0);
  const EntryKind foundKind = kindOf(id, s, 1);
  std::string found, hint;
  decodeNames(id, folder, static_cast<int64_t>(foundKind), s, 2, found, hint);
  if (!equalsIgnoringAsciiCase(found, name)) damaged("entry " + std::to_string(id) + " is found under another name");
  if (kind) *kind = foundKind;
  // Bounded: a walk through a huge document starts the memory over now and then.
  if (readOnly_) {
    if (lookups_.size() >= kMaxLookups) lookups_.clear();
    // Stored after the checks above, so a remembered result is one whose name was decoded and
    // matched.
    lookups_.emplace(std::move(key), Found{id, foundKind});
  }
  return id;
}

int64_t Document::createEntry(int64_t parent, std::string_view name, EntryKind kind) {
  requireWritable();
  if (!PathParts::isValidName(name))
    throw EngineError(ErrorId::InvalidArgument, "not a valid name: " + std::string(name), std::string(name));
  // A new entry goes to the end of its folder: with ordinals 1, 2 and 5 it gets 6, and the first
  // child of an empty folder gets 1.
  Statement &last = sql("SELECT coalesce(max(ordinal), 0) FROM entries WHERE parent=?1");
  last.bind(1, parent);
  int64_t ordinal = last.step() ? last.int64(0) + 1 : 1;
  int64_t now = TimeStamp::now();
  // The hint starts empty and the seal NULL because a sealed name is bound to the entry's id,
  // which is not known before the insert. Creation and modification time share ?4.
  Statement &insert = sql(
      "INSERT INTO entries(parent, kind, name, hint, sealed, attr, appattr, ctime, mtime, ordinal, size, "
      "method, level, extras) VALUES(?1, ?2, ?3, '', NULL, 0, 0, ?4, ?4, ?5, 0, ?6, ?7, x'')");
  insert.bind(1, parent).bind(2, static_cast<int>(kind)).bind(3, storedName(name)).bind(4, now).bind(5, ordinal);
  insert.bind(6, defaultMethod_).bind(7, defaultLevel_).run();
  // Must be read before another INSERT runs on this connection.
  int64_t id = sqlite3_last_insert_rowid(db_->handle());
  // Now that the id exists, the name can be sealed under it. Without a document password the
  // INSERT has already stored the plain name.
  if (documentProtected()) writeNames(id, name, "");
  // A protected file has a content seal from the start, so that an empty one is told from one
  // whose content was cut away.
  if (kind == EntryKind::File)
    if (std::optional<SecretKey> key = contentKey(id)) writeContentSeal(id, key, newVersion(), 0, 0);
  touch();
  return id;
}

// Without a kind either sort matches. An item of the wrong kind counts as missing, unless the
// caller wanted to create it: then its name is taken, which is a different error.
int64_t Document::findChild(int64_t folder, std::string_view name, std::optional<EntryKind> kind, bool create) {
  EntryKind found;
  if (auto id = lookupChild(folder, name, &found)) {
    if (kind && *kind != found) {
      std::string where = pathOf(folder) + std::string(name);
      if (create)
        throw EngineError(ErrorId::Exists,
                          std::string(found == EntryKind::File ? "a file" : "a folder") +
                              " of that name already exists: " + where, where);
      notFound(where);
    }
    return *id;
  }
  if (!create) notFound(pathOf(folder) + std::string(name));
  // Without a kind, a missing child is created as a folder.
  return createEntry(folder, name, kind.value_or(EntryKind::Folder));
}

// Walks the path one name at a time from the root. With create, missing folders along the way are
// made as well; with unlock, the password of each protected item passed is asked for, outermost
// first.
int64_t Document::find(std::string_view path, std::optional<EntryKind> kind, bool create, bool unlock) {
  std::vector<std::string_view> names;
  if (!PathParts::split(path, names)) notFound(path);
  // An empty path means the root, which cannot stand for a file.
  if (names.empty()) {
    if (kind == EntryKind::File) notFound(path);
    return Schema::kRootId;
  }
  int64_t id = Schema::kRootId;
  for (size_t i = 0; i < names.size(); ++i) {
    bool last = i + 1 == names.size();
    // For a path of three names and kind File, the first two must be folders and the third a file.
    EntryKind want = last ? kind.value_or(EntryKind::Folder) : EntryKind::Folder;
    EntryKind found;
    auto child = lookupChild(id, names[i], &found);
    if (!child) {
      if (!create) notFound(path);
      id = createEntry(id, names[i], want);
      // The unlock step is skipped, as an entry made just now carries no password of its own.
      continue;
    }
    // A last name without a requested kind may be either sort; names before it must be folders.
    if ((!last || kind) && found != want) {
      if (create)
        throw EngineError(ErrorId::Exists,
                          std::string(found == EntryKind::File ? "a file" : "a folder") +
                              " of that name already exists: " + std::string(path), std::string(path));
      notFound(path);
    }
    id = *child;
    if (unlock && isProtected(id)) openScope(id);
  }
  return id;
}

namespace {

// The columns of an entry as entryFromRow reads them.
#define VSK_ENTRY_COLUMNS \
  "parent, kind, name, hint, sealed, attr, appattr, ctime, mtime, size, method, level, extras, ordinal"
// Columns 0 to 13, read by number in entryFromRow. files() puts the id at 14 and the packed size
// at 15, so a change to the list must be carried into both methods and this count.
constexpr int kEntryColumnCount = 14;

}  // namespace

Entry Document::entryFromRow(int64_t id, const Statement &s) {
  Entry e;
  e.id = id;
  e.kind = kindOf(id, s, 1);
  const bool isFile = e.kind == EntryKind::File;
  // Everything is checked before the casts below narrow it. A folder must have size 0, and a file
  // at most kMaxFileSize. Method and level are tested for range first, then as a pair, since a
  // level within 0 to 19 need not exist for the method.
  if (!isInteger(s, 0, 0) || !isInteger(s, 5, INT32_MIN, INT32_MAX) || !isInteger(s, 6, INT32_MIN, INT32_MAX) ||
      !isInteger(s, 7) || !isInteger(s, 8) || !isInteger(s, 9, 0, isFile ? kMaxFileSize : 0) ||
      !isInteger(s, 10, 0, 2) || !isInteger(s, 11, 0, 19) ||
      !ChunkCodec::isValidLevel(static_cast<int>(s.int64(10)), static_cast<int>(s.int64(11))) || !isBlob(s, 12) ||
      s.size(12) % 4 != 0 || static_cast<size_t>(s.size(12)) > kMaxExtras * 4 || !isInteger(s, 13))
    damaged("entry " + std::to_string(id) + " holds a value of the wrong type or out of range");
  e.parent = s.int64(0);
  // The root has no name to decode; its name and hint stay empty.
  if (id != Schema::kRootId) decodeNames(id, e.parent, static_cast<int64_t>(e.kind), s, 2, e.name, e.hint);
  e.attr = static_cast<int32_t>(s.int64(5));
  e.appAttr = static_cast<int32_t>(s.int64(6));
  e.created = s.int64(7);
  e.modified = s.int64(8);
  e.size = s.int64(9);
  e.method = static_cast<int>(s.int64(10));
  e.level = static_cast<int>(s.int64(11));
  e.extras = decodeExtras(s.blob(12), s.size(12));
  return e;
}

Entry Document::entry(int64_t id) {
  Statement &s = sql("SELECT " VSK_ENTRY_COLUMNS " FROM entries WHERE id=?1");
  s.bind(1, id);
  if (!s.step()) notFound("#" + std::to_string(id));
  return entryFromRow(id, s);
}

// Serves error messages above all, so damage does not stop it: a name that cannot be decoded shows
// as "?", and a missing entry ends the walk with what was found. Entry c in b in a gives
// "\a\b\c\"; files get the closing backslash too.
std::string Document::pathOf(int64_t id) {
  std::vector<std::string> names;
  Statement &s = sql("SELECT parent, name, hint, sealed, kind FROM entries WHERE id=?1");
  // The bound on the depth ends the walk when damaged parents form a circle.
  while (id != Schema::kRootId && names.size() <= PathParts::kMaxDepth) {
    s.reset();
    s.bind(1, id);
    if (!s.step()) break;
    std::string name, hint;
    try {
      decodeNames(id, s.int64(0), s.int64(4), s, 1, name, hint);
    } catch (const EngineError &) {
      name = "?";
    }
    names.push_back(name);
    id = s.int64(0);
  }
  std::string path = "\\";
  // Names were collected from the item upwards, so they are joined in reverse.
  for (auto it = names.rbegin(); it != names.rend(); ++it) path += *it + "\\";
  return path;
}

std::vector<ChildInfo> Document::children(int64_t folder) {
  std::vector<ChildInfo> list;
  Statement &count = sql("SELECT count(*) FROM entries WHERE parent=?1");
  count.bind(1, folder);
  // The count merely sizes the first allocation and is capped at 1048576, so a huge folder does
  // not claim its memory in one go. The list still grows beyond that.
  if (count.step()) list.reserve(static_cast<size_t>(std::min<int64_t>(count.int64(0), 1 << 20)));
  Statement &s = sql("SELECT kind, name, hint, sealed, attr, id FROM entries WHERE parent=?1 AND id<>1 ORDER BY ordinal");
  s.bind(1, folder);
  while (s.step()) {
    const int64_t id = s.int64(5);
    const EntryKind kind = kindOf(id, s, 0);
    int64_t attr;
    if (!isInteger(s, 4, INT32_MIN, INT32_MAX, attr))
      damaged("entry " + std::to_string(id) + " holds a value of the wrong type or out of range");
    ChildInfo &child = list.emplace_back(ChildInfo{kind == EntryKind::Folder, {}, {}, static_cast<int32_t>(attr)});
    // Decodes straight into the list's element, sparing a copy of both strings. If it throws, the
    // whole list is discarded.
    decodeNames(id, folder, static_cast<int64_t>(kind), s, 1, child.name, child.hint);
  }
  return list;
}

std::vector<FileInfo> Document::files(int64_t folder) {
  std::vector<FileInfo> list;
  // The packed size adds up the stored lengths, sealing included. SQLite's total() gives 0 where
  // sum() would give NULL, so a file without chunks needs no special case.
  Statement &s = sql("SELECT " VSK_ENTRY_COLUMNS ", id, (SELECT total(length(c.data)) FROM chunks c "
                     "WHERE c.file=entries.id) FROM entries WHERE parent=?1 AND kind=1 AND id<>1 ORDER BY ordinal");
  s.bind(1, folder);
  while (s.step()) {
    FileInfo file;
    // Fills the Entry part of the FileInfo and leaves its packed size for the next line.
    static_cast<Entry &>(file) = entryFromRow(s.int64(kEntryColumnCount), s);
    file.packed = s.int64(kEntryColumnCount + 1);
    list.push_back(std::move(file));
  }
  return list;
}

int32_t Document::countChildren(int64_t folder, EntryKind kind) {
  Statement &s = sql("SELECT count(*) FROM entries WHERE parent=?1 AND kind=?2 AND id<>1");
  s.bind(1, folder).bind(2, static_cast<int>(kind));
  return s.step() ? static_cast<int32_t>(s.int64(0)) : 0;
}

// The position among siblings of both kinds, counted from 0 in the order children() lists them.
// With ordinals 1, 4 and 9, the entry at 9 has two before it and gets 2.
int32_t Document::indexOf(int64_t id) {
  // Raises NotFound for an unknown id, which the count below would turn into a position of 0.
  Entry e = entry(id);
  if (id == Schema::kRootId) return 0;
  Statement &s = sql("SELECT count(*) FROM entries WHERE parent=?1 AND id<>1 AND "
                     "ordinal < (SELECT ordinal FROM entries WHERE id=?2)");
  s.bind(1, e.parent).bind(2, id);
  return s.step() ? static_cast<int32_t>(s.int64(0)) : 0;
}

void Document::setName(int64_t id, std::string_view name) {
  requireWritable();
  if (id == Schema::kRootId || !PathParts::isValidName(name))
    throw EngineError(ErrorId::InvalidArgument, "not a valid name: " + std::string(name), std::string(name));
  Entry e = entry(id);
  // Finding the entry itself is fine: changing "notes" to "Notes" looks up the same row, as case
  // is ignored.
  if (auto other = lookupChild(e.parent, name); other && *other != id) {
    std::string where = pathOf(e.parent) + std::string(name);
    throw EngineError(ErrorId::Exists, "an entry of that name already exists: " + where, where);
  }
  // The hint is passed on because name and hint are written, and under a document password sealed,
  // together.
  writeNames(id, name, e.hint);
  touch();
}

void Document::setHint(int64_t id, std::string_view hint) {
  requireWritable();
  if (hint.size() > PathParts::kMaxHintBytes)
    throw EngineError(ErrorId::TooLarge, "the hint is too long for " + pathOf(id), pathOf(id));
  if (id == Schema::kRootId)
    throw EngineError(ErrorId::InvalidArgument, "the root folder has no hint: " + path(), path());
  // Reads the current name back, since a new seal has to contain both.
  writeNames(id, entry(id).name, hint);
  touch();
}

void Document::setAttr(int64_t id, int32_t attr) {
  requireWritable();
  // Called for its NotFound error: an UPDATE for an unknown id changes no row and reports nothing.
  entry(id);
  Statement &s = sql("UPDATE entries SET attr=?2 WHERE id=?1");
  s.bind(1, id).bind(2, attr).run();
  touch();
}

void Document::setAppAttr(int64_t id, int32_t appAttr) {
  requireWritable();
  entry(id);
  Statement &s = sql("UPDATE entries SET appattr=?2 WHERE id=?1");
  s.bind(1, id).bind(2, appAttr).run();
  touch();
}

void Document::setTime(int64_t id, int which, int64_t stamp) {
  requireWritable();
  entry(id);
  // Any value of which other than VSK_TIME_CREATED sets the modification time.
  Statement &s = sql(which == VSK_TIME_CREATED ? "UPDATE entries SET ctime=?2 WHERE id=?1"
                                               : "UPDATE entries SET mtime=?2 WHERE id=?1");
  s.bind(1, id).bind(2, stamp).run();
  touch();
}

void Document::setExtras(int64_t id, const std::vector<int32_t> &extras) {
  requireWritable();
  if (extras.size() > kMaxExtras)
    throw EngineError(ErrorId::TooLarge, "too many extras for " + pathOf(id), pathOf(id));
  entry(id);
  // The new list replaces the old one whole. An empty list is stored as an empty blob and not as
  // NULL, which entryFromRow would refuse.
  std::string blob = encodeExtras(extras);
  Statement &s = sql("UPDATE entries SET extras=?2 WHERE id=?1");
  s.bind(1, id).bindBlob(2, blob.data(), blob.size()).run();
  touch();
}

void Document::setDefaultPack(int method, int level) {
  requireWritable();
  if (!ChunkCodec::isValidMethod(method) || !ChunkCodec::isValidLevel(method, level))
    throw EngineError(ErrorId::InvalidArgument,
                      "pack method " + std::to_string(method) + " has no level " + std::to_string(level));
  Statement &s = sql("INSERT OR REPLACE INTO meta(key, value) VALUES('packmethod', ?1), ('packlevel', ?2)");
  s.bind(1, method).bind(2, level).run();
  // The members change after the rows are written, so a failed statement leaves them as they were.
  // Entries that already exist keep their own method and level.
  defaultMethod_ = method;
  defaultLevel_ = level;
  touch();
}

// Reads the disk file in chunks, packs and seals each, and records size, method and seal at the
// end. On failure a file that had content gets it back, and one that had none loses the chunks
// written so far.
void Document::importFile(int64_t file, const std::string &diskPath, int method, int level) {
  requireWritable();
  if (!ChunkCodec::isValidMethod(method) || !ChunkCodec::isValidLevel(method, level))
    throw EngineError(ErrorId::InvalidArgument,
                      "pack method " + std::to_string(method) + " has no level " + std::to_string(level));
  // O_NONBLOCK lets the open return at once for a named pipe, which the type test below then
  // refuses.
  FileDescriptor fd(::open(diskPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  struct stat st;
  if (!fd.valid() || fstat(fd.get(), &st) != 0)
    throw EngineError(ErrorId::Io, "cannot read " + diskPath + ": " + std::strerror(errno), diskPath);
  if (!S_ISREG(st.st_mode))
    throw EngineError(ErrorId::InvalidArgument, "not a file: " + diskPath, diskPath);
  // An early refusal from the size at opening. The loop counts again, as the file may grow while
  // it is read.
  if (st.st_size > kMaxFileSize)
    throw EngineError(ErrorId::TooLarge, "the file is too large (2 GiB or more): " + diskPath, diskPath);
  if (entry(file).kind != EntryKind::File) notFound(pathOf(file));
  // May ask for passwords, so it comes before the old content is touched.
  std::optional<SecretKey> key = contentKey(file);

  // Replacing content runs in a savepoint. A file without content needs none: deleting what was
  // written restores it, and a savepoint's journal would copy every page an import touches.
  Statement &hasContent = sql("SELECT 1 FROM chunks WHERE file=?1 LIMIT 1");
  hasContent.bind(1, file);
  bool replacing = hasContent.step();
  // Ends the read on chunks before its rows are deleted.
  hasContent.reset();
  if (replacing) db_->exec("SAVEPOINT import");
  try {
    if (replacing) sql("DELETE FROM chunks WHERE file=?1").bind(1, file).run();
    uint8_t *raw = codec_.chunkBuffer();
    int64_t total = 0, count = 0;
    // Every import is a new stored version, so chunks of an earlier one never open under it.
    const std::string version = newVersion();
    for (int64_t seq = 0;; ++seq) {
      size_t filled = 0;
      // A read may return less than was asked for. Filling the buffer first means that every chunk
      // but the last is full.
      while (filled < ChunkCodec::kChunkSize) {
        ssize_t n = ::read(fd.get(), raw + filled, ChunkCodec::kChunkSize - filled);
        if (n < 0) {
          if (errno == EINTR) continue;
          throw EngineError(ErrorId::Io, "cannot read " + diskPath + ": " + std::strerror(errno), diskPath);
        }
        if (n == 0) break;
        filled += static_cast<size_t>(n);
      }
      // Reached when the file is empty or its length is an exact multiple of the chunk size. No
      // row is written, as a chunk of size 0 would be refused on reading.
      if (filled == 0) break;
      total += static_cast<int64_t>(filled);
      if (total > kMaxFileSize)
        throw EngineError(ErrorId::TooLarge, "the file is too large (2 GiB or more): " + diskPath, diskPath);
      // An empty result means the raw bytes are stored as they are. ChunkOpener recognises such a
      // chunk by its stored length being equal to its unpacked size.
      std::span<const uint8_t> packed = codec_.pack(method, level, raw, filled);
      if (!packed.empty())
        writeChunk(file, version, seq, packed.data(), packed.size(), filled, key);
      else
        writeChunk(file, version, seq, raw, filled, filled, key);
      // With chunks of 1 MiB, a file of 2.5 MiB gives seq 0 and 1 with 1048576 bytes and seq 2
      // with 524288, so count is 3 and total 2621440. The short chunk ends the loop without
      // another read.
      count = seq + 1;
      if (filled < ChunkCodec::kChunkSize) break;
    }
    Statement &update = sql("UPDATE entries SET size=?2, method=?3, level=?4, mtime=?5 WHERE id=?1");
    update.bind(1, file).bind(2, total).bind(3, method).bind(4, level).bind(5, TimeStamp::now()).run();
    // Written last, when the size and number of chunks are known. Without a key it clears the
    // column.
    writeContentSeal(file, key, version, total, count);
    if (replacing) db_->exec("RELEASE import");
  } catch (...) {
    if (replacing) {
      // ROLLBACK TO leaves the savepoint itself in place, so RELEASE has to follow. The result is
      // ignored so that the first error is the one the caller sees.
      sqlite3_exec(db_->handle(), "ROLLBACK TO import; RELEASE import", nullptr, nullptr, nullptr);
    } else if (!sqlite3_get_autocommit(db_->handle())) {
      // Still in the document's transaction (SQLite may have rolled it back on its own).
      sqlite3_exec(db_->handle(), ("DELETE FROM chunks WHERE file=" + std::to_string(file)).c_str(), nullptr,
                   nullptr, nullptr);
    }
    throw;
  }
  touch();
}

int64_t Document::exportFile(int64_t file, const std::string &diskPath) {
  Entry e = entry(file);
  if (e.kind != EntryKind::File) notFound(pathOf(file));
  // The chunks are read before the target is touched only as far as one chunk: a damaged chunk
  // anywhere makes the export fail and the temporary file go.
  ExportFile out(diskPath);
  int64_t total = readFile(file, [&](const uint8_t *data, size_t size) {
    out.write(data, size);
    return true;
  });
  // Reached after readFile has found the content complete. If anything threw before, the target is
  // not committed.
  out.commit();
  return total;
}

// Gathers the entry, key and seal, which is everything a ChunkOpener needs besides the chunks.
// This is the step that may ask for passwords, so it has to run under the lock.
Document::ReadableFile Document::openForReading(int64_t file) {
  ReadableFile readable{entry(file), std::nullopt, {}};
  const Entry &e = readable.entry;
  if (e.kind != EntryKind::File) notFound(pathOf(file));
  if (e.size < 0 || e.size > kMaxFileSize) damaged("file size out of range");
  readable.key = contentKey(file);
  if (readable.key) {
    readable.seal = openContentSeal(*readable.key, file);
    // The size in the entry's own column is not sealed, so it is compared with the one inside the
    // seal.
    if (readable.seal.size != e.size) damaged("the size of " + pathOf(file) + " fails its check");
  }
  return readable;
}

// Passes the content to the sink chunk by chunk, before the end of the file has been checked, so a
// sink must discard what it got if this throws. The statement and codec buffer stay in use during
// the calls, so a sink must not read through the same document.
int64_t Document::readFile(int64_t file, const std::function<bool(const uint8_t *, size_t)> &sink) {
  const ReadableFile readable = openForReading(file);
  const Entry &e = readable.entry;
  ChunkOpener opener(codec_, readable, file);
  Statement &s = sql("SELECT seq, size, data FROM chunks WHERE file=?1 ORDER BY seq");
  s.bind(1, file);
  int64_t total = 0, seq = 0;
  for (; s.step(); ++seq) {
    int64_t size = s.int64(1);
    // Places must run 0, 1, 2 without a gap, so rows 0, 1, 3 fail at the third. The size was
    // fetched above, but is used only once isChunkRow has accepted its type and range.
    if (!isChunkRow(s) || s.int64(0) != seq || total + size > e.size)
      damaged("content of " + pathOf(file) + " is out of order");
    const uint8_t *data =
        opener.open(seq, static_cast<const uint8_t *>(s.blob(2)), static_cast<size_t>(s.size(2)), size);
    if (!data) damaged("content of " + pathOf(file) + " fails its check or does not unpack");
    total += size;
    // A sink that returns false stops the read without an error. The total includes the chunk it
    // was just given, and completeness is not checked.
    if (!sink(data, static_cast<size_t>(size))) {
      s.reset();
      return total;
    }
  }
  requireComplete(readable, file, total, seq);
  return total;
}

// Called with the engine's lock held, before a document closes. It tells the unlocked readers to
// stop, and waits until the last has left.
void Document::stopUnlockedReaders(std::recursive_mutex &engineLock) {
  if (unlockedReaders_.empty()) return;
  // A thread closing the document from within its own sink would wait for itself forever, so it
  // gets an error instead.
  if (std::find(unlockedReaders_.begin(), unlockedReaders_.end(), std::this_thread::get_id()) !=
      unlockedReaders_.end())
    throw EngineError(ErrorId::InvalidArgument, "the document cannot be closed while this thread reads its file", path());
  // Readers look at this when they hold the lock again, so each finishes at most the batch it is
  // unpacking.
  closing_ = true;
  // The caller already owns the mutex. The wait releases one level of it, so the caller must hold
  // it exactly once, or the readers could not take it back to finish.
  std::unique_lock<std::recursive_mutex> lock(engineLock, std::adopt_lock);
  readersDone().wait(lock, [this] { return unlockedReaders_.empty(); });
  lock.release();  // the caller's guard lets go of it
}

// Appends copies of up to limit chunks, starting at seq. Its seq and total are its own copies, so
// the caller's counters move on when it has dealt with the chunks. Adding nothing means that no
// rows are left.
void Document::fetchChunks(const ReadableFile &readable, int64_t file, int64_t seq, int64_t total, int64_t limit,
                           std::vector<StoredChunk> &out) {
  Statement &s = sql("SELECT seq, size, data FROM chunks WHERE file=?1 AND seq>=?2 ORDER BY seq LIMIT ?3");
  s.bind(1, file).bind(2, seq).bind(3, limit);
  // The error waits until the statement has been reset, so that no read stays open behind it.
  bool ordered = true;
  while (s.step()) {
    const int64_t size = s.int64(1);
    if (!isChunkRow(s) || s.int64(0) != seq || total + size > readable.entry.size)
      ordered = false;
    if (!ordered) break;
    const auto *data = static_cast<const uint8_t *>(s.blob(2));
    // The blob's memory belongs to the statement and goes at the next step, while the caller uses
    // these bytes without the lock.
    out.push_back({size, std::vector<uint8_t>(data, data + s.size(2))});
    ++seq;
    total += size;
  }
  s.reset();
  if (!ordered) damaged("content of " + pathOf(file) + " is out of order");
}

// Chunks missing at the end leave places in order, so it takes the total to notice them. For
// sealed content the number of chunks has to agree with the seal as well.
void Document::requireComplete(const ReadableFile &readable, int64_t file, int64_t total, int64_t chunks) {
  if (total != readable.entry.size || (readable.key && chunks != readable.seal.chunks))
    damaged("content of " + pathOf(file) + " is incomplete");
}

// Keeps references to the codec and the readable file, so both must outlive it. The second buffer
// is allocated for sealed content alone.
Document::ChunkOpener::ChunkOpener(ChunkCodec &codec, const ReadableFile &readable, int64_t file)
    : codec_(codec),
      readable_(readable),
      file_(file),
      raw_(codec.chunkBuffer()),
      opened_(readable.key ? new uint8_t[ChunkCodec::kChunkSize] : nullptr) {}

// Returns null on failure and does not throw, because it runs without the lock and the message
// needs a path from the database. The result points into the input or one of two buffers, and
// holds until the next call.
const uint8_t *Document::ChunkOpener::open(int64_t seq, const uint8_t *data, size_t length, int64_t size) {
  if (readable_.key) {
    // The first comparison protects the unsigned subtraction after it from wrapping round, and the
    // second keeps the opened bytes within one chunk, the size of their buffer.
    if (length < Crypto::kOverhead || length - Crypto::kOverhead > ChunkCodec::kChunkSize ||
        !Crypto::open(*readable_.key, data, length, chunkContext(file_, readable_.seal.version, seq, size),
                      opened_.get()))
      return nullptr;
    data = opened_.get();
    length -= Crypto::kOverhead;
  }
  // A chunk kept unpacked is handed over as it is, without a copy.
  if (length == static_cast<size_t>(size)) return data;
  return codec_.unpack(readable_.entry.method, data, length, static_cast<size_t>(size), raw_) ? raw_ : nullptr;
}

// Like readFile, but the lock is held just while a batch is fetched and not while it is unpacked
// and passed on. The caller must hold the lock exactly once, since one level is released.
int64_t Document::readFileUnlocked(int64_t file,
                                   const std::function<bool(const uint8_t *, size_t)> &sink,
                                   std::recursive_mutex &engineLock) {
  // Lets go of the lock for its lifetime, and takes it back however the scope ends.
  struct Unlocked {
    std::recursive_mutex &lock;
    explicit Unlocked(std::recursive_mutex &l) : lock(l) { lock.unlock(); }
    ~Unlocked() { lock.lock(); }
    Unlocked(const Unlocked &) = delete;
    Unlocked &operator=(const Unlocked &) = delete;
  };

  // Without this, new reads could keep a waiting close from ending.
  if (closing_) throw EngineError(ErrorId::Cancelled, "the document is being closed", path());
  // Known to a close from here until the function ends, with the lock held again.
  struct Reader {
    std::vector<std::thread::id> &readers;
    explicit Reader(std::vector<std::thread::id> &r) : readers(r) { readers.push_back(std::this_thread::get_id()); }
    ~Reader() {
      // Removes one entry, as a thread may be listed more than once. The lock is held here:
      // Unlocked has taken it back before this destructor runs.
      readers.erase(std::find(readers.begin(), readers.end(), std::this_thread::get_id()));
      readersDone().notify_all();
    }
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;
  } reader(unlockedReaders_);
  const ReadableFile readable = openForReading(file);
  // Uses the thread's own codec, because codec_ may be used by whoever holds the lock meanwhile.
  ChunkOpener opener(threadCodec(), readable, file);
  std::vector<StoredChunk> batch;
  int64_t total = 0, seq = 0;
  while (true) {
    batch.clear();
    // Each batch is a query of its own, continuing at seq, so no statement is left open while
    // other threads hold the lock.
    fetchChunks(readable, file, seq, total, kChunksPerFetch, batch);
    if (batch.empty()) break;
    // Carry the outcome out of the unlocked block, since building the error message reads the
    // database.
    bool intact = true, stopped = false;
    {
      Unlocked unlocked(engineLock);
      for (const StoredChunk &chunk : batch) {
        const uint8_t *data = opener.open(seq, chunk.data.data(), chunk.data.size(), chunk.size);
        if (!data) {
          intact = false;
          break;
        }
        total += chunk.size;
        ++seq;
        if (!sink(data, static_cast<size_t>(chunk.size))) {
          stopped = true;
          break;
        }
      }
    }
    // Tested first once the lock is back, so that a closing document is not queried further. It
    // takes precedence over damage and over a stop by the sink.
    if (closing_) throw EngineError(ErrorId::Cancelled, "the document was closed while its file was read", path());
    if (!intact) damaged("content of " + pathOf(file) + " fails its check or does not unpack");
    if (stopped) return total;
  }
  requireComplete(readable, file, total, seq);
  return total;
}

// Copies a file's packed chunks, key and names out of the document, so that they can be unpacked
// later without it.
std::unique_ptr<Document::PackedFile> Document::fetchPacked(int64_t file, int64_t limit) {
  auto packed = std::make_unique<PackedFile>();
  packed->readable_ = openForReading(file);
  packed->file_ = file;
  // Kept for error messages, as unpack cannot ask the database for a path.
  packed->documentPath_ = path();
  packed->fileName_ = packed->readable_.entry.name;
  // Fetched a few chunks at a time, so that content over the limit is given up early.
  int64_t total = 0, stored = 0;
  // The number of chunks held is also the next place to fetch, because fetchChunks accepts places
  // without gaps from 0.
  for (size_t fetched = 0;; fetched = packed->chunks_.size()) {
    fetchChunks(packed->readable_, file, static_cast<int64_t>(fetched), total, kChunksPerFetch, packed->chunks_);
    if (packed->chunks_.size() == fetched) break;
    for (size_t i = fetched; i < packed->chunks_.size(); ++i) {
      total += packed->chunks_[i].size;
      stored += static_cast<int64_t>(packed->chunks_[i].data.size());
    }
    // The limit counts stored bytes, not unpacked ones, and is tested after each batch, so up to
    // four chunks over it may be held for a moment.
    if (stored > limit)
      throw EngineError(ErrorId::TooLarge, "stored content too long to hold: " + pathOf(file), pathOf(file));
    // Saves a query in most cases: nine chunks arrive as 4, 4 and 1 and end here. Eight arrive as
    // 4 and 4, and then an empty batch ends the loop above.
    if (packed->chunks_.size() - fetched < static_cast<size_t>(kChunksPerFetch)) break;  // that was the last
  }
  requireComplete(packed->readable_, file, total, static_cast<int64_t>(packed->chunks_.size()));
  return packed;
}

// Works from the copied chunks and the calling thread's codec, and so needs neither the lock nor
// the document. If the sink stops it, the total includes the chunk just passed.
int64_t Document::PackedFile::unpack(const std::function<bool(const uint8_t *, size_t)> &sink) const {
  ChunkOpener opener(threadCodec(), readable_, file_);
  int64_t total = 0;
  for (size_t seq = 0; seq < chunks_.size(); ++seq) {
    const StoredChunk &chunk = chunks_[seq];
    const uint8_t *data = opener.open(static_cast<int64_t>(seq), chunk.data.data(), chunk.data.size(), chunk.size);
    if (!data) throwDamaged(documentPath_, "content of " + fileName_ + " fails its check or does not unpack");
    total += chunk.size;
    if (!sink(data, static_cast<size_t>(chunk.size))) break;
  }
  return total;
}

// Counts the bytes as stored, sealing included, so it can exceed the size of content that did not
// pack.
int64_t Document::packedSize(int64_t file) {
  Statement &s = sql("SELECT total(length(data)) FROM chunks WHERE file=?1");
  s.bind(1, file);
  return s.step() ? s.int64(0) : 0;
}

int64_t Document::pageCount() { return db_->queryInt("PRAGMA page_count"); }
int64_t Document::pageSize() { return db_->queryInt("PRAGMA page_size"); }
int64_t Document::freePageCount() { return db_->queryInt("PRAGMA freelist_count"); }
int64_t Document::contentBytes() {
  Statement &s = sql("SELECT total(length(data)) FROM chunks");
  return s.step() ? s.int64(0) : 0;
}

// Gives the key of a protected folder, asking for the password the first time. An open scope needs
// no prompt, hence the empty description. For others the hint serves as title, and the path stands
// in where there is none.
const SecretKey &Document::openScope(int64_t id) {
  if (keys_.isOpen(id)) return keys_.open(id, {});
  if (id == Schema::kRootId) return keys_.open(id, {"Password of " + path(), path(), path(), true});
  std::string title = entry(id).hint;
  return keys_.open(id, {"Password of " + pathOf(id), title,
                         "the item \"" + (title.empty() ? pathOf(id) : title) + "\"", false});
}

// Tells whether the content below can be reached without a prompt; it does not ask for a password
// itself.
bool Document::isOpened(int64_t folder) {
  // Most documents protect nothing: then no folder's chain needs reading.
  if (keys_.empty()) return true;
  for (int64_t id : ancestors(folder))
    if (isProtected(id) && !keys_.isOpen(id)) return false;
  return true;
}

// Lists the chain from the root down to the item, both included. contentKey depends on this order.
std::vector<int64_t> Document::ancestors(int64_t id) {
  std::vector<int64_t> chain{id};
  Statement &s = sql("SELECT parent FROM entries WHERE id=?1");
  while (id != Schema::kRootId) {
    // Parents that form a circle would never reach the root; the limit turns them into an error.
    if (chain.size() > PathParts::kMaxDepth + 1) damaged("folders nest too deeply");
    s.reset();
    s.bind(1, id);
    if (!s.step() || !isInteger(s, 0, 0)) damaged("entry " + std::to_string(id) + " has no folder");
    id = s.int64(0);
    chain.push_back(id);
  }
  // An entry 5 in folder 3 in the root is collected as 5, 3, 1 and returned as 1, 3, 5.
  std::reverse(chain.begin(), chain.end());
  return chain;
}

// Chains the keys of the protected folders above a file, outermost first. With passwords on the
// root and folder 7, the root's key goes into deriving the one for 7, so both passwords are
// needed. No key means the content is stored unsealed.
std::optional<SecretKey> Document::contentKey(int64_t file) {
  std::optional<SecretKey> key;
  if (keys_.empty()) return key;
  for (int64_t id : ancestors(file)) {
    if (id == file || !isProtected(id)) continue;
    // The former key is read by derive before the assignment replaces it.
    key = Crypto::derive(openScope(id), "content", key ? &*key : nullptr);
  }
  return key;
}

// Lists the files at any depth under a folder, asking for no password. UNION ALL does not drop
// rows already seen, so the depth limit is what ends the recursion if parents form a circle.
std::vector<int64_t> Document::filesBelow(int64_t folder) {
  std::vector<int64_t> files;
  Statement s(*db_,
              "WITH RECURSIVE below(id, depth) AS (SELECT ?1, 0 UNION ALL SELECT e.id, below.depth + 1 "
              "FROM entries e JOIN below ON e.parent = below.id WHERE e.id <> 1 AND below.depth < 300) "
              "SELECT below.id, entries.kind FROM below JOIN entries ON entries.id = below.id");
  s.bind(1, folder);
  while (s.step())
    if (kindOf(s.int64(0), s, 1) == EntryKind::File) files.push_back(s.int64(0));
  return files;
}

// What the name column holds: the name itself or, under a document password, a token made from it
// with a derived key. Lookups then work without names in plain text.
std::string Document::storedName(std::string_view name) {
  if (!documentProtected()) return std::string(name);
  return Crypto::nameToken(Crypto::derive(openScope(Schema::kRootId), "name-index"), name);
}

EntryKind Document::kindOf(int64_t id, const Statement &row, int column) {
  int64_t kind;
  if (!isInteger(row, column, 0, 1, kind)) damaged("entry " + std::to_string(id) + " is of no known kind");
  return kind == 0 ? EntryKind::Folder : EntryKind::File;
}

// Expects name, hint and seal in three neighbouring columns starting at column. The caller passes
// parent and kind because the seal is bound to them.
void Document::decodeNames(int64_t id, int64_t parent, int64_t kind, const Statement &row, int column,
                           std::string &name, std::string &hint) {
  // Name and hint are stored as text: a name stored as a blob or a number would be a second name
  // beside the text one, which no lookup finds. (The seal is read only under a document password.)
  if (row.type(column) != SQLITE_TEXT || row.type(column + 1) != SQLITE_TEXT ||
      (documentProtected() && row.type(column + 2) != SQLITE_BLOB))
    damaged("the name of entry " + std::to_string(id) + " is not stored as text");
  if (!documentProtected()) {
    name = row.text(column);
    hint = row.text(column + 1);
  } else {
    auto size = static_cast<size_t>(row.size(column + 2));
    // Also keeps the subtraction on the next line from wrapping round.
    if (size < Crypto::kOverhead) damaged("the name of entry " + std::to_string(id) + " is not sealed");
    std::vector<unsigned char> plain(size - Crypto::kOverhead);
    SecretKey key = Crypto::derive(openScope(Schema::kRootId), "names");
    if (!Crypto::open(key, row.blob(column + 2), size, entryContext(id, parent, kind), plain.data()))
      damaged("the name of entry " + std::to_string(id) + " fails its check");
    // The sealed text is the name, a zero byte and the hint, so the first zero byte divides them.
    // Without one the record is malformed.
    auto end = std::find(plain.begin(), plain.end(), '\0');
    if (end == plain.end()) damaged("the name of entry " + std::to_string(id) + " is not valid");
    name.assign(plain.begin(), end);
    hint.assign(end + 1, plain.end());
    // Wipes the buffer both strings were copied from; the copies are the caller's.
    sodium_memzero(plain.data(), plain.size());
    // The entry must be found by the token of its own name, not by another entry's.
    if (storedName(name) != row.text(column))
      damaged("the name of entry " + std::to_string(id) + " does not match its lookup token");
  }
  // Applied with and without a password, because an unsealed name comes straight from the file.
  if (!PathParts::isValidName(name)) damaged("entry " + std::to_string(id) + " has a name that is not valid");
  if (hint.size() > PathParts::kMaxHintBytes) damaged("entry " + std::to_string(id) + " has a hint that is too long");
}

// Writes name and hint together: as plain text with a NULL seal or, under a document password, as
// a token, an empty hint and a seal holding both.
void Document::writeNames(int64_t id, std::string_view name, std::string_view hint) {
  Statement &s = sql("UPDATE entries SET name=?2, hint=?3, sealed=?4 WHERE id=?1");
  s.bind(1, id);
  if (!documentProtected()) {
    s.bind(2, name).bind(3, hint).bindNull(4).run();
    return;
  }
  // Parent and kind come from the row itself, so that the context is the one decodeNames will
  // build when it reads this entry.
  Statement &row = sql("SELECT parent, kind FROM entries WHERE id=?1");
  row.bind(1, id);
  if (!row.step()) notFound("#" + std::to_string(id));
  if (!isInteger(row, 0, 0)) damaged("entry " + std::to_string(id) + " has no folder");
  std::string context = entryContext(id, row.int64(0), static_cast<int64_t>(kindOf(id, row, 1)));
  std::string plain = std::string(name) + '\0' + std::string(hint);
  std::string sealed = Crypto::seal(Crypto::derive(openScope(Schema::kRootId), "names"), plain.data(), plain.size(),
                                    context);
  sodium_memzero(plain.data(), plain.size());
  // The hint column is emptied, so that no plain copy stays beside the sealed one.
  s.bind(2, storedName(name)).bind(3, std::string_view("")).bindBlob(4, sealed.data(), sealed.size()).run();
}

// Here size is the length of data as packed, and rawSize the length it unpacks to. The row records
// rawSize, which the seal covers too.
void Document::writeChunk(int64_t file, const std::string &version, int64_t seq, const uint8_t *data, size_t size,
                          size_t rawSize, const std::optional<SecretKey> &key) {
  Statement &insert = sql("INSERT INTO chunks(file, seq, size, data) VALUES(?1, ?2, ?3, ?4)");
  insert.bind(1, file).bind(2, seq).bind(3, static_cast<int64_t>(rawSize));
  // Declared outside the branch so that the bytes bound below still exist when the insert runs.
  std::string sealed;
  if (key) {
    sealed = Crypto::seal(*key, data, size, chunkContext(file, version, seq, static_cast<int64_t>(rawSize)));
    insert.bindBlob(4, sealed.data(), sealed.size());
  } else {
    insert.bindBlob(4, data, size);
  }
  insert.run();
}

void Document::writeContentSeal(int64_t file, const std::optional<SecretKey> &key, const std::string &version,
                                int64_t size, int64_t count) {
  Statement &s = sql("UPDATE entries SET content=?2 WHERE id=?1");
  s.bind(1, file);
  if (!key) {
    s.bindNull(2).run();
    return;
  }
  // The record is 16 bytes of version, 8 of size and 8 of chunk count, 32 in all. openContentSeal
  // reads it by these places.
  std::string plain = version;
  putLittleEndian(plain, size);
  putLittleEndian(plain, count);
  std::string sealed = Crypto::seal(*key, plain.data(), plain.size(), contentContext(file));
  s.bindBlob(2, sealed.data(), sealed.size()).run();
}

Document::ContentSeal Document::openContentSeal(const SecretKey &key, int64_t file) {
  Statement &s = sql("SELECT content FROM entries WHERE id=?1");
  s.bind(1, file);
  constexpr size_t kPlain = kVersionBytes + 16;
  unsigned char plain[kPlain];
  // The exact length is checked before opening, because plain has room for 32 bytes and no more.
  if (!s.step() || !isBlob(s, 0) || static_cast<size_t>(s.size(0)) != kPlain + Crypto::kOverhead ||
      !Crypto::open(key, s.blob(0), kPlain + Crypto::kOverhead, contentContext(file), plain))
    damaged("the content record of " + pathOf(file) + " fails its check");
  ContentSeal seal;
  seal.version.assign(reinterpret_cast<const char *>(plain), kVersionBytes);
  seal.size = getLittleEndian(plain + kVersionBytes);
  // Byte 24, after the version and the size.
  seal.chunks = getLittleEndian(plain + kVersionBytes + 8);
  return seal;
}

// Moves a file's content from one key to another, where a missing key means unsealed. The chunks
// stay packed as they are. They are all held in memory, because the old rows are deleted before
// the new ones are written.
void Document::resealContent(int64_t file, const std::optional<SecretKey> &from, const std::optional<SecretKey> &to) {
  struct Chunk {
    int64_t seq, size;
    std::vector<uint8_t> data;
  };
  std::vector<Chunk> chunks;
  int64_t total = 0;
  ContentSeal seal;
  if (from) seal = openContentSeal(*from, file);
  {
    Statement &s = sql("SELECT seq, size, data FROM chunks WHERE file=?1 ORDER BY seq");
    s.bind(1, file);
    while (s.step()) {
      if (!isChunkRow(s)) damaged("content of " + pathOf(file) + " is out of order");
      auto *data = static_cast<const uint8_t *>(s.blob(2));
      auto length = static_cast<size_t>(s.size(2));
      Chunk chunk{s.int64(0), s.int64(1), {}};
      if (from) {
        if (length < Crypto::kOverhead) damaged("content of " + pathOf(file) + " fails its check");
        chunk.data.resize(length - Crypto::kOverhead);
        // The place has to match as well as the seal, so a missing or repeated chunk is noticed
        // here.
        if (chunk.seq != static_cast<int64_t>(chunks.size()) ||
            !Crypto::open(*from, data, length, chunkContext(file, seal.version, chunk.seq, chunk.size),
                          chunk.data.data()))
          damaged("content of " + pathOf(file) + " fails its check");
      } else {
        chunk.data.assign(data, data + length);
      }
      total += chunk.size;
      chunks.push_back(std::move(chunk));
    }
  }
  // Names may be half re-sealed here, so the entry's size is read without decoding its name.
  Statement &size = sql("SELECT size FROM entries WHERE id=?1");
  size.bind(1, file);
  if (!size.step()) notFound("#" + std::to_string(file));
  // For sealed content the size in the seal, the size in the entry and the sum over the chunks
  // must agree, along with the count. Nothing has been deleted yet at this point.
  if (from && (seal.size != total || seal.chunks != static_cast<int64_t>(chunks.size()) || seal.size != size.int64(0)))
    damaged("content of " + pathOf(file) + " is incomplete");
  sql("DELETE FROM chunks WHERE file=?1").bind(1, file).run();
  // A new version even where the content is the same, so that chunks sealed earlier do not open
  // beside the new record.
  const std::string version = newVersion();
  for (auto &chunk : chunks) {
    writeChunk(file, version, chunk.seq, chunk.data.data(), chunk.data.size(), static_cast<size_t>(chunk.size), to);
    sodium_memzero(chunk.data.data(), chunk.data.size());
  }
  writeContentSeal(file, to, version, total, static_cast<int64_t>(chunks.size()));
}

// A null password removes the protection. The old content and names are read under the old keys
// first; then the key changes and everything is written again, inside a savepoint.
void Document::setPassword(int64_t folder, const char *password) {
  requireWritable();
  if (entry(folder).kind != EntryKind::Folder)
    throw EngineError(ErrorId::InvalidArgument, "only folders carry passwords: " + pathOf(folder), pathOf(folder));
  bool had = isProtected(folder);
  if (!password && !had) return;
  // The former password has to be given before it can be changed or removed.
  if (had) openScope(folder);

  // Every change (setting, changing or removing) gives the scope a new key or none, so all that
  // the former key sealed is sealed anew: the content of every file below, which asks for the
  // passwords of the protected folders below that were not given yet, and for the document's
  // password every name. What the change touches is read with the keys in force before it.
  std::vector<int64_t> files = filesBelow(folder);
  std::vector<std::optional<SecretKey>> oldKeys;
  // Kept in step with files by index. These must be collected before the key ring changes, as
  // contentKey answers for the keys of the moment.
  for (int64_t file : files) oldKeys.push_back(contentKey(file));
  struct Names {
    int64_t id;
    std::string name, hint;
  };
  std::vector<Names> names;
  // Names are sealed with the document's key alone, so a password on another folder leaves them as
  // they are.
  if (folder == Schema::kRootId) {
    Statement s(*db_, "SELECT id, name, hint, sealed, parent, kind FROM entries WHERE id<>1");
    while (s.step()) {
      Names n{s.int64(0), {}, {}};
      decodeNames(n.id, s.int64(4), static_cast<int64_t>(kindOf(n.id, s, 5)), s, 1, n.name, n.hint);
      names.push_back(std::move(n));
    }
  }

  // The savepoint covers the database but not the keys in memory, so those need a copy of their
  // own to go back to.
  KeyRing::Snapshot saved = keys_.save();
  db_->exec("SAVEPOINT passwd");
  try {
    if (password) keys_.set(*db_, folder, password);
    else keys_.remove(*db_, folder);
    // Here contentKey gives the new key, or none if no protected folder is left above the file.
    for (size_t i = 0; i < files.size(); ++i) resealContent(files[i], oldKeys[i], contentKey(files[i]));
    // Runs after the content, so until then the names are still sealed with the former key. That
    // is why resealContent does not decode them on its normal path.
    for (auto &n : names) writeNames(n.id, n.name, n.hint);
    db_->exec("RELEASE passwd");
  } catch (...) {
    sqlite3_exec(db_->handle(), "ROLLBACK TO passwd; RELEASE passwd", nullptr, nullptr, nullptr);
    // Brings the keys back in line with the rows just rolled back; otherwise the old content could
    // not be opened.
    keys_.restore(std::move(saved));
    throw;
  }
  for (auto &n : names) {
    sodium_memzero(n.name.data(), n.name.size());
    sodium_memzero(n.hint.data(), n.hint.size());
  }
  // Plaintext that was just sealed, and what the former key sealed, may still sit in the
  // journal's copy of old pages until the next commit; the rewrite after that commit leaves none
  // of it in the file.
  if (!files.empty() || !names.empty()) rewritePending_ = true;
  touch();
}

}  // namespace vsk
