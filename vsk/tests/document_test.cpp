// Documents written through the engine's entry points and read back in read-only mode.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "support/EngineLib.h"

namespace {

EngineLib &E() { return EngineLib::get(); }

// One entry as the enumeration reports it. Comparing whole vectors of these checks the order of
// the entries as well as their fields.
struct Child {
  bool folder;
  std::string name, hint;
  int32_t attr;
  bool operator==(const Child &o) const {
    return std::tie(folder, name, hint, attr) == std::tie(o.folder, o.name, o.hint, o.attr);
  }
};

// The context must point to a vector of Child. The return value 1 asks the engine to go on, so the
// enumeration runs to its end.
int32_t VSKCALL collect(uint8_t isFolder, const char *name, const char *hint, int32_t attr, void *context) {
  static_cast<std::vector<Child> *>(context)->push_back({isFolder != 0, name, hint, attr});
  return 1;
}

// Uses EXPECT because ASSERT needs a function returning void. On failure the test is marked failed
// and the caller gets whatever was collected until then.
std::vector<Child> childrenOf(vsk_handle doc, const char *path) {
  std::vector<Child> children;
  EXPECT_NE(E().vsk_enum_entries(doc, path, collect, 0, &children), 0) << E().lastError();
  return children;
}

// Gives each test a new, writable document in its own directory object. doc is the handle in use:
// reopen() replaces it, and entry handles taken before that belong to the closed document, so they
// must be looked up again. A test that closes the document itself sets doc to 0, which keeps
// TearDown from closing it a second time.
class DocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path = dir.file("notes.olv");
    doc = E().vsk_open_ex(path.c_str(), VSK_MODE_CREATE, nullptr, 0);
    ASSERT_NE(doc, 0u) << E().lastError();
  }
  void TearDown() override {
    if (doc) E().vsk_close(doc);
  }
  // Closes the writer and opens the document read-only.
  void reopen() {
    // Nothing is saved here explicitly. Several tests call this without vsk_save and still expect
    // their changes, so they also check that closing writes them out.
    E().vsk_close(doc);
    doc = E().vsk_open_ex(path.c_str(), VSK_MODE_READONLY, nullptr, 0);
    ASSERT_NE(doc, 0u) << E().lastError();
  }
  // Goes through a scratch file on disk, since the engine imports from a path. The same file is
  // overwritten by every call. Method -1 takes the document's default method and level. Returns
  // the file's handle, or 0 on failure, which is left to the caller to check.
  vsk_handle importBytes(const std::string &enginePath, const std::string &bytes, int method, int level) {
    std::string disk = dir.file("import.bin");
    writeFileBytes(disk, bytes);
    return E().vsk_import_file(doc, disk.c_str(), enginePath.c_str(), method, level);
  }
  // How chunkBytes reads: vsk_file_readchunks, vsk_file_readchunks_unlocked, or fetched with
  // vsk_file_fetchpacked and unpacked apart with vsk_packed_read.
  enum class Reader { Locked, Unlocked, Apart };
  // The content as the reader hands it over, chunk by chunk; stopAfter > 0 stops after that many
  // chunks.
  std::string chunkBytes(const std::string &enginePath, int stopAfter = 0, int32_t *result = nullptr,
                         Reader reader = Reader::Locked) {
    struct Sink {
      std::string bytes;
      int chunks = 0, stopAfter = 0;
    } sink{{}, 0, stopAfter};
    // A count that starts at 1 never equals a stopAfter of 0, so 0 reads to the end. With
    // stopAfter 2 the first chunk returns 1 and the second returns 0, after its bytes have been
    // appended.
    auto take = [](const void *data, int32_t size, void *context) -> int32_t {
      auto *s = static_cast<Sink *>(context);
      s->bytes.append(static_cast<const char *>(data), static_cast<size_t>(size));
      return ++s->chunks != s->stopAfter;
    };
    vsk_handle file = E().vsk_get_file(doc, enginePath.c_str(), 0);
    int32_t read = -1;
    if (reader == Reader::Apart) {
      int64_t size = -1;
      // INT32_MAX as the limit keeps the size check out of the way here. The size handed back is
      // that of the unpacked content, which is what VSK_SIZE_STORED reports.
      vsk_packed_file *packed = E().vsk_file_fetchpacked(file, INT32_MAX, &size);
      EXPECT_NE(packed, nullptr) << E().lastError();
      EXPECT_EQ(size, E().vsk_file_getsize(file, VSK_SIZE_STORED));
      read = E().vsk_packed_read(packed, take, &sink);
      E().vsk_packed_free(packed);
    } else {
      read = reader == Reader::Unlocked ? E().vsk_file_readchunks_unlocked(file, take, &sink)
                                        : E().vsk_file_readchunks(file, take, &sink);
    }
    if (result) *result = read;
    // A failed read returns -1, which becomes the largest size_t and so cannot match, not even
    // when no bytes came. After an early stop the result must count just the chunks handed over.
    EXPECT_EQ(static_cast<size_t>(read), sink.bytes.size()) << E().lastError();
    return sink.bytes;
  }
  // Checks the count the engine returns against the real size of the file on disk, then returns
  // that file's bytes.
  std::string exportBytes(const std::string &enginePath) {
    std::string disk = dir.file("export.bin");
    int32_t written = E().vsk_export_file(doc, enginePath.c_str(), disk.c_str());
    EXPECT_GE(written, 0) << E().lastError();
    std::string bytes = readFileBytes(disk);
    EXPECT_EQ(static_cast<size_t>(written), bytes.size());
    return bytes;
  }

  TempDir dir;
  std::string path;
  vsk_handle doc = 0;
};

