#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ChunkCodec.h"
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

  // Commits pending changes; the document stays open.
  void save();
  // Commits pending changes before the document is destroyed.
  void close();

  // The entry at path; kind limits what is accepted. With create, missing folders on the way
  // and the entry itself are made (a file when kind is File).
  int64_t find(std::string_view path, std::optional<EntryKind> kind, bool create);
  // A child of folder by name, made when create is set.
  int64_t findChild(int64_t folder, std::string_view name, std::optional<EntryKind> kind, bool create);
  std::optional<int64_t> lookupChild(int64_t folder, std::string_view name, EntryKind *kind = nullptr);
  Entry entry(int64_t id);
  // The engine path of an entry, for messages.
  std::string pathOf(int64_t id);
  std::vector<ChildInfo> children(int64_t folder);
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
  int64_t packedSize(int64_t file);

  int defaultMethod() const { return defaultMethod_; }
  int defaultLevel() const { return defaultLevel_; }
  void setDefaultPack(int method, int level);

  int64_t pageCount();
  int64_t pageSize();
  int64_t freePageCount();
  int64_t contentBytes();

  void requireWritable();

 private:
  Document(std::unique_ptr<Database> db, bool readOnly, vsk_password_callback callback);
  static void harden(Database &db, bool readOnly);
  void checkFormat(int64_t offset);
  void loadDefaults();
  Statement &sql(const char *text);
  int64_t createEntry(int64_t parent, std::string_view name, EntryKind kind);
  void touch();
  [[noreturn]] void damaged(const std::string &detail);

  std::unique_ptr<Database> db_;
  bool readOnly_;
  bool modified_ = false;
  bool inTransaction_ = false;
  vsk_password_callback callback_;
  int defaultMethod_ = VSK_PACK_ZSTD;
  int defaultLevel_ = 3;
  std::map<const char *, std::unique_ptr<Statement>> statements_;
  ChunkCodec codec_;
};

}  // namespace vsk
