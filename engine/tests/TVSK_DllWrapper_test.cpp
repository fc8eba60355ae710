/*
 * Checks how the engine wrapper loads a library, names its slots and behaves when entries are
 * missing. The loader tests use a path that does not exist and a text file, and compare the
 * exception's message. The name table is read through static calls, so that test loads no engine.
 * The remaining tests share a fixture that loads the partial engine, whose few exports leave most
 * slots null; they follow calls through bound and unbound slots, folder enumeration, and the path
 * of an error text from the engine into a message box.
 */
#include "TVSK_DllWrapper.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>
#include <stdexcept>

#include "MsgBox.h"
#include "ShowEngineError.h"

namespace {

// Turns the outcome of a load into a string the tests can compare. Only std::runtime_error is
// caught, so a constructor that throws another type fails the test by its escaping exception. A
// load that succeeds gives "(loaded)", which cannot equal an expected message, and the wrapper is
// destroyed before the return.
std::string LoadError(const std::string &path) {
  try {
    TVSK_DllWrapper dll(path);
  } catch (const std::runtime_error &e) {
    return e.what();
  }
  return "(loaded)";
}

TEST(TDllLoader, FailureNamesThePath) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The temporary directory is new and empty, so this path is sure not to exist.
  const std::string missing = dir.filePath("no-such-engine.so").toStdString();
  EXPECT_EQ(LoadError(missing), "Fails to load '" + missing + "'");

  const std::string text = dir.filePath("not-a-library.so").toStdString();
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file, so the load below sees the whole text. This file exists but is no library, and must give
  // the same message as a missing one.
  std::ofstream(text) << "plain text, not a library\n";
  EXPECT_EQ(LoadError(text), "Fails to load '" + text + "'");
}

// The binding order is part of the engine contract: slot i holds the entry named here.
TEST(TVSK_DllWrapper, BindsTheNamesInContractOrder) {
  // The position in this list is the slot number: "_get_version" is slot 0 and "_get_copyright"
  // slot 1. An entry inserted in the middle shifts every later one, and the loop then reports each
  // slot that moved.
  const char *const expected[] = {"_get_version",
                                  "_get_copyright",
                                  "_get_contactmsg",
                                  "_get_packname",
                                  "_vsk_comparetime",
                                  "_error_getid",
                                  "_error_getmsg",
                                  "_error_getwhere",
                                  "_error_getparameters",
                                  "_error_getcomments",
                                  "_vsk_checkfile",
                                  "_pack_file",
                                  "_unpack_file",
                                  "vsk_open",
                                  "vsk_open_ex",
                                  "vsk_close",
                                  "vsk_save",
                                  "vsk_mark_removed",
                                  "vsk_purge",
                                  "vsk_flush",
                                  "vsk_make_mirror",
                                  "vsk_optimizeforsize",
                                  "vsk_copy",
                                  "vsk_move",
                                  "vsk_rename",
                                  "vsk_export_file",
                                  "vsk_import_file",
                                  "vsk_updatefile_bytime",
                                  "vsk_copy_docpwd",
                                  "vsk_get_folder",
                                  "vsk_get_file",
                                  "vsk_get_filecount",
                                  "vsk_get_foldercount",
                                  "vsk_get_hint",
                                  "vsk_get_attr",
                                  "vsk_enum_entries",
                                  "vsk_path_exists",
                                  "vsk_ismodified",
                                  "vsk_isreadonly",
                                  "vsk_isbuffered",
                                  "vsk_get_defpackmethod",
                                  "vsk_get_defpacklevel",
                                  "vsk_doc_passwdok",
                                  "vsk_lock_passwdok",
                                  "vsk_isfolder_protected",
                                  "vsk_isfolder_opened",
                                  "vsk_set_buffered",
                                  "vsk_set_defpackmethod",
                                  "vsk_set_defpacklevel",
                                  "vsk_set_passwd",
                                  "vsk_set_folderpasswd",
                                  "vsk_set_integritycheck",
                                  "vsk_lock",
                                  "vsk_unlock",
                                  "vsk_islocked",
                                  "vsk_get_blockcount",
                                  "vsk_get_totalsize",
                                  "vsk_get_fragmentsize",
                                  "vsk_get_streamsize",
                                  "vsk_entry_gettime",
                                  "vsk_entry_settime",
                                  "vsk_entry_getname",
                                  "vsk_entry_gethint",
                                  "vsk_entry_getattr",
                                  "vsk_entry_getappattr",
                                  "vsk_entry_getowner",
                                  "vsk_entry_getindex",
                                  "vsk_entry_setname",
                                  "vsk_entry_sethint",
                                  "vsk_entry_setattr",
                                  "vsk_entry_setappattr",
                                  "vsk_entry_moveto",
                                  "vsk_entry_unremove",
                                  "vsk_entry_insextra",
                                  "vsk_entry_setextra",
                                  "vsk_entry_addextra",
                                  "vsk_entry_delextra_val",
                                  "vsk_entry_delextra_pos",
                                  "vsk_entry_getextra",
                                  "vsk_entry_getextra_count",
                                  "vsk_folder_getfile",
                                  "vsk_folder_entryexist",
                                  "vsk_folder_setpasswd",
                                  "vsk_folder_sortbyhint",
                                  "vsk_folder_sortbycreatetime",
                                  "vsk_folder_sortbymodifytime",
                                  "vsk_folder_subfoldercount",
                                  "vsk_folder_filescount",
                                  "vsk_folder_passwdok",
                                  "vsk_file_exportto",
                                  "vsk_file_getsize",
                                  "vsk_file_getpackmethod",
                                  "vsk_file_getpacklevel",
                                  "vsk_file_readchunks",
                                  "vsk_folder_enumfiles",
                                  "vsk_file_readchunks_unlocked",
                                  "vsk_file_fetchpacked",
                                  "vsk_packed_read",
                                  "vsk_packed_free"};
  // This has to be an ASSERT: the loop runs to EntryCount, and with a shorter list it would read
  // past the end of expected.
  ASSERT_EQ(std::size(expected), size_t(TVSK_DllWrapper::EntryCount));
  for (int i = 0; i < TVSK_DllWrapper::EntryCount; ++i)
    EXPECT_STREQ(TVSK_DllWrapper::EntryName(i), expected[i]) << "slot " << i;
}