// Builds a small tree with the writer, then compares what the enumeration, the handle lookups, the
// counts and the export say about it in read-only mode.
TEST_F(DocumentTest, TreeOfFoldersAndFilesReadsBack) {
  vsk_handle item = E().vsk_get_folder(doc, "\\Organizer\\data\\A\\", 1);
  ASSERT_NE(item, 0u) << E().lastError();
  ASSERT_TRUE(E().vsk_entry_sethint(item, "First item"));
  vsk_handle child = E().vsk_get_folder(doc, "\\Organizer\\data\\A\\B", 1);
  ASSERT_TRUE(E().vsk_entry_sethint(child, "Child \xC3\xA9"));
  vsk_handle note = E().vsk_folder_getfile(item, "_~_~_notes.rtf", 1);
  ASSERT_NE(note, 0u) << E().lastError();
  // The file already exists, created empty by the call above. The import must fill that entry
  // instead of adding a second one, which the listing below would show.
  ASSERT_NE(importBytes("\\Organizer\\data\\A\\_~_~_notes.rtf", "{\\rtf1 hello}", -1, 0), 0u) << E().lastError();
  vsk_handle link = importBytes("\\Organizer\\data\\A\\report.lnk", "URL=file:///tmp/report.txt\r\n", 0, 0);
  ASSERT_TRUE(E().vsk_entry_setappattr(link, VSK_APPATTR_LINKED_FILE));
  ASSERT_TRUE(E().vsk_save(doc)) << E().lastError();
  reopen();

  EXPECT_EQ(childrenOf(doc, "\\Organizer\\data\\"), (std::vector<Child>{{true, "A", "First item", 0}}));
  // The folder comes first and then the files in the order they were made. Hints that were never
  // set read back as empty strings.
  EXPECT_EQ(childrenOf(doc, "\\Organizer\\data\\A\\"),
            (std::vector<Child>{{true, "B", "Child \xC3\xA9", 0}, {false, "_~_~_notes.rtf", "", 0}, {false, "report.lnk", "", 0}}));
  vsk_handle folder = E().vsk_get_folder(doc, "\\Organizer\\data\\A\\", 0);
  ASSERT_NE(folder, 0u);
  EXPECT_STREQ(E().vsk_entry_gethint(folder), "First item");
  EXPECT_STREQ(E().vsk_entry_getname(folder), "A");
  vsk_handle linkFile = E().vsk_folder_getfile(folder, "report.lnk", 0);
  EXPECT_EQ(E().vsk_entry_getappattr(linkFile), VSK_APPATTR_LINKED_FILE);
  // The owner is compared by handle: asking for the parent gives the same handle value as looking
  // the folder up by path.
  EXPECT_EQ(E().vsk_entry_getowner(linkFile), folder);
  EXPECT_EQ(exportBytes("\\Organizer\\data\\A\\_~_~_notes.rtf"), "{\\rtf1 hello}");
  // Counts cover direct children of one kind: B is the single subfolder, and the note and the link
  // are the two files.
  EXPECT_EQ(E().vsk_folder_subfoldercount(folder), 1);
  EXPECT_EQ(E().vsk_folder_filescount(folder), 2);
  EXPECT_EQ(E().vsk_isreadonly(doc), 1);
  // Writing is refused in read-only mode, with a message.
  EXPECT_EQ(E().vsk_get_folder(doc, "\\Organizer\\data\\New\\", 1), 0u);
  EXPECT_NE(E().lastError().find("read-only"), std::string::npos) << E().lastError();
}

TEST_F(DocumentTest, SiblingsKeepTheOrderTheyWereWrittenIn) {
  // These names are in neither alphabetical nor case-sensitive order, so any sorting by the engine
  // would change the result.
  for (const char *name : {"zeta", "Alpha", "mid", "beta"})
    ASSERT_NE(E().vsk_get_folder(doc, (std::string("\\F\\") + name).c_str(), 1), 0u);
  importBytes("\\F\\aaa.txt", "x", -1, 0);
  reopen();
  std::vector<std::string> names;
  for (const auto &c : childrenOf(doc, "\\F")) names.push_back(c.name);
  EXPECT_EQ(names, (std::vector<std::string>{"zeta", "Alpha", "mid", "beta", "aaa.txt"}));
  // Indexes start at 0: zeta is 0, Alpha 1 and mid 2.
  EXPECT_EQ(E().vsk_entry_getindex(E().vsk_get_folder(doc, "\\F\\mid", 0)), 2);
}

