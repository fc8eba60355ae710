#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "ChunkCodec.h"
#include "Crypto.h"
#include "KeyRing.h"
#include "Database.h"
#include "Statement.h"
#include "vsk/vsk.h"

namespace vsk {

enum class EntryKind : int { Folder = 0, File = 1 };

// One row of the entries table, with name and hint readable.
struct Entry {
  int64_t id = 0;
  int64_t parent = 0;
  EntryKind kind = EntryKind::Folder;
  std::string name;
  std::string hint;
  int32_t attr = 0;
  int32_t appAttr = 0;
  int64_t created = 0;
  int64_t modified = 0;
  int64_t size = 0;
  int method = 0;
  int level = 0;
  std::vector<int32_t> extras;
};

// What enumeration reports of one child.
struct ChildInfo {
  bool isFolder;
  std::string name;
  std::string hint;
  int32_t attr;
};

// What a folder's file listing reports of one file: its entry and its packed size.
struct FileInfo : Entry {
  int64_t packed = 0;
};

// One open document. Writable documents keep their changes in one SQLite transaction that
// save() commits and starts anew; closing commits too.
class Document {
 public:
  static std::unique_ptr<Document> open(const std::string &path, int mode,
                                        vsk_password_callback callback, int64_t offset);
  ~Document();
  Document(const Document &) = delete;
  Document &operator=(const Document &) = delete;

  const std::string &path() const { return db_->path(); }
  bool isReadOnly() const { return readOnly_; }
  bool isModified() const { return modified_; }
  // True while the document waits for the password callback; it must not be closed then.
  bool isAsking() const { return keys_.isAsking(); }

  // Commits pending changes; the document stays open.
  void save();
  // Commits pending changes before the document is destroyed.
  void close();
  // Before a close: lets the files being read without the engine's lock (see readFileUnlocked)
  // stop at their next chunk and waits until they have, with engineLock held once by this
  // thread. Throws InvalidArgument when this thread is itself one of those readers.
  void stopUnlockedReaders(std::recursive_mutex &engineLock);

  // The entry at path; kind limits what is accepted. With create, missing folders on the way
  // and the entry itself are made (a file when kind is File). With unlock, the password of every
  // protected folder on the way is asked for unless it was given before.
  int64_t find(std::string_view path, std::optional<EntryKind> kind, bool create, bool unlock = false);
  // A child of folder by name, made when create is set.
  int64_t findChild(int64_t folder, std::string_view name, std::optional<EntryKind> kind, bool create);
  std::optional<int64_t> lookupChild(int64_t folder, std::string_view name, EntryKind *kind = nullptr);
  Entry entry(int64_t id);
  // The engine path of an entry, for messages.
  std::string pathOf(int64_t id);
  std::vector<ChildInfo> children(int64_t folder);
  // The files of folder in its order, removed ones too, with their packed sizes: one query.
  std::vector<FileInfo> files(int64_t folder);
  int32_t countChildren(int64_t folder, EntryKind kind);
  int32_t indexOf(int64_t id);

  void setName(int64_t id, std::string_view name);
  void setHint(int64_t id, std::string_view hint);
  void setAttr(int64_t id, int32_t attr);
  void setAppAttr(int64_t id, int32_t appAttr);
  void setTime(int64_t id, int which, int64_t stamp);
  void setExtras(int64_t id, const std::vector<int32_t> &extras);

  // Replaces a file's content with the disk file's, packed by method and level.
  void importFile(int64_t file, const std::string &diskPath, int method, int level);
  // Writes a file's content to diskPath through a temporary file beside it; returns the bytes
  // written.
  int64_t exportFile(int64_t file, const std::string &diskPath);
  // Hands a file's content to sink one checked, unpacked chunk at a time, in order; sink returns
  // false to stop early. Returns the bytes handed over.
  int64_t readFile(int64_t file, const std::function<bool(const uint8_t *, size_t)> &sink);
  // The same, but the caller's engineLock (held once by this thread) is let go while chunks
  // are unsealed, unpacked and handed to sink, so that other threads reading other files of
  // the document meanwhile unpack theirs: the packed chunks are fetched a few at a time under
  // the lock into memory of this call, and are unpacked by a codec of this thread.
  // A close meanwhile ends the read with Cancelled.
  int64_t readFileUnlocked(int64_t file, const std::function<bool(const uint8_t *, size_t)> &sink,
                           std::recursive_mutex &engineLock);
  int64_t packedSize(int64_t file);

  // A file's content as stored (packed, and sealed when a password protects it), fetched whole
  // under the engine's lock. It holds no reference to the document: any thread may unpack it
  // later without the lock, also after the document was closed.
  class PackedFile;
  // Throws TooLarge when the stored content is longer than limit bytes.
  std::unique_ptr<PackedFile> fetchPacked(int64_t file, int64_t limit);

  // A folder with a password of its own (the root: the document's password).
  bool isProtected(int64_t folder) const { return keys_.has(folder); }
  // Whether the contents below folder can be read now: every password on the way was given.
  bool isOpened(int64_t folder);
  // Sets, changes or (with null) removes the password of a folder or, for the root, of the
  // document; what it protects is sealed anew.
  void setPassword(int64_t folder, const char *password);

  int defaultMethod() const { return defaultMethod_; }
  int defaultLevel() const { return defaultLevel_; }
  void setDefaultPack(int method, int level);

  int64_t pageCount();
  int64_t pageSize();
  int64_t freePageCount();
  int64_t contentBytes();

  void requireWritable();

 private:
  // The threads in readFileUnlocked now, and whether a close waits for them (engine lock held).
  std::vector<std::thread::id> unlockedReaders_;
  bool closing_ = false;