// googletest builds a new fixture for each test, so each one loads the engine through its own
// wrapper. If the constructor throws, the test fails before its body runs.
class PartialEngine : public ::testing::Test {
 protected:
  TVSK_DllWrapper Dll{OLV_PARTIAL_ENGINE_PATH};
};

TEST_F(PartialEngine, MissingNamesLeaveNullSlots) {
  EXPECT_NE(Dll.Slot(TVSK_DllWrapper::e__get_version), nullptr);
  EXPECT_NE(Dll.Slot(TVSK_DllWrapper::e__error_getmsg), nullptr);
  // The partial engine exports vsk_open_ex but not vsk_open, so a null here also shows that a name
  // is matched whole and not by its beginning.
  EXPECT_EQ(Dll.Slot(TVSK_DllWrapper::e_vsk_open), nullptr);
  EXPECT_EQ(Dll.Slot(TVSK_DllWrapper::e_vsk_file_getpacklevel), nullptr);
  EXPECT_EQ(Dll._get_version(), 0x20006u);
}

// Calls through unbound slots answer as the engine answers a failure.
TEST_F(PartialEngine, UnboundCallsFailLikeTheEngine) {
  // The failure value depends on what the entry returns: 0 for a handle, -1 for a size or an
  // export, 0 for a yes/no answer, an empty string for a text and null for a fetched file. The
  // texts are never null, so callers may pass them straight to strlen.
  EXPECT_EQ(Dll.vsk_get_file(7u, "\\Organizer\\data\\a.txt", 0), 0u);
  EXPECT_EQ(Dll.vsk_export_file(1u, "\\a", "/tmp/never-written"), -1);
  EXPECT_EQ(Dll.vsk_file_getsize(1u, VSK_SIZE_STORED), -1);
  EXPECT_EQ(Dll.vsk_folder_enumfiles(1u, nullptr, nullptr), -1);
  EXPECT_EQ(Dll.vsk_isfolder_protected(1u, "\\Organizer\\data\\"), 0);
  EXPECT_EQ(Dll.vsk_save(1u), 0);
  EXPECT_EQ(Dll.vsk_entry_getattr(1u), 0);
  EXPECT_STREQ(Dll.vsk_entry_getname(1u), "");
  EXPECT_STREQ(Dll._get_copyright(), "");
  EXPECT_EQ(Dll.vsk_file_fetchpacked(1u, 100, nullptr), nullptr);
  EXPECT_EQ(Dll.vsk_packed_read(nullptr, nullptr, nullptr), -1);
  Dll.vsk_close(1u);  // must simply do nothing
}

