// Entry points about single entries: folders and files reached by handle.
#include <algorithm>
#include <climits>
#include <memory>
#include <string>

#include "EntryGuard.h"
#include "HandleTable.h"
#include "Schema.h"
#include "TimeStamp.h"
#include "vsk/vsk.h"

using namespace vsk;

namespace {

// Resolves an entry handle under the lock and inside the guard, so a failed lookup gives the
// caller's failure value. The document's handle is passed to the body too, because handles for
// related entries are made from it, as in vsk_entry_getowner.
template <class Result, class Body>
Result withEntry(const char *where, vsk_handle entry, Result failure, Body &&body) {
  return guarded<Result>(where, failure, [&] {
    auto ref = HandleTable::instance().entry(entry);
    return body(*ref.doc, ref.id, ref.docHandle);
  });
}

// An entry handle may stand for a folder or a file, so calls meant for one kind check it here
// before acting. Some callers want only the check; others read their answer from the returned
// entry.
Entry entryOfKind(Document &d, int64_t id, EntryKind kind) {
  Entry e = d.entry(id);
  if (e.kind != kind)
    throw EngineError(ErrorId::InvalidArgument,
                      std::string(kind == EntryKind::Folder ? "not a folder: " : "not a file: ") + d.pathOf(id),
                      d.pathOf(id));
  return e;
}

// Edits an entry's list of extras; edit returns the call's result, or throws.
template <class Edit>
int32_t editExtras(const char *where, vsk_handle entry, int32_t failure, Edit &&edit) {
  return withEntry<int32_t>(where, entry, failure, [&](Document &d, int64_t id, uint32_t) {
    d.requireWritable();
    // The edit works on a copy and the whole list is written back afterwards, so an edit that
    // throws skips setExtras and leaves the stored list as it was.
    std::vector<int32_t> extras = d.entry(id).extras;
    int32_t result = edit(extras);
    d.setExtras(id, extras);
    return result;
  });
}

[[noreturn]] void noSuchExtra(int32_t index) {
  throw EngineError(ErrorId::InvalidArgument, "no extra at position " + std::to_string(index));
}

}  // namespace