  Document(std::unique_ptr<Database> db, bool readOnly, vsk_password_callback callback);
  static void harden(Database &db, bool readOnly);
  void checkFormat();
  void loadDefaults();
  Statement &sql(const char *text);
  int64_t createEntry(int64_t parent, std::string_view name, EntryKind kind);
  void touch();
  const SecretKey &openScope(int64_t entry);
  // The key that seals a file's chunks, or none when nothing protects the file.
  std::optional<SecretKey> contentKey(int64_t file);
  // The entry and its folders up to the root, root first.
  std::vector<int64_t> ancestors(int64_t id);
  std::vector<int64_t> filesBelow(int64_t folder);
  bool documentProtected() const { return keys_.has(1); }
  std::string storedName(std::string_view name);
  // The kind in a row's column; "damaged" unless it is the integer 0 or 1.
  EntryKind kindOf(int64_t id, const Statement &row, int column);
  // The entry id from a row of VSK_ENTRY_COLUMNS (in that order, from column 0).
  Entry entryFromRow(int64_t id, const Statement &row);
  // Name and hint of entry id from row (columns name, hint, sealed from nameColumn on); under a
  // document password checks the seal against the entry's place and its lookup token. A name
  // that is not a valid name, or any of the three not stored as the format says, is "damaged".
  void decodeNames(int64_t id, int64_t parent, int64_t kind, const Statement &row, int nameColumn, std::string &name,
                   std::string &hint);
  void writeNames(int64_t id, std::string_view name, std::string_view hint);
  void resealContent(int64_t file, const std::optional<SecretKey> &from, const std::optional<SecretKey> &to);
  void writeChunk(int64_t file, const std::string &version, int64_t seq, const uint8_t *data, size_t size,
                  size_t rawSize, const std::optional<SecretKey> &key);
  // What a protected file's content seal (entries.content) holds: the random identity of the
  // stored version of its content, its size and its number of chunks.
  struct ContentSeal {
    std::string version;
    int64_t size = 0;
    int64_t chunks = 0;
  };
  // Writes the content seal of a file under key, or clears it when nothing protects the file.
  void writeContentSeal(int64_t file, const std::optional<SecretKey> &key, const std::string &version, int64_t size,
                        int64_t count);
  // The content seal of a protected file; "damaged" when it is missing or fails its check.
  ContentSeal openContentSeal(const SecretKey &key, int64_t file);
  // A file about to be read: its entry, checked; its content key and seal when it is sealed.
  struct ReadableFile {
    Entry entry;
    std::optional<SecretKey> key;
    ContentSeal seal;
  };
  ReadableFile openForReading(int64_t file);
  // One chunk as the chunks table holds it.
  struct StoredChunk {
    int64_t size;  // unpacked
    std::vector<uint8_t> data;
  };
  // Appends to out at most limit chunks of a file from chunk seq on, given the bytes before it
  // (total); "damaged" when they are out of order or run past the file's size.
  void fetchChunks(const ReadableFile &readable, int64_t file, int64_t seq, int64_t total, int64_t limit,
                   std::vector<StoredChunk> &out);
  // "Damaged" unless a file read to its end held total bytes in chunks chunks, as its entry and
  // (for a sealed file) its seal say.
  void requireComplete(const ReadableFile &readable, int64_t file, int64_t total, int64_t chunks);
  // Opens the stored chunks of one file in turn: unseals them with the file's key and unpacks
  // them with codec, into room it keeps for the whole file.
  class ChunkOpener {
   public:
    ChunkOpener(ChunkCodec &codec, const ReadableFile &readable, int64_t file);
    // Where the content of chunk seq lies (size bytes unpacked, stored as length bytes at data):
    // the codec's chunk buffer, or the stored bytes themselves when the chunk is kept unpacked;
    // null when it fails its check or does not unpack.
    const uint8_t *open(int64_t seq, const uint8_t *data, size_t length, int64_t size);

   private:
    ChunkCodec &codec_;
    const ReadableFile &readable_;
    int64_t file_;
    uint8_t *raw_;
    std::unique_ptr<uint8_t[]> opened_;  // the unsealed bytes of a sealed file's chunk
  };
  // Rewrites the file (VACUUM) after a commit when content was sealed in place.
  void rewriteIfSealed();
  [[noreturn]] void damaged(const std::string &detail);

  std::unique_ptr<Database> db_;
  bool readOnly_;
  bool modified_ = false;
  bool inTransaction_ = false;
  bool rewritePending_ = false;
  int defaultMethod_ = VSK_PACK_ZSTD;
  int defaultLevel_ = 3;
  std::map<const char *, std::unique_ptr<Statement>> statements_;
  // A document opened read-only does not change while it is open (its file is taken as
  // immutable), so a name, once found in its folder, stays found: the lookups are kept, by
  // folder id and name folded to small letters.
  struct Found {
    int64_t id;
    EntryKind kind;
  };
  std::map<std::pair<int64_t, std::string>, Found, std::less<>> lookups_;
  KeyRing keys_;
  ChunkCodec codec_;
};

class Document::PackedFile {
 public:
  int64_t size() const { return readable_.entry.size; }
  // Hands the content to sink one checked, unpacked chunk at a time, in order; sink returns false
  // to stop early. Returns the bytes handed over; the document's "damaged" error when a chunk
  // fails its check or does not unpack.
  int64_t unpack(const std::function<bool(const uint8_t *, size_t)> &sink) const;

 private:
  friend class Document;
  ReadableFile readable_;
  int64_t file_ = 0;
  std::string documentPath_;
  std::string fileName_;
  std::vector<StoredChunk> chunks_;
};

}  // namespace vsk