TEST_F(DocumentTest, NamesIgnoreAsciiCaseOnly) {
  vsk_handle a = E().vsk_get_folder(doc, "\\Organizer\\Data\\Item", 1);
  ASSERT_NE(a, 0u);
  // The same names in other case reach the same entries and create nothing new.
  EXPECT_EQ(E().vsk_get_folder(doc, "\\ORGANIZER\\data\\iTEM\\", 1), a);
  // Still one child, so the lookup in other case did not create a second folder despite its create
  // flag.
  EXPECT_EQ(E().vsk_get_foldercount(doc, "\\organizer\\DATA"), 1);
  // A file may not take a sibling folder's name in any case.
  EXPECT_EQ(E().vsk_get_file(doc, "\\Organizer\\data\\ITEM", 1), 0u);
  EXPECT_NE(E().lastError().find("already exists"), std::string::npos) << E().lastError();
  // Renaming onto a sibling's name in other case is refused.
  ASSERT_NE(E().vsk_get_folder(doc, "\\Organizer\\data\\Other", 1), 0u);
  // ITEM collides with Item, a different entry. The last rename below differs in that the clash is
  // with the entry's own name.
  EXPECT_EQ(E().vsk_rename(doc, "\\Organizer\\data\\Other", "ITEM"), 0);
  // Letters beyond ASCII are distinct in either case.
  ASSERT_NE(E().vsk_get_folder(doc, "\\Organizer\\data\\\xC3\xA9t\xC3\xA9", 1), 0u);
  // These are the UTF-8 bytes of two accented letters, C3 A9 in lower case above and C3 89 in
  // upper case here. Folding covers A to Z alone, so both folders exist side by side: with Item
  // and Other that makes the four counted below.
  ASSERT_NE(E().vsk_get_folder(doc, "\\Organizer\\data\\\xC3\x89t\xC3\x89", 1), 0u);
  EXPECT_EQ(E().vsk_get_foldercount(doc, "\\Organizer\\data"), 4);
  // A name only differing in case may replace the entry's own name.
  EXPECT_EQ(E().vsk_rename(doc, "\\Organizer\\data\\Other", "OTHER"), 1) << E().lastError();
}

TEST_F(DocumentTest, InvalidNamesAndPathsFailWithAMessage) {
  // In turn: an empty name between two backslashes, a parent reference, a forward slash inside a
  // name, and a tab character. In the last one the first backslash is the path separator and the
  // \t after "tab" is the control character.
  for (const char *path : {"\\a\\\\b", "\\a\\..\\", "\\a\\x/y", "\\tab\there"}) {
    EXPECT_EQ(E().vsk_get_folder(doc, path, 1), 0u) << path;
    EXPECT_FALSE(E().lastError().empty()) << path;
  }
  EXPECT_EQ(E().vsk_get_folder(doc, "\\missing\\", 0), 0u);
  // The message repeats the path just as the caller wrote it, trailing backslash included.
  EXPECT_EQ(E().lastError(), "no such item: \\missing\\");
}

TEST_F(DocumentTest, RemovedEntriesStayReadableAndMarked) {
  ASSERT_NE(E().vsk_get_folder(doc, "\\Organizer\\data\\Gone", 1), 0u);
  ASSERT_NE(E().vsk_get_folder(doc, "\\Organizer\\data\\Kept", 1), 0u);
  importBytes("\\Organizer\\data\\Gone\\file.txt", "still here", -1, 0);
  // Marking the folder hides nothing: it is still enumerated with the removed flag, and the file
  // inside it can still be exported after reopening.
  ASSERT_EQ(E().vsk_mark_removed(doc, "\\Organizer\\data\\Gone", 1), 1) << E().lastError();
  vsk_handle kept = E().vsk_get_folder(doc, "\\Organizer\\data\\Kept", 0);
  // Sets an ordinary attribute bit together with the removed flag. Unremoving must clear the flag
  // and leave the other bit, so Kept reads back as 1.
  ASSERT_TRUE(E().vsk_entry_setattr(kept, 1 | VSK_ATTR_REMOVED));
  ASSERT_TRUE(E().vsk_entry_unremove(kept));
  reopen();
  EXPECT_EQ(childrenOf(doc, "\\Organizer\\data"),
            (std::vector<Child>{{true, "Gone", "", VSK_ATTR_REMOVED}, {true, "Kept", "", 1}}));
  EXPECT_EQ(exportBytes("\\Organizer\\data\\Gone\\file.txt"), "still here");
}