extern "C" {

// A which other than VSK_TIME_CREATED reads the modification time, whereas vsk_entry_settime
// refuses unknown values. A stored time that toRecord cannot convert is reported as damage to the
// document.
VSK_API int32_t VSKCALL vsk_entry_gettime(vsk_time *out, vsk_handle entry, int32_t which) {
  return withEntry<int32_t>("vsk_entry_gettime", entry, 0, [&](Document &d, int64_t id, uint32_t) {
    if (!out) throw EngineError(ErrorId::InvalidArgument, "no time record given");
    Entry e = d.entry(id);
    if (!TimeStamp::toRecord(which == VSK_TIME_CREATED ? e.created : e.modified, *out))
      throw EngineError(ErrorId::Damaged, "damaged time of " + d.pathOf(id) + " in " + d.path(), d.path());
    return 1;
  });
}

VSK_API int32_t VSKCALL vsk_entry_settime(vsk_handle entry, int32_t which, const vsk_time *time) {
  return withEntry<int32_t>("vsk_entry_settime", entry, 0, [&](Document &d, int64_t id, uint32_t) {
    int64_t stamp = 0;
    // The null test must stay first, since the next one dereferences time. The checks all come
    // before setTime, so a bad record or selector changes nothing.
    if (!time || !TimeStamp::fromRecord(*time, stamp) || (which != VSK_TIME_CREATED && which != VSK_TIME_MODIFIED))
      throw EngineError(ErrorId::InvalidArgument, "not a valid time for " + d.pathOf(id));
    d.setTime(id, which, stamp);
    return 1;
  });
}

// Fetching a second name on the same thread invalidates the first pointer, so a caller comparing
// two names must copy the first before asking for the other.
VSK_API const char *VSKCALL vsk_entry_getname(vsk_handle entry) {
  return withEntry<const char *>("vsk_entry_getname", entry, "",
                                 [](Document &d, int64_t id, uint32_t) { return returnText(d.entry(id).name); });
}

VSK_API const char *VSKCALL vsk_entry_gethint(vsk_handle entry) {
  return withEntry<const char *>("vsk_entry_gethint", entry, "",
                                 [](Document &d, int64_t id, uint32_t) { return returnText(d.entry(id).hint); });
}

VSK_API int32_t VSKCALL vsk_entry_getattr(vsk_handle entry) {
  return withEntry<int32_t>("vsk_entry_getattr", entry, 0,
                            [](Document &d, int64_t id, uint32_t) { return d.entry(id).attr; });
}

VSK_API int32_t VSKCALL vsk_entry_getappattr(vsk_handle entry) {
  return withEntry<int32_t>("vsk_entry_getappattr", entry, 0,
                            [](Document &d, int64_t id, uint32_t) { return d.entry(id).appAttr; });
}

VSK_API vsk_handle VSKCALL vsk_entry_getowner(vsk_handle entry) {
  return withEntry<vsk_handle>("vsk_entry_getowner", entry, 0, [](Document &d, int64_t id, uint32_t doc) {
    if (id == Schema::kRootId) throw EngineError(ErrorId::NotFound, "the root folder has no owner: " + d.path());
    return HandleTable::instance().entryHandle(doc, d.entry(id).parent);
  });
}

VSK_API int32_t VSKCALL vsk_entry_getindex(vsk_handle entry) {
  return withEntry<int32_t>("vsk_entry_getindex", entry, -1,
                            [](Document &d, int64_t id, uint32_t) { return d.indexOf(id); });
}

VSK_API int32_t VSKCALL vsk_entry_setname(vsk_handle entry, const char *name) {
  return withEntry<int32_t>("vsk_entry_setname", entry, 0, [&](Document &d, int64_t id, uint32_t) {
    d.setName(id, textArg(name, "name"));
    return 1;
  });
}

VSK_API int32_t VSKCALL vsk_entry_sethint(vsk_handle entry, const char *hint) {
  return withEntry<int32_t>("vsk_entry_sethint", entry, 0, [&](Document &d, int64_t id, uint32_t) {
    d.setHint(id, textArg(hint, "hint"));
    return 1;
  });
}

// Passes on the whole attribute value, so to change one flag, read the others with
// vsk_entry_getattr first. A value without VSK_ATTR_REMOVED also takes away the removed mark.
VSK_API int32_t VSKCALL vsk_entry_setattr(vsk_handle entry, int32_t attr) {
  return withEntry<int32_t>("vsk_entry_setattr", entry, 0, [&](Document &d, int64_t id, uint32_t) {
    d.setAttr(id, attr);
    return 1;
  });
}

VSK_API int32_t VSKCALL vsk_entry_setappattr(vsk_handle entry, int32_t app_attr) {
  return withEntry<int32_t>("vsk_entry_setappattr", entry, 0, [&](Document &d, int64_t id, uint32_t) {
    d.setAppAttr(id, app_attr);
    return 1;
  });
}

VSK_API int32_t VSKCALL vsk_entry_unremove(vsk_handle entry) {
  return withEntry<int32_t>("vsk_entry_unremove", entry, 0, [&](Document &d, int64_t id, uint32_t) {
    d.setAttr(id, d.entry(id).attr & ~VSK_ATTR_REMOVED);
    return 1;
  });
}

// index may equal the size, which appends. With {10, 20}, inserting 30 at 0 gives {30, 10, 20}, at
// 2 gives {10, 20, 30}, and at 3 throws.
VSK_API int32_t VSKCALL vsk_entry_insextra(vsk_handle entry, int32_t index, int32_t value) {
  return editExtras("vsk_entry_insextra", entry, 0, [&](std::vector<int32_t> &extras) {
    if (index < 0 || static_cast<size_t>(index) > extras.size()) noSuchExtra(index);
    extras.insert(extras.begin() + index, value);
    return 1;
  });
}

// Replaces in place, or appends when index is one past the end. On {10, 20}, index 1 overwrites
// the 20, index 2 adds a third value and index 3 throws, so no gap can arise.
VSK_API int32_t VSKCALL vsk_entry_setextra(vsk_handle entry, int32_t index, int32_t value) {
  return editExtras("vsk_entry_setextra", entry, 0, [&](std::vector<int32_t> &extras) {
    if (index < 0 || static_cast<size_t>(index) > extras.size()) noSuchExtra(index);
    if (static_cast<size_t>(index) == extras.size()) extras.push_back(value);
    else extras[index] = value;
    return 1;
  });
}

// Returns the new value's position counted from 0, so the first extra yields 0 and failure has to
// be -1.
VSK_API int32_t VSKCALL vsk_entry_addextra(vsk_handle entry, int32_t value) {
  return editExtras("vsk_entry_addextra", entry, -1, [&](std::vector<int32_t> &extras) {
    extras.push_back(value);
    return static_cast<int32_t>(extras.size() - 1);
  });
}

// Removes the first match only: deleting 5 from {5, 7, 5} leaves {7, 5}. A result of 0 means no
// match or a failure, and only the failure sets the last error.
VSK_API int32_t VSKCALL vsk_entry_delextra_val(vsk_handle entry, int32_t value) {
  return editExtras("vsk_entry_delextra_val", entry, 0, [&](std::vector<int32_t> &extras) {
    for (auto it = extras.begin(); it != extras.end(); ++it)
      if (*it == value) {
        extras.erase(it);
        return 1;
      }
    return 0;
  });
}

VSK_API int32_t VSKCALL vsk_entry_delextra_pos(vsk_handle entry, int32_t index) {
  return editExtras("vsk_entry_delextra_pos", entry, 0, [&](std::vector<int32_t> &extras) {
    // Stricter than the check for inserting: the position one past the end holds nothing to erase.
    if (index < 0 || static_cast<size_t>(index) >= extras.size()) noSuchExtra(index);
    extras.erase(extras.begin() + index);
    return 1;
  });
}

// A position outside the list is not an error; it gives fallback and leaves the last error alone.
// A failed call gives fallback too, so use vsk_entry_getextra_count where the difference matters.
VSK_API int32_t VSKCALL vsk_entry_getextra(vsk_handle entry, int32_t index, int32_t fallback) {
  return withEntry<int32_t>("vsk_entry_getextra", entry, fallback, [&](Document &d, int64_t id, uint32_t) {
    std::vector<int32_t> extras = d.entry(id).extras;
    return index >= 0 && static_cast<size_t>(index) < extras.size() ? extras[index] : fallback;
  });
}

VSK_API int32_t VSKCALL vsk_entry_getextra_count(vsk_handle entry) {
  return withEntry<int32_t>("vsk_entry_getextra_count", entry, -1, [](Document &d, int64_t id, uint32_t) {
    return static_cast<int32_t>(d.entry(id).extras.size());
  });
}

VSK_API vsk_handle VSKCALL vsk_folder_getfile(vsk_handle folder, const char *name, int32_t create) {
  return withEntry<vsk_handle>("vsk_folder_getfile", folder, 0, [&](Document &d, int64_t id, uint32_t doc) {
    entryOfKind(d, id, EntryKind::Folder);
    return HandleTable::instance().entryHandle(doc, d.findChild(id, textArg(name, "name"), EntryKind::File, create != 0));
  });
}

// The name is looked up without a kind, so a file and a folder both count. A missing name is a
// plain 0, while a null name or a handle to a file gives 0 and sets the last error.
VSK_API int32_t VSKCALL vsk_folder_entryexist(vsk_handle folder, const char *name) {
  return withEntry<int32_t>("vsk_folder_entryexist", folder, 0, [&](Document &d, int64_t id, uint32_t) {
    entryOfKind(d, id, EntryKind::Folder);
    return d.lookupChild(id, textArg(name, "name")) ? 1 : 0;
  });
}

VSK_API int32_t VSKCALL vsk_folder_subfoldercount(vsk_handle folder) {
  return withEntry<int32_t>("vsk_folder_subfoldercount", folder, -1, [](Document &d, int64_t id, uint32_t) {
    entryOfKind(d, id, EntryKind::Folder);
    return d.countChildren(id, EntryKind::Folder);
  });
}

VSK_API int32_t VSKCALL vsk_folder_filescount(vsk_handle folder) {
  return withEntry<int32_t>("vsk_folder_filescount", folder, -1, [](Document &d, int64_t id, uint32_t) {
    entryOfKind(d, id, EntryKind::Folder);
    return d.countChildren(id, EntryKind::File);
  });
}

VSK_API int32_t VSKCALL vsk_folder_setpasswd(vsk_handle folder, const char *password) {
  return withEntry<int32_t>("vsk_folder_setpasswd", folder, 0, [&](Document &d, int64_t id, uint32_t) {
    entryOfKind(d, id, EntryKind::Folder);
    if (id == Schema::kRootId)
      throw EngineError(ErrorId::InvalidArgument, "the root folder takes the document's password: " + d.path());
    d.setPassword(id, password);
    return 1;
  });
}

VSK_API int32_t VSKCALL vsk_folder_passwdok(vsk_handle folder) {
  return withEntry<int32_t>("vsk_folder_passwdok", folder, 0, [](Document &d, int64_t id, uint32_t) {
    entryOfKind(d, id, EntryKind::Folder);
    return d.isOpened(id) ? 1 : 0;
  });
}

VSK_API int32_t VSKCALL vsk_file_exportto(vsk_handle file, const char *disk_path) {
  return withEntry<int32_t>("vsk_file_exportto", file, -1, [&](Document &d, int64_t id, uint32_t) {
    entryOfKind(d, id, EntryKind::File);
    return static_cast<int32_t>(d.exportFile(id, std::string(textArg(disk_path, "file name"))));
  });
}

// A which other than VSK_SIZE_PACKED gives the size held in the entry. Unlike the document totals,
// a size that does not fit is refused, not capped: 2147483647 is returned, 2147483648 fails with
// -1.
VSK_API int32_t VSKCALL vsk_file_getsize(vsk_handle file, int32_t which) {
  return withEntry<int32_t>("vsk_file_getsize", file, -1, [&](Document &d, int64_t id, uint32_t) {
    Entry e = entryOfKind(d, id, EntryKind::File);
    int64_t size = which == VSK_SIZE_PACKED ? d.packedSize(id) : e.size;
    if (size < 0 || size > INT32_MAX) throw EngineError(ErrorId::Damaged, "damaged Arbora document: " + d.path());
    return static_cast<int32_t>(size);
  });
}

VSK_API int32_t VSKCALL vsk_file_getpackmethod(vsk_handle file) {
  return withEntry<int32_t>("vsk_file_getpackmethod", file, -1, [](Document &d, int64_t id, uint32_t) {
    return entryOfKind(d, id, EntryKind::File).method;
  });
}

VSK_API int32_t VSKCALL vsk_file_getpacklevel(vsk_handle file) {
  return withEntry<int32_t>("vsk_file_getpacklevel", file, -1, [](Document &d, int64_t id, uint32_t) {
    return entryOfKind(d, id, EntryKind::File).level;
  });
}

// The lambda turns the C callback's int into the bool that readFile takes, 0 becoming false. The
// lock is held for the whole read, so engine calls that need it wait on other threads while the
// callback works.
VSK_API int32_t VSKCALL vsk_file_readchunks(vsk_handle file, vsk_chunk_callback callback, void *context) {
  return withEntry<int32_t>("vsk_file_readchunks", file, -1, [&](Document &d, int64_t id, uint32_t) {
    entryOfKind(d, id, EntryKind::File);
    if (!callback) throw EngineError(ErrorId::InvalidArgument, "no content callback");
    return static_cast<int32_t>(d.readFile(id, [&](const uint8_t *data, size_t size) {
      return callback(data, static_cast<int32_t>(size), context) != 0;
    }));
  });
}

// Returns how many files were handed to the callback, including the one where it returned 0: with
// five files and a stop at the second, the result is 2. Name and hint point into a list local to
// this call, so the callback must copy them to keep them.
VSK_API int32_t VSKCALL vsk_folder_enumfiles(vsk_handle folder, vsk_file_callback callback, void *context) {
  return withEntry<int32_t>("vsk_folder_enumfiles", folder, -1, [&](Document &d, int64_t id, uint32_t doc) {
    entryOfKind(d, id, EntryKind::Folder);
    if (!callback) throw EngineError(ErrorId::InvalidArgument, "no callback given");
    // All rows are read before the first call back, so the callback may call the engine.
    const std::vector<FileInfo> files = d.files(id);
    int32_t reported = 0;
    for (const FileInfo &file : files) {
      vsk_file_info info{};
      info.name = file.name.c_str();
      info.hint = file.hint.c_str();
      // Sizes the per-file entry point would refuse as damaged read as its failure value.
      info.size = file.size < 0 || file.size > INT32_MAX ? -1 : file.size;
      info.packed_size = file.packed < 0 || file.packed > INT32_MAX ? -1 : file.packed;
      info.file = HandleTable::instance().entryHandle(doc, file.id);
      info.attr = file.attr;
      info.app_attr = file.appAttr;
      info.pack_method = file.method;
      info.pack_level = file.level;
      // A time that cannot be converted becomes a zeroed record and the listing goes on;
      // vsk_entry_gettime treats the same case as an error.
      if (!TimeStamp::toRecord(file.created, info.created)) info.created = vsk_time{};
      if (!TimeStamp::toRecord(file.modified, info.modified)) info.modified = vsk_time{};
      ++reported;
      if (!callback(&info, context)) break;
    }
    return reported;
  });
}

// Owns a file's packed content apart from its document. The caller receives it from
// vsk_file_fetchpacked and must hand it to vsk_packed_free exactly once.
struct vsk_packed_file {
  std::unique_ptr<Document::PackedFile> content;
};

// First half of a two-step read: the packed content is fetched under the lock, and vsk_packed_read
// unpacks it later without the lock, so long unpacking does not hold up other threads. size may be
// null if the caller has no use for it.
VSK_API vsk_packed_file *VSKCALL vsk_file_fetchpacked(vsk_handle file, int32_t max_packed, int64_t *size) {
  return withEntry<vsk_packed_file *>("vsk_file_fetchpacked", file, nullptr, [&](Document &d, int64_t id, uint32_t) {
    entryOfKind(d, id, EntryKind::File);
    if (max_packed < 0) throw EngineError(ErrorId::InvalidArgument, "negative limit of stored bytes");
    // The unique_ptr frees the object if fetchPacked throws. release() comes last, once nothing
    // more can fail, and passes ownership to the caller.
    auto packed = std::make_unique<vsk_packed_file>();
    packed->content = d.fetchPacked(id, max_packed);
    if (size) *size = packed->content->size();
    return packed.release();
  });
}

VSK_API int32_t VSKCALL vsk_packed_read(vsk_packed_file *packed, vsk_chunk_callback callback, void *context) {
  // The content refers to no document: nothing here needs the engine's lock.
  return unlockedGuarded<int32_t>("vsk_packed_read", -1, [&] {
    if (!packed || !packed->content) throw EngineError(ErrorId::InvalidArgument, "no stored content given");
    if (!callback) throw EngineError(ErrorId::InvalidArgument, "no content callback");
    const int64_t total = packed->content->unpack(
        [&](const uint8_t *data, size_t size) { return callback(data, static_cast<int32_t>(size), context) != 0; });
    // The total can be larger than the result can hold, so it is capped: 3000000000 bytes are
    // reported as 2147483647.
    return static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX));
  });
}

// A null pointer is accepted, as delete ignores it. No lock is taken, so the caller must make sure
// that no vsk_packed_read on another thread still uses the object.
VSK_API void VSKCALL vsk_packed_free(vsk_packed_file *packed) { delete packed; }

// The lookup and checks run under the lock, and the mutex is handed to readFileUnlocked because
// the reading itself is done without it. Since that leaves other threads free to call vsk_close,
// closing has to stop such readers before it removes the document they use.
VSK_API int32_t VSKCALL vsk_file_readchunks_unlocked(vsk_handle file, vsk_chunk_callback callback,
                                                     void *context) {
  return withEntry<int32_t>("vsk_file_readchunks_unlocked", file, -1, [&](Document &d, int64_t id, uint32_t) {
    entryOfKind(d, id, EntryKind::File);
    if (!callback) throw EngineError(ErrorId::InvalidArgument, "no content callback");
    return static_cast<int32_t>(d.readFileUnlocked(
        id, [&](const uint8_t *data, size_t size) { return callback(data, static_cast<int32_t>(size), context) != 0; },
        engineMutex()));
  });
}

}  // extern "C"
