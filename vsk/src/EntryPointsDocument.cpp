// Entry points about the engine, its last error and whole documents.
#include <climits>
#include <string>

#include "ChunkCodec.h"
#include "EntryGuard.h"
#include "HandleTable.h"
#include "Schema.h"
#include "vsk/vsk.h"

using namespace vsk;

namespace {

constexpr uint32_t kVersion = 0x20006;

// Caps before narrowing, so a large count does not wrap to a negative number that callers could
// take for the -1 of a failed call: 3000000000 becomes 2147483647.
int32_t clampToInt32(int64_t value) { return value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value); }

int32_t compareField(unsigned a, unsigned b) { return a < b ? -1 : (a > b ? 1 : 0); }

// Shared body of vsk_open and vsk_open_ex; where carries the name of the function the client
// called into the last error. Handle 0 means failure, and the document gets a handle only once it
// has opened without throwing.
vsk_handle openDocument(const char *where, const char *path, int32_t mode, vsk_password_callback callback,
                        int32_t offset) {
  return guarded<vsk_handle>(where, 0, [&] {
    std::string file(textArg(path, "file name"));
    auto doc = Document::open(file, mode, callback, offset);
    return HandleTable::instance().addDocument(std::move(doc));
  });
}

// Looks the handle up inside the guard, so a lookup that throws gives the failure value like an
// error in the body. The lock is held until the body returns, which keeps other threads from
// closing the document meanwhile.
template <class Body>
int32_t withDocument(const char *where, vsk_handle doc, int32_t failure, Body &&body) {
  return guarded<int32_t>(where, failure, [&] { return body(HandleTable::instance().document(doc)); });
}

}  // namespace