TEST_F(DocumentTest, TimesAndExtrasReadBack) {
  vsk_handle item = E().vsk_get_folder(doc, "\\Organizer\\data\\T", 1);
  // The fourth field is the unused one, so these are 1999-12-31 23:59:58.999 and 2024-02-29
  // 00:00:01.000. They cover the largest millisecond value and a leap day.
  vsk_time created{1999, 12, 31, 0, 23, 59, 58, 999}, modified{2024, 2, 29, 0, 0, 0, 1, 0};
  ASSERT_TRUE(E().vsk_entry_settime(item, VSK_TIME_CREATED, &created)) << E().lastError();
  ASSERT_TRUE(E().vsk_entry_settime(item, VSK_TIME_MODIFIED, &modified)) << E().lastError();
  // 2023 has no 29 February. The refused call must leave the modified time as set above, which is
  // checked after reopening.
  vsk_time invalid{2023, 2, 29, 0, 0, 0, 0, 0};
  EXPECT_FALSE(E().vsk_entry_settime(item, VSK_TIME_MODIFIED, &invalid));
  // The last argument is the value returned when the position does not exist. The list then grows
  // to 26, -7, becomes 5, 26, -7 after the insertion at 0, and 5, -7 once 26 is deleted by value.
  // Position 2 is then past the end, so deleting it fails.
  EXPECT_EQ(E().vsk_entry_getextra(item, 0, -1), -1);
  EXPECT_EQ(E().vsk_entry_addextra(item, 26), 0);
  EXPECT_EQ(E().vsk_entry_addextra(item, -7), 1);
  EXPECT_TRUE(E().vsk_entry_insextra(item, 0, 5));
  EXPECT_TRUE(E().vsk_entry_delextra_val(item, 26));
  EXPECT_FALSE(E().vsk_entry_delextra_pos(item, 2));
  reopen();
  item = E().vsk_get_folder(doc, "\\Organizer\\data\\T", 0);
  vsk_time out{};
  ASSERT_TRUE(E().vsk_entry_gettime(&out, item, VSK_TIME_CREATED));
  EXPECT_EQ(E()._vsk_comparetime(&out, &created), 0);
  ASSERT_TRUE(E().vsk_entry_gettime(&out, item, VSK_TIME_MODIFIED));
  EXPECT_EQ(E()._vsk_comparetime(&out, &modified), 0);
  // The result is -1 when the first time is the earlier one, and 0 above for equal times.
  EXPECT_EQ(E()._vsk_comparetime(&created, &modified), -1);
  EXPECT_EQ(E().vsk_entry_getextra_count(item), 2);
  EXPECT_EQ(E().vsk_entry_getextra(item, 0, -1), 5);
  EXPECT_EQ(E().vsk_entry_getextra(item, 1, -1), -7);
  EXPECT_EQ(E().vsk_entry_getextra(item, 2, -1), -1);
}

TEST_F(DocumentTest, EnumerationStopsWhenTheCallbackSaysSo) {
  for (const char *name : {"a", "b", "c"}) E().vsk_get_folder(doc, (std::string("\\") + name).c_str(), 1);
  int calls = 0;
  // Returns 1 on the first call and 0 on the second, so two of the three folders are visited.
  auto stopAtSecond = [](uint8_t, const char *, const char *, int32_t, void *context) -> int32_t {
    return ++*static_cast<int *>(context) < 2;
  };
  // Stopping early counts as success. A missing folder gives 0, and there the callback must not
  // run at all, since collect would write through the null context.
  EXPECT_NE(E().vsk_enum_entries(doc, "\\", stopAtSecond, 0, &calls), 0);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(E().vsk_enum_entries(doc, "\\nothing", collect, 0, nullptr), 0);
}