// For this path the engine reports A, B with VSK_ATTR_REMOVED, and f.txt, whatever mask it is
// given. Leaving out B when removed folders are not wanted is therefore the wrapper's work, and so
// is the count, since the engine itself returns just 1.
TEST_F(PartialEngine, EnumFoldersCollectsFoldersOnlyAndHonoursShowRemoved) {
  TFindEntries all;
  EXPECT_EQ(Dll.EnumFolders(7u, "\\Organizer\\data\\", &all, true, 0), 2);
  ASSERT_EQ(all.FolderNames.size(), 2u);
  EXPECT_EQ(all.FolderNames[1].Text, "B");
  EXPECT_EQ(all.FolderNames[1].Value, VSK_ATTR_REMOVED);
  EXPECT_EQ(all.FolderHints[1].Text, "removed");
  EXPECT_TRUE(all.FileNames.empty());
  EXPECT_EQ(all.Mask, -1);
  EXPECT_EQ(all.Kinds, 2);

  TFindEntries kept;
  EXPECT_EQ(Dll.EnumFolders(7u, "\\Organizer\\data\\", &kept, false, 0), 1);
  ASSERT_EQ(kept.FolderNames.size(), 1u);
  EXPECT_EQ(kept.FolderNames[0].Text, "A");
  // -5 is -1 with the bit of value 4 cleared; with removed folders shown, the mask above stays -1,
  // all bits set.
  EXPECT_EQ(kept.Mask, -5);
}

// The engine hands over X and then returns 0, which EnumFolders reports as -1. X stays in the
// list, so a caller must look at the result and not at the list's size to notice the failure.
TEST_F(PartialEngine, EnumFoldersKeepsWhatCameBeforeAFailure) {
  TFindEntries entries;
  EXPECT_EQ(Dll.EnumFolders(7u, "\\Organizer\\data\\A\\A1\\", &entries, true, 0), -1);
  ASSERT_EQ(entries.FolderNames.size(), 1u);
  EXPECT_EQ(entries.FolderNames[0].Text, "X");
}

TEST_F(PartialEngine, ShowEngineErrorShowsOnlyANonEmptyText) {
  // partial_set_error has no slot, so it is looked up by name. The cast must repeat its exact
  // signature, as the compiler cannot check it.
  auto setError = reinterpret_cast<void (*)(const char *)>(Dll.Resolve("partial_set_error"));
  ASSERT_NE(setError, nullptr);
  MyTools::TMsgBoxRecorder boxes;

  // The text is held in a global of the engine library, not in the fixture, so it is set
  // explicitly before the first check.
  setError("");
  EXPECT_FALSE(ShowEngineError(&Dll));
  EXPECT_FALSE(ShowEngineError(nullptr));
  // One count covers both calls above: neither an empty text nor a null wrapper may open a box.
  EXPECT_EQ(boxes.Count(), 0);

  setError("Bad document 'x.olv'");
  EXPECT_TRUE(ShowEngineError(&Dll));
  // Stops the test here if no box was recorded, because the next lines read element 0.
  ASSERT_EQ(boxes.Count(), 1);
  EXPECT_EQ(boxes.Boxes()[0].text, "Bad document 'x.olv'");
  EXPECT_EQ(boxes.Boxes()[0].icon, QMessageBox::Critical);
}

}  // namespace
