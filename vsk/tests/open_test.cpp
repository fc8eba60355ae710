// Opening documents: read-only mode writes nothing, documents inside larger files, and bad input
// that must fail cleanly with a message.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "support/EngineLib.h"

namespace {

EngineLib &E() { return EngineLib::get(); }

const std::string kNote = "{\\rtf1 a note worth keeping}";

// A small document with a folder, a note and a zstd-packed file.
std::string makeDocument(const TempDir &dir, const std::string &name = "doc.olv") {
  // Builds the document through one scratch file, used for both imports. It returns a path, so it
  // checks with EXPECT, as ASSERT works only in functions that return void.
  std::string path = dir.file(name);
  vsk_handle doc = E().vsk_open_ex(path.c_str(), VSK_MODE_CREATE, nullptr, 0);
  EXPECT_NE(doc, 0u) << E().lastError();
  vsk_handle item = E().vsk_get_folder(doc, "\\Organizer\\data\\Item\\", 1);
  E().vsk_entry_sethint(item, "Item title");
  std::string disk = dir.file("note.tmp");
  writeFileBytes(disk, kNote);
  E().vsk_import_file(doc, disk.c_str(), "\\Organizer\\data\\Item\\_~_~_notes.rtf", VSK_PACK_ZSTD, 3);
  writeFileBytes(disk, textLikeBytes(300000, 1));
  E().vsk_import_file(doc, disk.c_str(), "\\Organizer\\data\\Item\\big.txt", VSK_PACK_ZSTD, 3);
  // Removed so that the folder holds nothing but the document, since callers compare folder
  // listings before and after.
  std::remove(disk.c_str());
  E().vsk_close(doc);
  return path;
}

// Reads the whole document as the viewer would.
void readEverything(vsk_handle doc, const TempDir &out) {
  // The last argument 0 looks the folder up without making it, which suits a read-only document.
  // Exports go to `out`, because the document's own folder may be locked against writing.
  vsk_handle item = E().vsk_get_folder(doc, "\\Organizer\\data\\Item\\", 0);
  ASSERT_NE(item, 0u) << E().lastError();
  EXPECT_STREQ(E().vsk_entry_gethint(item), "Item title");
  std::string target = out.file("note.rtf");
  EXPECT_EQ(E().vsk_export_file(doc, "\\Organizer\\data\\Item\\_~_~_notes.rtf", target.c_str()),
            static_cast<int32_t>(kNote.size()))
      << E().lastError();
  EXPECT_EQ(readFileBytes(target), kNote);
  EXPECT_GT(E().vsk_get_blockcount(doc), 0);
  EXPECT_GT(E().vsk_get_streamsize(doc), 0);
}

TEST(OpenTest, ReadOnlyModeLeavesFileAndFolderUntouched) {
  // Two folders, because the document's folder is made read-only below while the export still
  // needs a place to write.
  TempDir dir, out;
  std::string path = makeDocument(dir);
  std::string before = readFileBytes(path);
  struct stat st1;
  // Taken before the `chmod` calls, which is no problem: they change a file's status time, not the
  // modification time compared at the end.
  ASSERT_EQ(stat(path.c_str(), &st1), 0);
  auto listing = dir.list();
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
  // Permissions do not stop root; where the file system allows, the folder and the file are
  // also made immutable, which does.
  struct Immutable {
    std::string paths;
    bool set;
    explicit Immutable(std::string p) : paths(std::move(p)) {
      // `chattr` fails without the needed rights or on a file system that does not support it.
      // `set` then stays false and the test goes on with the permissions alone.
      set = std::system(("chattr +i " + paths + " 2>/dev/null").c_str()) == 0;
    }
    // Covers a test that ends early at a failed ASSERT. The object is declared after `dir`, so it
    // is destroyed first and the flag is gone before the folder is cleaned up.
    ~Immutable() {
      if (set) (void)!std::system(("chattr -i " + paths + " 2>/dev/null").c_str());
    }
  } immutable("'" + path + "' '" + dir.path() + "'");

  vsk_handle doc = E().vsk_open_ex(path.c_str(), VSK_MODE_READONLY, nullptr, 0);
  ASSERT_NE(doc, 0u) << E().lastError();
  EXPECT_EQ(dir.list(), listing);  // no journal, WAL or lock file beside it while open
  readEverything(doc, out);
  E().vsk_close(doc);

  // Undone by hand because the permissions are changed back next, which an immutable folder does
  // not allow. `set` is then cleared so the destructor does not do it again.
  if (immutable.set) (void)!std::system(("chattr -i " + immutable.paths).c_str());
  immutable.set = false;
  chmod(dir.path().c_str(), 0755);
  struct stat st2;
  ASSERT_EQ(stat(path.c_str(), &st2), 0);
  EXPECT_EQ(st1.st_mtim.tv_sec, st2.st_mtim.tv_sec);
  EXPECT_EQ(st1.st_mtim.tv_nsec, st2.st_mtim.tv_nsec);
  EXPECT_TRUE(readFileBytes(path) == before);
  EXPECT_EQ(dir.list(), listing);
}

TEST(OpenTest, DocumentInsideALargerFileOpensAtItsPosition) {
  TempDir dir, out;
  std::string document = readFileBytes(makeDocument(dir));
  // 1048576 bytes of random data come before the document and 300000 after it, so the engine has
  // to count its offsets from the given position and find the end by itself.
  const int32_t position = 1 << 20;
  std::string package = randomBytes(position, 5) + document + randomBytes(300000, 6);
  std::string path = dir.file("package.exe");
  writeFileBytes(path, package);

  vsk_handle doc = E().vsk_open_ex(path.c_str(), VSK_MODE_READONLY, nullptr, position);
  ASSERT_NE(doc, 0u) << E().lastError();
  readEverything(doc, out);
  // The trailing bytes are no part of the document.
  EXPECT_EQ(E().vsk_get_totalsize(doc), static_cast<int32_t>(document.size()));
  E().vsk_close(doc);

  // 0 points at random bytes, 1048575 and 1048577 miss the document's start by one byte, and the
  // last value lies beyond the end of the file.
  for (int32_t wrong : {0, position - 1, position + 1, static_cast<int32_t>(package.size()) + 1}) {
    EXPECT_EQ(E().vsk_open_ex(path.c_str(), VSK_MODE_READONLY, nullptr, wrong), 0u) << wrong;
    EXPECT_FALSE(E().lastError().empty());
  }
  // Writing a document inside another file is refused.
  EXPECT_EQ(E().vsk_open_ex(path.c_str(), VSK_MODE_READWRITE, nullptr, position), 0u);
}

struct BadInput {
  // `make` runs inside the test with that test's own folder and returns the path to open;
  // `message` is matched as a part, since the full text also names the path.
  const char *name;
  std::string (*make)(const TempDir &dir);
  const char *message;  // a part of the expected message
};

class BadInputTest : public ::testing::TestWithParam<BadInput> {};

TEST_P(BadInputTest, FailsCleanlyWithAMessage) {
  TempDir dir;
  std::string path = GetParam().make(dir);
  std::string before = readFileBytes(path);
  // Read-write mode is tried as well because it could alter the file while failing; the bytes are
  // compared after both attempts.
  for (int mode : {VSK_MODE_READONLY, VSK_MODE_READWRITE}) {
    EXPECT_EQ(E().vsk_open_ex(path.c_str(), mode, nullptr, 0), 0u) << "mode " << mode;
    EXPECT_NE(E().lastError().find(GetParam().message), std::string::npos) << E().lastError();
    EXPECT_NE(E().lastError().find(path), std::string::npos) << E().lastError();
    EXPECT_NE(E()._error_getid(), 0);
  }
  EXPECT_TRUE(readFileBytes(path) == before);
  EXPECT_EQ(E()._vsk_checkfile(path.c_str()), 0);
}

// Replaces as many bytes as it is given, so the file keeps its length and everything after the
// patch stays in place.
std::string patched(const TempDir &dir, size_t at, const std::string &bytes) {
  std::string path = makeDocument(dir);
  std::string data = readFileBytes(path);
  data.replace(at, bytes.size(), bytes);
  writeFileBytes(path, data);
  return path;
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadInputTest,
    ::testing::Values(
        BadInput{"random", [](const TempDir &d) { auto p = d.file("r.olv"); writeFileBytes(p, randomBytes(200000, 1)); return p; },
                 "not an Arbora document"},
        BadInput{"empty", [](const TempDir &d) { auto p = d.file("e.olv"); writeFileBytes(p, ""); return p; },
                 "not an Arbora document"},
        BadInput{"truncated",
                 [](const TempDir &d) {
                   // The first half still starts with a good header, so the file is recognised and
                   // called damaged, not foreign.
                   auto p = makeDocument(d);
                   auto bytes = readFileBytes(p);
                   writeFileBytes(p, bytes.substr(0, bytes.size() / 2));
                   return p;
                 },
                 "damaged Arbora document"},
        BadInput{"foreign SQLite",
                 [](const TempDir &d) {
                   // A sound SQLite database that even has a table named `entries`: neither the
                   // file type nor that name makes it a document.
                   auto p = d.file("foreign.db");
                   std::system(("sqlite3 '" + p + "' 'CREATE TABLE entries(x); INSERT INTO entries VALUES(1)'").c_str());
                   return p;
                 },
                 "not an Arbora document"},
        BadInput{"newer version", [](const TempDir &d) { return patched(d, 60, std::string("\0\0\0\3", 4)); }, "newer"},
        BadInput{"missing", [](const TempDir &d) { return d.file("none.olv"); }, "cannot open"}),
    [](const auto &info) {
      // GoogleTest allows no spaces in the names of parameterized tests, so "foreign SQLite"
      // becomes "foreign_SQLite".
      std::string name = info.param.name;
      for (auto &c : name)
        if (c == ' ') c = '_';
      return name;
    });

// Only a regular file is opened: a named pipe would block the opener until someone wrote to it, a
// device could be read without end, and a folder is no document. Each is refused at once.
TEST(OpenTest, OnlyARegularFileIsOpened) {
  TempDir dir;
  const std::string pipe = dir.file("pipe.olv"), folder = dir.file("folder.olv");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  const std::pair<std::string, const char *> cases[] = {
      {pipe, "a named pipe (FIFO)"}, {folder, "a folder"}, {"/dev/zero", "a device"}};
  for (const auto &[path, what] : cases) {
    for (int mode : {VSK_MODE_READONLY, VSK_MODE_READWRITE}) {
      // Both ways to open are tried in both modes, as each has to refuse the path with the same
      // message and id.
      for (bool extended : {false, true}) {
        vsk_handle doc = extended ? E().vsk_open_ex(path.c_str(), mode, nullptr, 0) : E().vsk_open(path.c_str(), mode);
        EXPECT_EQ(doc, 0u) << path;
        EXPECT_EQ(E().lastError(), "not an Arbora document: " + path + " is " + what + ", not a regular file");
        EXPECT_EQ(E()._error_getid(), 3);
      }
    }
    EXPECT_EQ(E()._vsk_checkfile(path.c_str()), 0) << path;
    EXPECT_EQ(E().vsk_open_ex(path.c_str(), VSK_MODE_CREATE, nullptr, 0), 0u) << path;
  }
  // Both are still there and nothing was added, so the create attempt above neither replaced them
  // nor left a file behind.
  EXPECT_EQ(dir.list(), (std::vector<std::string>{"folder.olv", "pipe.olv"}));
}

TEST(OpenTest, CreateRefusesAnExistingFile) {
  TempDir dir;
  std::string path = dir.file("there.olv");
  writeFileBytes(path, "keep me");
  EXPECT_EQ(E().vsk_open_ex(path.c_str(), VSK_MODE_CREATE, nullptr, 0), 0u);
  EXPECT_NE(E().lastError().find("already exists"), std::string::npos);
  EXPECT_EQ(readFileBytes(path), "keep me");
}

TEST(OpenTest, ExportReplacesTheTargetOnlyWhenComplete) {
  TempDir dir, out;
  std::string path = makeDocument(dir);
  std::string target = out.file("note.rtf");
  writeFileBytes(target, "previous");
  // Damage the packed note's bytes in the document: its frame checksum no longer matches.
  std::string head = shellOutput("sqlite3 '" + path +
                                 "' \"SELECT hex(substr(data, 1, 12)) FROM chunks JOIN entries ON entries.id=chunks.file "
                                 "WHERE entries.name='big.txt'\"");
  ASSERT_GE(head.size(), 24u);
  std::string raw;
  // Turns the 24 hex digits back into the chunk's first 12 bytes, which are then searched for in
  // the file to find where SQLite put the chunk.
  for (size_t i = 0; i + 1 < 24; i += 2) raw.push_back(static_cast<char>(std::stoi(head.substr(i, 2), nullptr, 16)));
  std::string bytes = readFileBytes(path);
  size_t at = bytes.find(raw);
  ASSERT_NE(at, std::string::npos);
  // Flips one bit some way into the packed data of big.txt. The file's length and the database
  // around it stay as they were, so the open still succeeds and the fault shows at the export.
  bytes[at + 200] ^= 0x10;
  writeFileBytes(path, bytes);

  vsk_handle doc = E().vsk_open_ex(path.c_str(), VSK_MODE_READONLY, nullptr, 0);
  ASSERT_NE(doc, 0u) << E().lastError();
  EXPECT_LT(E().vsk_export_file(doc, "\\Organizer\\data\\Item\\big.txt", target.c_str()), 0);
  EXPECT_NE(E().lastError().find("damaged"), std::string::npos) << E().lastError();
  // The export failed after the target already existed, and the old content must survive it.
  EXPECT_EQ(readFileBytes(target), "previous");
  // Into a folder that does not exist: a failure naming the target.
  std::string nowhere = out.file("no/such/folder/x");
  EXPECT_LT(E().vsk_export_file(doc, "\\Organizer\\data\\Item\\_~_~_notes.rtf", nowhere.c_str()), 0);
  EXPECT_NE(E().lastError().find(nowhere), std::string::npos) << E().lastError();
  // A good export replaces the old file.
  EXPECT_GT(E().vsk_export_file(doc, "\\Organizer\\data\\Item\\_~_~_notes.rtf", target.c_str()), 0);
  EXPECT_EQ(readFileBytes(target), kNote);
  EXPECT_EQ(out.list(), std::vector<std::string>{"note.rtf"});  // no temporary file left
  E().vsk_close(doc);
}

TEST(OpenTest, StatisticsDescribeTheDatabase) {
  TempDir dir;
  std::string path = makeDocument(dir);
  vsk_handle doc = E().vsk_open_ex(path.c_str(), VSK_MODE_READONLY, nullptr, 0);
  ASSERT_NE(doc, 0u);
  int32_t blocks = E().vsk_get_blockcount(doc), total = E().vsk_get_totalsize(doc);
  EXPECT_EQ(static_cast<size_t>(total), readFileBytes(path).size());
  // The total is a whole number of blocks, so `total / blocks` below is the size of one block in
  // bytes.
  EXPECT_EQ(total % blocks, 0);
  // Free pages, as SQLite itself counts them.
  const int64_t freePages = std::stoll(shellOutput("sqlite3 '" + path + "' 'PRAGMA freelist_count'"));
  // Free space is counted in whole pages: with pages of 4096 bytes, 3 free ones would make 12288.
  EXPECT_EQ(E().vsk_get_fragmentsize(doc), freePages * (total / blocks));
  // big.txt alone has 300000 bytes before packing, so a smaller sum shows that the packed sizes
  // are counted.
  EXPECT_LT(E().vsk_get_streamsize(doc), 300000);  // packed content
  EXPECT_GT(E().vsk_get_streamsize(doc), 0);
  E().vsk_close(doc);
}

}  // namespace