// What the file listing reports of one file, and what the per-file entry points report of it.
struct ListedFile {
  std::string name, hint;
  int64_t size, packed;
  vsk_handle file;
  int32_t attr, appAttr, method, level;
  std::vector<uint16_t> created, modified;
  // The handle is part of the comparison, so the listing must give out the same handles as the
  // lookup by name.
  bool operator==(const ListedFile &o) const {
    return std::tie(name, hint, size, packed, file, attr, appAttr, method, level, created, modified) ==
           std::tie(o.name, o.hint, o.size, o.packed, o.file, o.attr, o.appAttr, o.method, o.level, o.created,
                    o.modified);
  }
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ListedFile. It leaves out the handle and the times: two entries that print alike may still
// differ in those.
void PrintTo(const ListedFile &f, std::ostream *os) {
  *os << f.name << " hint=" << f.hint << " size=" << f.size << " packed=" << f.packed << " attr=" << f.attr
      << " appattr=" << f.appAttr << " method=" << f.method << " level=" << f.level;
}

// Leaves out the unused field, so that it cannot make two equal times compare as different.
std::vector<uint16_t> timeFields(const vsk_time &t) {
  return {t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond};
}

// The strings are copied while the callback runs, so the collected entries do not depend on the
// info pointer afterwards.
int32_t VSKCALL collectFile(const vsk_file_info *info, void *context) {
  static_cast<std::vector<ListedFile> *>(context)->push_back(
      {info->name, info->hint, info->size, info->packed_size, info->file, info->attr, info->app_attr,
       info->pack_method, info->pack_level, timeFields(info->created), timeFields(info->modified)});
  return 1;
}

// The files of the folder at path as the per-file entry points report them, in listing order.
std::vector<ListedFile> filesOneByOne(vsk_handle doc, const char *path) {
  std::vector<ListedFile> files;
  vsk_handle folder = E().vsk_get_folder(doc, path, 0);
  for (const Child &child : childrenOf(doc, path)) {
    // The file listing skips subfolders, so they are dropped here too to make both vectors
    // comparable.
    if (child.folder) continue;
    vsk_handle file = E().vsk_folder_getfile(folder, child.name.c_str(), 0);
    vsk_time created{}, modified{};
    EXPECT_TRUE(E().vsk_entry_gettime(&created, file, VSK_TIME_CREATED));
    EXPECT_TRUE(E().vsk_entry_gettime(&modified, file, VSK_TIME_MODIFIED));
    files.push_back({E().vsk_entry_getname(file), E().vsk_entry_gethint(file),
                     E().vsk_file_getsize(file, VSK_SIZE_STORED), E().vsk_file_getsize(file, VSK_SIZE_PACKED), file,
                     E().vsk_entry_getattr(file), E().vsk_entry_getappattr(file), E().vsk_file_getpackmethod(file),
                     E().vsk_file_getpacklevel(file), timeFields(created), timeFields(modified)});
  }
  return files;
}

// Must return the password that FileListingTest sets, or the sealed document would not open again.
const char *VSKCALL answerPassword(const char *, const char *, int32_t) { return "listing"; }

// The one-pass file listing against the per-file entry points, on a plain document and on one
// whose names are sealed by its password.
class FileListingTest : public DocumentTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FileListingTest, ReportsWhatThePerFileEntryPointsReport) {
  const bool sealed = GetParam();
  if (sealed) {
    setenv("VSK_WEAK_KDF_FOR_TESTS", "1", 1);
    ASSERT_TRUE(E().vsk_set_passwd(doc, "listing")) << E().lastError();
  }
  const char *item = "\\Organizer\\data\\A\\";
  ASSERT_NE(E().vsk_get_folder(doc, "\\Organizer\\data\\A\\Sub\\", 1), 0u);  // a folder is no file
  // The five files differ on purpose: one longer than a 1048576-byte chunk, one incompressible and
  // stored, one empty, one with hint, application attribute and creation time set, and one marked
  // removed. Their order matters, as the checks below pick the link as index 3 and the removed
  // file as index 4.
  ASSERT_NE(importBytes("\\Organizer\\data\\A\\text.txt", textLikeBytes(1500000, 5), VSK_PACK_ZSTD, 3), 0u);
  ASSERT_NE(importBytes("\\Organizer\\data\\A\\noise.bin", randomBytes(5000, 6), VSK_PACK_STORED, 0), 0u);
  ASSERT_NE(importBytes("\\Organizer\\data\\A\\empty", "", VSK_PACK_DEFLATE, 9), 0u);
  vsk_handle link = importBytes("\\Organizer\\data\\A\\report.lnk", "URL=file:///tmp/r.txt\r\n", -1, 0);
  ASSERT_TRUE(E().vsk_entry_setappattr(link, VSK_APPATTR_LINKED_FILE));
  ASSERT_TRUE(E().vsk_entry_sethint(link, "Brief \xC3\xA9"));
  vsk_time created{2001, 2, 3, 0, 4, 5, 6, 7};
  ASSERT_TRUE(E().vsk_entry_settime(link, VSK_TIME_CREATED, &created));
  ASSERT_NE(importBytes("\\Organizer\\data\\A\\gone.txt", "removed", -1, 0), 0u);
  ASSERT_EQ(E().vsk_mark_removed(doc, "\\Organizer\\data\\A\\gone.txt", 1), 1) << E().lastError();
  ASSERT_TRUE(E().vsk_save(doc)) << E().lastError();
  E().vsk_close(doc);
  doc = E().vsk_open_ex(path.c_str(), VSK_MODE_READONLY, sealed ? answerPassword : nullptr, 0);
  ASSERT_NE(doc, 0u) << E().lastError();

  std::vector<ListedFile> listed;
  vsk_handle folder = E().vsk_get_folder(doc, item, 0);
  // The return value is the number of files reported, so the folder Sub is not counted.
  EXPECT_EQ(E().vsk_folder_enumfiles(folder, collectFile, &listed), 5) << E().lastError();
  const std::vector<ListedFile> expected = filesOneByOne(doc, item);
  ASSERT_EQ(expected.size(), 5u);
  EXPECT_EQ(listed, expected);
  EXPECT_EQ(listed[3].created, timeFields(created));
  EXPECT_EQ(listed[4].attr & VSK_ATTR_REMOVED, VSK_ATTR_REMOVED);

  // The callback stops the listing; a file, a missing callback and a made-up handle are refused.
  int calls = 0;
  auto stopAtSecond = [](const vsk_file_info *, void *context) -> int32_t { return ++*static_cast<int *>(context) < 2; };
  // The file on which the callback stopped is included in the count, hence 2 and not 1.
  EXPECT_EQ(E().vsk_folder_enumfiles(folder, stopAtSecond, &calls), 2);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(E().vsk_folder_enumfiles(listed[0].file, collectFile, &listed), -1);
  EXPECT_NE(E().lastError().find("not a folder"), std::string::npos) << E().lastError();
  EXPECT_EQ(E().vsk_folder_enumfiles(folder, nullptr, nullptr), -1);
  EXPECT_EQ(E().vsk_folder_enumfiles(0xdeadbeef, collectFile, &listed), -1);
  // None of the refused calls may have reported anything, so the vector still holds the five files
  // of the first listing.
  EXPECT_EQ(listed.size(), 5u);
  // The environment belongs to the whole process, so the variable is removed for the tests that
  // run after this one.
  if (sealed) unsetenv("VSK_WEAK_KDF_FOR_TESTS");
}