extern "C" {

VSK_API uint32_t VSKCALL _get_version(void) { return kVersion; }

VSK_API const char *VSKCALL _get_copyright(void) { return "Arbora storage engine, copyright (c) the Arbora authors"; }

VSK_API const char *VSKCALL _get_contactmsg(void) { return "Questions and reports: support@arbora.example"; }

// Returns string literals, which stay valid for the whole run, so neither the lock nor returnText
// is needed. An unlisted method gives "unknown" and sets no error.
VSK_API const char *VSKCALL _get_packname(int32_t method) {
  switch (method) {
    case VSK_PACK_STORED: return "stored";
    case VSK_PACK_DEFLATE: return "deflate";
    case VSK_PACK_ZSTD: return "zstd";
    default: return "unknown";
  }
}

// Goes from year down to millisecond and stops at the first field that differs. For 31 January and
// 1 February 2024 the years tie, then month 1 < 2 gives -1 and the days are not compared. A null
// on either side gives 0, as equal times do.
VSK_API int32_t VSKCALL _vsk_comparetime(const vsk_time *a, const vsk_time *b) {
  if (!a || !b) return 0;
  const uint16_t vsk_time::*fields[] = {&vsk_time::year,   &vsk_time::month,  &vsk_time::day, &vsk_time::hour,
                                        &vsk_time::minute, &vsk_time::second, &vsk_time::millisecond};
  for (auto field : fields)
    if (int32_t c = compareField(a->*field, b->*field)) return c;
  return 0;
}

// These five readers bypass the guard, so asking about an error does not replace it. The guard
// sets the last error on failure and does not reset it on success, so look at a call's result
// first.
VSK_API int32_t VSKCALL _error_getid(void) { return static_cast<int32_t>(LastError::current().id()); }
VSK_API const char *VSKCALL _error_getmsg(void) { return LastError::current().message().c_str(); }
VSK_API const char *VSKCALL _error_getwhere(void) { return LastError::current().where().c_str(); }
VSK_API const char *VSKCALL _error_getparameters(void) { return LastError::current().parameters().c_str(); }
VSK_API const char *VSKCALL _error_getcomments(void) { return LastError::current().comments().c_str(); }

// Opens the file read-only without a password callback and drops the result at once, so no handle
// is made. An error other than Cancelled is rethrown unchanged, which lets the guard record its id
// and return 0.
VSK_API int32_t VSKCALL _vsk_checkfile(const char *path) {
  return guarded<int32_t>("_vsk_checkfile", 0, [&] {
    try {
      Document::open(std::string(textArg(path, "file name")), VSK_MODE_READONLY, nullptr, 0);
    } catch (const EngineError &e) {
      // A document that asks for a password is a sound document all the same.
      if (e.id() != ErrorId::Cancelled) throw;
    }
    return 1;
  });
}

VSK_API vsk_handle VSKCALL vsk_open(const char *path, int32_t mode) {
  return openDocument("vsk_open", path, mode, nullptr, 0);
}

VSK_API vsk_handle VSKCALL vsk_open_ex(const char *path, int32_t mode, vsk_password_callback callback,
                                       int32_t offset) {
  return openDocument("vsk_open_ex", path, mode, callback, offset);
}

// Has no result, so a refused or failed close shows only in the last error. The order matters:
// refuse while a password is asked for, stop unlocked readers, take the document out of the table,
// then close it.
VSK_API void VSKCALL vsk_close(vsk_handle doc) {
  guarded<int32_t>("vsk_close", 0, [&] {
    // The lock is recursive, so a password callback can get here on the same thread while the
    // document is still in use further up the stack; closing it then would pull it from under that
    // code.
    if (HandleTable::instance().document(doc).isAsking())
      throw EngineError(ErrorId::InvalidArgument, "the document cannot be closed while it asks for a password: " +
                                                       HandleTable::instance().document(doc).path());
    // Files being read on other threads without the lock stop first.
    HandleTable::instance().document(doc).stopUnlockedReaders(engineMutex());
    auto document = HandleTable::instance().removeDocument(doc);
    document->close();
    return 1;
  });
}

VSK_API int32_t VSKCALL vsk_save(vsk_handle doc) {
  return withDocument("vsk_save", doc, 0, [](Document &d) {
    d.requireWritable();
    d.save();
    return 1;
  });
}

VSK_API int32_t VSKCALL vsk_flush(vsk_handle doc) {
  return withDocument("vsk_flush", doc, 0, [](Document &d) {
    d.requireWritable();
    d.save();
    return 1;
  });
}

// Removal is one attribute bit, set or cleared in the value just read so that the other attributes
// survive. With nullopt as the kind, the path may name a file or a folder; the root is refused
// whichever way the bit is to change.
VSK_API int32_t VSKCALL vsk_mark_removed(vsk_handle doc, const char *path, int32_t removed) {
  return withDocument("vsk_mark_removed", doc, 0, [&](Document &d) {
    int64_t id = d.find(textArg(path, "path"), std::nullopt, false);
    Entry e = d.entry(id);
    if (id == Schema::kRootId)
      throw EngineError(ErrorId::InvalidArgument, "the root folder cannot be removed: " + d.path());
    d.setAttr(id, removed ? (e.attr | VSK_ATTR_REMOVED) : (e.attr & ~VSK_ATTR_REMOVED));
    return 1;
  });
}

VSK_API int32_t VSKCALL vsk_rename(vsk_handle doc, const char *path, const char *new_name) {
  return withDocument("vsk_rename", doc, 0, [&](Document &d) {
    d.setName(d.find(textArg(path, "path"), std::nullopt, false), textArg(new_name, "name"));
    return 1;
  });
}

VSK_API int32_t VSKCALL vsk_export_file(vsk_handle doc, const char *path, const char *disk_path) {
  return withDocument("vsk_export_file", doc, -1, [&](Document &d) {
    int64_t id = d.find(textArg(path, "path"), EntryKind::File, false, true);
    return static_cast<int32_t>(d.exportFile(id, std::string(textArg(disk_path, "file name"))));
  });
}

// A negative method picks the document's default. A level of 0 or less is filled in from the
// document's default if the method matches it, else from the codec's standard level; a stored file
// keeps the level given. With deflate at 9 as the default, zstd with level 0 gets
// standardLevel(zstd), while method -1 with level 5 gets deflate at 5.
VSK_API vsk_handle VSKCALL vsk_import_file(vsk_handle doc, const char *disk_path, const char *path,
                                           int32_t method, int32_t level) {
  return guarded<vsk_handle>("vsk_import_file", 0, [&] {
    Document &d = HandleTable::instance().document(doc);
    d.requireWritable();
    if (method < 0) {
      method = d.defaultMethod();
      if (level <= 0) level = d.defaultLevel();
    } else if (level <= 0 && method != VSK_PACK_STORED) {
      level = method == d.defaultMethod() ? d.defaultLevel() : ChunkCodec::standardLevel(method);
    }
    // The disk name is checked before find, which may create the entry, so a null name cannot
    // leave a new entry behind.
    std::string disk(textArg(disk_path, "file name"));
    int64_t id = d.find(textArg(path, "path"), EntryKind::File, true, true);
    d.importFile(id, disk, method, level);
    return HandleTable::instance().entryHandle(doc, id);
  });
}

VSK_API vsk_handle VSKCALL vsk_get_folder(vsk_handle doc, const char *path, int32_t create) {
  return guarded<vsk_handle>("vsk_get_folder", 0, [&] {
    Document &d = HandleTable::instance().document(doc);
    return HandleTable::instance().entryHandle(doc, d.find(textArg(path, "path"), EntryKind::Folder, create != 0, true));
  });
}

VSK_API vsk_handle VSKCALL vsk_get_file(vsk_handle doc, const char *path, int32_t create) {
  return guarded<vsk_handle>("vsk_get_file", 0, [&] {
    Document &d = HandleTable::instance().document(doc);
    return HandleTable::instance().entryHandle(doc, d.find(textArg(path, "path"), EntryKind::File, create != 0, true));
  });
}

VSK_API int32_t VSKCALL vsk_get_filecount(vsk_handle doc, const char *path) {
  return withDocument("vsk_get_filecount", doc, -1, [&](Document &d) {
    return d.countChildren(d.find(textArg(path, "path"), EntryKind::Folder, false), EntryKind::File);
  });
}

VSK_API int32_t VSKCALL vsk_get_foldercount(vsk_handle doc, const char *path) {
  return withDocument("vsk_get_foldercount", doc, -1, [&](Document &d) {
    return d.countChildren(d.find(textArg(path, "path"), EntryKind::Folder, false), EntryKind::Folder);
  });
}

// The text sits in one buffer per thread, so the next name or hint fetched on this thread replaces
// it. A failure also gives an empty text, just like an entry without a hint.
VSK_API const char *VSKCALL vsk_get_hint(vsk_handle doc, const char *path) {
  return guarded<const char *>("vsk_get_hint", "", [&] {
    Document &d = HandleTable::instance().document(doc);
    return returnText(d.entry(d.find(textArg(path, "path"), std::nullopt, false)).hint);
  });
}

VSK_API int32_t VSKCALL vsk_get_attr(vsk_handle doc, const char *path) {
  return withDocument("vsk_get_attr", doc, 0, [&](Document &d) {
    return d.entry(d.find(textArg(path, "path"), std::nullopt, false)).attr;
  });
}

// The callback runs under the engine's lock and returns 0 to stop, which still counts as success.
// The name and hint pointers belong to a list local to this call, so the callback must copy what
// it wants to keep.
VSK_API int32_t VSKCALL vsk_enum_entries(vsk_handle doc, const char *path, vsk_entry_callback callback,
                                         int32_t flags, void *context) {
  return withDocument("vsk_enum_entries", doc, 0, [&](Document &d) {
    if (!callback) throw EngineError(ErrorId::InvalidArgument, "no callback given");
    if (flags != 0) throw EngineError(ErrorId::InvalidArgument, "unknown enumeration flags " + std::to_string(flags));
    // All rows are read before the first call back, so the callback may call the engine.
    auto children = d.children(d.find(textArg(path, "path"), EntryKind::Folder, false));
    for (const auto &child : children)
      if (!callback(child.isFolder ? 1 : 0, child.name.c_str(), child.hint.c_str(), child.attr, context)) break;
    return 1;
  });
}

// Takes the lock itself instead of using guarded, so a missing path does not overwrite the last
// error. Returns 1 for a folder, 2 for a file and 0 for whatever throws, a bad handle or null path
// included.
VSK_API int32_t VSKCALL vsk_path_exists(vsk_handle doc, const char *path) {
  std::lock_guard<std::recursive_mutex> lock(engineMutex());
  try {
    Document &d = HandleTable::instance().document(doc);
    return d.entry(d.find(textArg(path, "path"), std::nullopt, false)).kind == EntryKind::Folder ? 1 : 2;
  } catch (...) {
    return 0;
  }
}

VSK_API int32_t VSKCALL vsk_ismodified(vsk_handle doc) {
  return withDocument("vsk_ismodified", doc, 0, [](Document &d) { return d.isModified() ? 1 : 0; });
}

VSK_API int32_t VSKCALL vsk_isreadonly(vsk_handle doc) {
  return withDocument("vsk_isreadonly", doc, 0, [](Document &d) { return d.isReadOnly() ? 1 : 0; });
}

VSK_API int32_t VSKCALL vsk_get_defpackmethod(vsk_handle doc) {
  return withDocument("vsk_get_defpackmethod", doc, -1, [](Document &d) { return d.defaultMethod(); });
}

VSK_API int32_t VSKCALL vsk_get_defpacklevel(vsk_handle doc) {
  return withDocument("vsk_get_defpacklevel", doc, -1, [](Document &d) { return d.defaultLevel(); });
}

VSK_API int32_t VSKCALL vsk_doc_passwdok(vsk_handle doc) {
  // An open document's password, if it has one, was given when it opened.
  return withDocument("vsk_doc_passwdok", doc, 0, [](Document &) { return 1; });
}

VSK_API int32_t VSKCALL vsk_isfolder_protected(vsk_handle doc, const char *path) {
  return withDocument("vsk_isfolder_protected", doc, 0, [&](Document &d) {
    return d.isProtected(d.find(textArg(path, "path"), EntryKind::Folder, false)) ? 1 : 0;
  });
}

VSK_API int32_t VSKCALL vsk_isfolder_opened(vsk_handle doc, const char *path) {
  return withDocument("vsk_isfolder_opened", doc, 0, [&](Document &d) {
    return d.isOpened(d.find(textArg(path, "path"), EntryKind::Folder, false)) ? 1 : 0;
  });
}

// The document's password is the one set on the root folder. A null password is not refused here
// as other texts are, but handed to setPassword as it is.
VSK_API int32_t VSKCALL vsk_set_passwd(vsk_handle doc, const char *password) {
  return withDocument("vsk_set_passwd", doc, 0, [&](Document &d) {
    d.setPassword(Schema::kRootId, password);
    return 1;
  });
}

VSK_API int32_t VSKCALL vsk_set_folderpasswd(vsk_handle doc, const char *path, const char *password) {
  return withDocument("vsk_set_folderpasswd", doc, 0, [&](Document &d) {
    int64_t id = d.find(textArg(path, "path"), EntryKind::Folder, false, true);
    if (id == Schema::kRootId)
      throw EngineError(ErrorId::InvalidArgument, "the root folder takes the document's password: " + d.path());
    d.setPassword(id, password);
    return 1;
  });
}

VSK_API int32_t VSKCALL vsk_set_defpackmethod(vsk_handle doc, int32_t method) {
  return withDocument("vsk_set_defpackmethod", doc, 0, [&](Document &d) {
    // A level has meaning only for its method, so the current one is kept only if the new method
    // accepts it. Level 19 left over from zstd gives way to the standard level if isValidLevel
    // refuses it for deflate.
    int level = ChunkCodec::isValidLevel(method, d.defaultLevel()) ? d.defaultLevel() : ChunkCodec::standardLevel(method);
    d.setDefaultPack(method, level);
    return 1;
  });
}

VSK_API int32_t VSKCALL vsk_set_defpacklevel(vsk_handle doc, int32_t level) {
  return withDocument("vsk_set_defpacklevel", doc, 0, [&](Document &d) {
    d.setDefaultPack(d.defaultMethod(), level);
    return 1;
  });
}

VSK_API int32_t VSKCALL vsk_get_blockcount(vsk_handle doc) {
  return withDocument("vsk_get_blockcount", doc, -1, [](Document &d) { return clampToInt32(d.pageCount()); });
}

// The product is capped, not the page count: 1048576 pages of 4096 bytes make 4294967296 bytes,
// reported as 2147483647. A result at that limit means at least that much.
VSK_API int32_t VSKCALL vsk_get_totalsize(vsk_handle doc) {
  return withDocument("vsk_get_totalsize", doc, -1,
                      [](Document &d) { return clampToInt32(d.pageCount() * d.pageSize()); });
}

VSK_API int32_t VSKCALL vsk_get_fragmentsize(vsk_handle doc) {
  return withDocument("vsk_get_fragmentsize", doc, -1,
                      [](Document &d) { return clampToInt32(d.freePageCount() * d.pageSize()); });
}

VSK_API int32_t VSKCALL vsk_get_streamsize(vsk_handle doc) {
  return withDocument("vsk_get_streamsize", doc, -1, [](Document &d) { return clampToInt32(d.contentBytes()); });
}

}  // extern "C"