// The generator names the two cases Plain and Sealed, which then show in test output and can be
// used in filters.
INSTANTIATE_TEST_SUITE_P(Documents, FileListingTest, ::testing::Values(false, true),
                         [](const auto &info) { return std::string(info.param ? "Sealed" : "Plain"); });

TEST_F(DocumentTest, HandlesAreChecked) {
  vsk_handle folder = E().vsk_get_folder(doc, "\\X", 1);
  // Keeps the old handle value, because reopen() overwrites doc. The folder handle above also
  // comes from the document that is about to be closed.
  vsk_handle closedDoc = doc;
  reopen();
  struct Case {
    const char *what;
    int32_t result;
  } cases[] = {
      {"zero document", E().vsk_get_filecount(0, "\\")},
      {"closed document", E().vsk_get_filecount(closedDoc, "\\")},
      {"made-up document", E().vsk_get_filecount(0x1234, "\\")},
      {"entry of a closed document", E().vsk_folder_filescount(folder)},
      {"made-up entry", E().vsk_folder_filescount(7)},
      {"document used as entry", E().vsk_folder_filescount(doc)},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(c.result, -1) << c.what;
  }
  // Called once more outside the table so that the message checked next belongs to this call.
  EXPECT_EQ(E().vsk_folder_filescount(0xdeadbeef), -1);
  EXPECT_NE(E().lastError().find("invalid"), std::string::npos) << E().lastError();
  E().vsk_close(closedDoc);  // a second close fails quietly
  // A bad handle gives an empty string rather than null, so callers may use the result directly.
  EXPECT_STREQ(E().vsk_entry_getname(12345), "");
}

// Every pack method and level, on text-like and on incompressible content.
class PackTest : public DocumentTest, public ::testing::WithParamInterface<std::tuple<int, int>> {};

TEST_P(PackTest, ContentReadsBackExactly) {
  auto [method, level] = GetParam();
  // The sizes sit just past chunk borders: the text has three full chunks and one of 123 bytes,
  // the noise one full chunk and a single byte.
  std::string text = textLikeBytes(3 * 1048576 + 123, 7), noise = randomBytes(1048576 + 1, 9);
  vsk_handle textFile = importBytes("\\text.txt", text, method, level);
  ASSERT_NE(textFile, 0u) << E().lastError();
  ASSERT_NE(importBytes("\\noise.bin", noise, method, level), 0u) << E().lastError();
  reopen();
  textFile = E().vsk_get_file(doc, "\\text.txt", 0);
  EXPECT_EQ(E().vsk_file_getpackmethod(textFile), method);
  EXPECT_EQ(E().vsk_file_getpacklevel(textFile), level);
  EXPECT_EQ(E().vsk_file_getsize(textFile, VSK_SIZE_STORED), static_cast<int32_t>(text.size()));
  int32_t packed = E().vsk_file_getsize(textFile, VSK_SIZE_PACKED);
  // Stored content takes exactly its own size. With the other methods the text must shrink to less
  // than half, which shows that it was really packed.
  if (method == VSK_PACK_STORED) EXPECT_EQ(packed, static_cast<int32_t>(text.size()));
  else EXPECT_LT(packed, static_cast<int32_t>(text.size() / 2));
  // Random bytes do not shrink, and a packer's own overhead would make them larger. Whatever the
  // method, the packed size may not exceed the content's.
  EXPECT_LE(E().vsk_file_getsize(E().vsk_get_file(doc, "\\noise.bin", 0), VSK_SIZE_PACKED),
            static_cast<int32_t>(noise.size()));
  // Compared inside EXPECT_TRUE, since EXPECT_EQ would print megabytes of content on a mismatch.
  EXPECT_TRUE(exportBytes("\\text.txt") == text);
  EXPECT_TRUE(exportBytes("\\noise.bin") == noise);
  EXPECT_TRUE(chunkBytes("\\text.txt") == text);
  EXPECT_TRUE(chunkBytes("\\noise.bin") == noise);
  // Two full chunks are 2097152 of the 3145851 bytes, so the stop falls on a chunk border in the
  // middle of the content.
  EXPECT_TRUE(chunkBytes("\\text.txt", 2) == text.substr(0, 2 * 1048576));
  for (Reader reader : {Reader::Unlocked, Reader::Apart}) {
    EXPECT_TRUE(chunkBytes("\\text.txt", 0, nullptr, reader) == text);
    EXPECT_TRUE(chunkBytes("\\noise.bin", 0, nullptr, reader) == noise);
    EXPECT_TRUE(chunkBytes("\\text.txt", 2, nullptr, reader) == text.substr(0, 2 * 1048576));
  }
}

TEST_F(DocumentTest, ReadOnlyLookupsStayTrue) {
  // A read-only document keeps the names it found: asked again, in any case of ASCII letters,
  // they find the same entries; a name not found stays not found, also next to a found one.
  ASSERT_NE(E().vsk_get_folder(doc, "\\Organizer\\data\\Item\\", 1), 0u) << E().lastError();
  ASSERT_NE(importBytes("\\Organizer\\data\\Item\\note.rtf", "{\\rtf1 x}", -1, 0), 0u) << E().lastError();
  reopen();
  // The second round repeats each lookup once its answer is already known, both for names that
  // were found and for the one that was not.
  for (int round = 0; round < 2; ++round) {
    const vsk_handle file = E().vsk_get_file(doc, "\\Organizer\\data\\Item\\note.rtf", 0);
    ASSERT_NE(file, 0u) << E().lastError();
    EXPECT_EQ(E().vsk_get_file(doc, "\\ORGANIZER\\Data\\item\\NOTE.RTF", 0), file);
    EXPECT_EQ(E().vsk_get_file(doc, "\\Organizer\\data\\Item\\other.rtf", 0), 0u);
    EXPECT_EQ(E().vsk_get_file(doc, "\\Organizer\\data\\Item\\", 0), 0u);  // a folder, not a file
    // 2 is the answer for a path that leads to a file.
    EXPECT_EQ(E().vsk_path_exists(doc, "\\Organizer\\data\\Item\\note.rtf"), 2);
  }
}

TEST_F(DocumentTest, ContentFetchedApartOutlivesTheDocument) {
  const std::string content = textLikeBytes(2 * 1048576 + 5, 3);
  ASSERT_NE(importBytes("\\a.txt", content, VSK_PACK_ZSTD, 3), 0u) << E().lastError();
  reopen();
  vsk_handle file = E().vsk_get_file(doc, "\\a.txt", 0);
  const int32_t stored = E().vsk_file_getsize(file, VSK_SIZE_PACKED);
  // More stored bytes than the caller will hold: nothing is fetched.
  EXPECT_EQ(E().vsk_file_fetchpacked(file, stored - 1, nullptr), nullptr);
  EXPECT_EQ(E()._error_getid(), 9) << E().lastError();  // too large
  EXPECT_EQ(E().vsk_file_fetchpacked(file, -1, nullptr), nullptr);
  vsk_packed_file *packed = E().vsk_file_fetchpacked(file, stored, nullptr);
  ASSERT_NE(packed, nullptr) << E().lastError();
  // Closed before anything is unpacked, so the read below can draw on nothing but the fetched
  // data. The caller still owns that data and frees it.
  E().vsk_close(doc);
  doc = 0;
  std::string got;
  EXPECT_EQ(E().vsk_packed_read(
                packed,
                appendChunk,
                &got),
            static_cast<int32_t>(content.size()));
  EXPECT_TRUE(got == content);
  E().vsk_packed_free(packed);
  E().vsk_packed_free(nullptr);
  EXPECT_EQ(E().vsk_packed_read(nullptr, nullptr, nullptr), -1);
}

TEST_F(DocumentTest, FilesReadUnlockedByThreadsAtOnce) {
  // Each thread reads every file many times over; chunks of many files are unpacked at once.
  std::vector<std::string> contents;
  for (int i = 0; i < 4; ++i) {
    // Lengths and seeds differ from file to file, so content mixed up between files or threads
    // would be noticed.
    contents.push_back(textLikeBytes(2 * 1048576 + 1000 * i, 20 + i));
    ASSERT_NE(importBytes("\\f" + std::to_string(i), contents.back(), VSK_PACK_ZSTD, 3), 0u) << E().lastError();
  }
  reopen();
  // Every thread writes to its own slot, so no lock is needed. The slots are read after all
  // threads have been joined.
  std::vector<std::string> failures(3);
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t) {
    // t is captured by value because the loop changes it while the thread runs.
    threads.emplace_back([&, t] {
      for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 4; ++i) {
          std::string got;
          int32_t read = E().vsk_file_readchunks_unlocked(
              E().vsk_get_file(doc, ("\\f" + std::to_string(i)).c_str(), 0),
              appendChunk,
              &got);
          if (read != static_cast<int32_t>(contents[i].size()) || got != contents[i])
            failures[t] = "file " + std::to_string(i) + " read differently";
        }
      }
    });
  }
  for (std::thread &thread : threads) thread.join();
  for (const std::string &failure : failures) EXPECT_EQ(failure, "");
}

TEST_F(DocumentTest, CloseWaitsForFilesReadUnlocked) {
  // A reader is inside its callback, without the engine's lock, when the document is closed:
  // the close waits for it, and the read then ends as cancelled instead of touching a closed
  // document. A reader's own thread cannot close the document under itself.
  const std::string content = textLikeBytes(6 * 1048576, 7);
  ASSERT_NE(importBytes("\\big", content, VSK_PACK_ZSTD, 3), 0u) << E().lastError();
  reopen();
  // Everything the callback needs travels through the context pointer, as a lambda that captures
  // cannot be passed as a plain function pointer. The lock guards inside, release and ownClose.
  struct TShared {
    std::mutex lock;
    std::condition_variable changed;
    bool inside = false, release = false;
    int32_t ownClose = -1;
    const EngineLib *engine = nullptr;
    vsk_handle doc = 0;
  } shared;
  shared.engine = &E();
  shared.doc = doc;
  int32_t read = 0, errorId = 0;
  std::thread reader([&] {
    read = E().vsk_file_readchunks_unlocked(
        E().vsk_get_file(doc, "\\big", 0),
        [](const void *, int32_t, void *context) -> int32_t {
          auto *s = static_cast<TShared *>(context);
          std::unique_lock<std::mutex> hold(s->lock);
          // The exchange with the main thread happens on the first chunk. Any later call finds
          // inside set and simply asks to go on.
          if (!s->inside) {
            // Closing from within the read itself is refused.
            s->engine->vsk_close(s->doc);
            s->ownClose = s->engine->_error_getid();
            s->inside = true;
            s->changed.notify_all();
            // Waiting gives up the lock, which lets the main thread see inside and later set
            // release. The predicate covers wakeups without a cause.
            s->changed.wait(hold, [s] { return s->release; });
          }
          return 1;
        },
        &shared);
    // Taken straight after the read and on the same thread, before another engine call there can
    // change it.
    errorId = E()._error_getid();
  });
  {
    // The closer must not start until the reader is in its callback, otherwise the close could
    // find no read under way.
    std::unique_lock<std::mutex> hold(shared.lock);
    shared.changed.wait(hold, [&] { return shared.inside; });
  }
  std::thread closer([&] { E().vsk_close(doc); });
  // Gives the closer time to enter vsk_close while the reader is still held. The cancelled result
  // expected below relies on the close having begun before the release.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  {
    std::lock_guard<std::mutex> hold(shared.lock);
    shared.release = true;
  }
  shared.changed.notify_all();
  // The closer can be joined now because the reader has been released. Joining both threads also
  // makes read and errorId readable here without a lock.
  closer.join();
  reader.join();
  EXPECT_NE(shared.ownClose, 0);
  EXPECT_EQ(read, -1);
  EXPECT_EQ(errorId, 11);  // cancelled
  EXPECT_EQ(E().vsk_get_file(doc, "\\big", 0), 0u);  // the handle is gone
  doc = 0;
}

// Runs the test for five pairs of method and level, taking the lowest and highest level of deflate
// and of zstd.
INSTANTIATE_TEST_SUITE_P(Methods, PackTest,
                         ::testing::Values(std::make_tuple(VSK_PACK_STORED, 0), std::make_tuple(VSK_PACK_DEFLATE, 1),
                                           std::make_tuple(VSK_PACK_DEFLATE, 9), std::make_tuple(VSK_PACK_ZSTD, 1),
                                           std::make_tuple(VSK_PACK_ZSTD, 19)));

TEST_F(DocumentTest, EmptyAndLargeFiles) {
  ASSERT_NE(importBytes("\\empty", "", VSK_PACK_ZSTD, 3), 0u) << E().lastError();
  // 64 MiB, which is 64 full chunks.
  std::string big = textLikeBytes(64u << 20, 3);
  ASSERT_NE(importBytes("\\big", big, VSK_PACK_ZSTD, 3), 0u) << E().lastError();
  reopen();
  EXPECT_EQ(exportBytes("\\empty"), "");
  // Empty content takes no packed bytes at all, even though zstd was asked for.
  EXPECT_EQ(E().vsk_file_getsize(E().vsk_get_file(doc, "\\empty", 0), VSK_SIZE_PACKED), 0);
  EXPECT_TRUE(exportBytes("\\big") == big);
}

TEST_F(DocumentTest, PackMethodsAndLevelsAreChecked) {
  // 3 is not a known method. The two levels below are each one past the highest accepted, 19 for
  // zstd and 9 for deflate.
  EXPECT_EQ(importBytes("\\a", "x", 3, 1), 0u);
  EXPECT_EQ(importBytes("\\a", "x", VSK_PACK_ZSTD, 20), 0u);
  EXPECT_EQ(importBytes("\\a", "x", VSK_PACK_DEFLATE, 10), 0u);
  EXPECT_FALSE(E().lastError().empty());
  EXPECT_STREQ(E()._get_packname(VSK_PACK_ZSTD), "zstd");
  ASSERT_TRUE(E().vsk_set_defpackmethod(doc, VSK_PACK_DEFLATE));
  ASSERT_TRUE(E().vsk_set_defpacklevel(doc, 9));
  // 12 would be in range for zstd but not for deflate, the default set just above, so the level is
  // judged by the current default method.
  EXPECT_FALSE(E().vsk_set_defpacklevel(doc, 12));
  // With method -1 the level argument 0 is not used: the file gets the document's deflate and 9.
  // The defaults are part of the document and survive reopening.
  vsk_handle file = importBytes("\\b", "y", -1, 0);
  EXPECT_EQ(E().vsk_file_getpackmethod(file), VSK_PACK_DEFLATE);
  EXPECT_EQ(E().vsk_file_getpacklevel(file), 9);
  reopen();
  EXPECT_EQ(E().vsk_get_defpackmethod(doc), VSK_PACK_DEFLATE);
  EXPECT_EQ(E().vsk_get_defpacklevel(doc), 9);
}

TEST_F(DocumentTest, ImportOfAMissingFileLeavesTheOldContent) {
  importBytes("\\keep", "old content", -1, 0);
  // The source path does not exist, so the import has to fail before it touches the entry. The
  // message names the disk path, not the path in the document.
  EXPECT_EQ(E().vsk_import_file(doc, dir.file("nothing-here").c_str(), "\\keep", -1, 0), 0u);
  EXPECT_NE(E().lastError().find("nothing-here"), std::string::npos) << E().lastError();
  EXPECT_EQ(exportBytes("\\keep"), "old content");
}

}  // namespace
