// Document and item passwords: the prompts the engine makes, and what protection keeps from
// anyone who only has the file.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/EngineLib.h"

namespace {

EngineLib &E() { return EngineLib::get(); }

// The password callback: answers from a script (null = cancel) and records every request.
struct Prompt {
  std::string text, title;
  int32_t kind;
};
// These globals are shared by every test in the program, so SetUp empties them. The callback hands
// these raw pointers straight to the engine, so a script must hold strings that outlive the call,
// as literals do.
std::vector<const char *> answers;
std::vector<Prompt> prompts;
// Runs inside the callback, after the request is recorded and before an answer is picked.
void (*onPrompt)() = nullptr;

// An exhausted script acts like a scripted null, so an unexpected extra prompt ends as a cancel.
// An empty string is different: it is passed on as a real answer.
const char *VSKCALL answerFromScript(const char *text, const char *title, int32_t kind) {
  prompts.push_back({text ? text : "", title ? title : "", kind});
  if (onPrompt) onPrompt();
  if (answers.empty()) return nullptr;
  const char *answer = answers.front();
  answers.erase(answers.begin());
  return answer;
}

// 47 characters long. TamperTest finds the note's row by that length, so no other chunk that
// write() produces may have the same size.
const std::string kNoteText = "Meet at the old mill at dawn; bring the ledger.";
const std::string kHint = "Treasury minutes";

class PasswordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Least key derivation cost, so that the many opens here stay quick; one test below uses the
    // cost that real documents get.
    setenv("VSK_WEAK_KDF_FOR_TESTS", "1", 1);
    path = dir.file("secret.olv");
    answers.clear();
    prompts.clear();
  }
  // Runs after a failed assertion too, so neither the cheap key derivation nor a prompt hook leaks
  // into the next test.
  void TearDown() override {
    unsetenv("VSK_WEAK_KDF_FOR_TESTS");
    onPrompt = nullptr;
  }

  // A document with an item "Secret" holding a note and a child item with a file.
  void write(const char *documentPassword, const char *itemPassword, int method = VSK_PACK_ZSTD, int level = 3) {
    // No prompt callback is given here, so nothing below may need a password that has not been set
    // in this session. An ASSERT in this helper leaves only the helper; the calling test goes on
    // and fails at its own open.
    vsk_handle doc = E().vsk_open_ex(path.c_str(), VSK_MODE_CREATE, nullptr, 0);
    ASSERT_NE(doc, 0u) << E().lastError();
    if (documentPassword) {
      ASSERT_TRUE(E().vsk_set_passwd(doc, documentPassword)) << E().lastError();
    }
    // The final 1 creates what is missing along the path, Secret included, which is why the next
    // lookup can pass 0.
    vsk_handle item = E().vsk_get_folder(doc, "\\Organizer\\data\\Secret\\Child\\", 1);
    ASSERT_NE(item, 0u);
    E().vsk_entry_sethint(E().vsk_get_folder(doc, "\\Organizer\\data\\Secret\\", 0), kHint.c_str());
    E().vsk_entry_sethint(item, "Child title");
    importText(doc, "\\Organizer\\data\\Secret\\_~_~_notes.rtf", kNoteText, method, level);
    // Seed 4 and this size are repeated wherever the ledger is checked, since the expected bytes
    // are generated again and not stored. Changing either one here means changing it in those
    // places too.
    importText(doc, "\\Organizer\\data\\Secret\\Child\\ledger.txt", textLikeBytes(2500000, 4), method, level);
    // Never gets an item password, so it serves as the control: it must stay readable while Secret
    // is locked or damaged.
    importText(doc, "\\Organizer\\data\\Open\\readme.txt", "open text", VSK_PACK_STORED, 0);
    // Set last, when the content is already there, so that existing hints and files have to be
    // sealed and the imports above run on an open item.
    if (itemPassword) {
      ASSERT_TRUE(E().vsk_set_folderpasswd(doc, "\\Organizer\\data\\Secret\\", itemPassword)) << E().lastError();
    }
    E().vsk_close(doc);
  }
  void importText(vsk_handle doc, const char *enginePath, const std::string &text, int method, int level) {
    std::string disk = dir.file("in.tmp");
    writeFileBytes(disk, text);
    ASSERT_NE(E().vsk_import_file(doc, disk.c_str(), enginePath, method, level), 0u) << E().lastError();
  }
  // Answers that the opening does not use stay in the queue for later prompts. With {"doc pw",
  // "item pw"} the first opens the document and the second waits until a protected item is
  // reached. The recorded prompts start again from zero here.
  vsk_handle open(std::vector<const char *> script, int mode = VSK_MODE_READONLY) {
    answers = std::move(script);
    prompts.clear();
    return E().vsk_open_ex(path.c_str(), mode, answerFromScript, 0);
  }
  // A failure comes back as text starting with "<failed", so a comparison with the expected
  // content fails and shows the engine's message. The earlier output is deleted first, or a failed
  // export could pass on stale bytes.
  std::string exportText(vsk_handle doc, const char *enginePath) {
    std::string target = out.file("out.txt");
    std::remove(target.c_str());
    if (E().vsk_export_file(doc, enginePath, target.c_str()) < 0) return "<failed: " + E().lastError() + ">";
    return readFileBytes(target);
  }

  TempDir dir, out;
  std::string path;
};

// The length of the script is also the expected number of prompts, so list exactly the answers
// that should be used. The message is checked only when the document should not open.
struct DocumentAnswers {
  const char *name;
  std::vector<const char *> script;
  bool opens;
  const char *message;
};

class DocumentPasswordTest : public PasswordTest, public ::testing::WithParamInterface<DocumentAnswers> {};

TEST_P(DocumentPasswordTest, AsksUpToThreeTimes) {
  write("right", nullptr);
  size_t given = GetParam().script.size();
  vsk_handle doc = open(GetParam().script);
  EXPECT_EQ(doc != 0, GetParam().opens) << E().lastError();
  EXPECT_EQ(prompts.size(), given);
  for (const auto &p : prompts) {
    // Kind 1 marks a request for the document's password; item requests are expected to carry 2.
    EXPECT_EQ(p.kind, 1);
    EXPECT_NE(p.text.find("secret.olv"), std::string::npos) << p.text;
  }
  if (doc) {
    EXPECT_EQ(exportText(doc, "\\Organizer\\data\\Secret\\_~_~_notes.rtf"), kNoteText);
    EXPECT_EQ(E().vsk_doc_passwdok(doc), 1);
    E().vsk_close(doc);
  } else {
    EXPECT_NE(E().lastError().find(GetParam().message), std::string::npos) << E().lastError();
    EXPECT_NE(E().lastError().find("secret.olv"), std::string::npos) << E().lastError();
  }
}

// For "wrong_then_cancel" two prompts are expected: "a" is refused, then null cancels, and the
// error must name the cancel and not the wrong password. In "three_wrong" the empty string counts
// as a third wrong answer. The names become test names, so they must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Answers, DocumentPasswordTest,
                         ::testing::Values(DocumentAnswers{"right", {"right"}, true, ""},
                                           DocumentAnswers{"wrong_then_right", {"Right", "right"}, true, ""},
                                           DocumentAnswers{"three_wrong", {"a", "b", ""}, false, "wrong password"},
                                           DocumentAnswers{"cancel", {nullptr}, false, "no password was given"},
                                           DocumentAnswers{"wrong_then_cancel", {"a", nullptr}, false, "no password was given"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(PasswordTest, CheckingAFileAsksForNoPassword) {
  write("right", nullptr);
  EXPECT_EQ(E()._vsk_checkfile(path.c_str()), 1) << E().lastError();
  EXPECT_EQ(E()._vsk_checkfile(dir.file("missing.olv").c_str()), 0);
}

TEST_F(PasswordTest, AnEmptyPasswordIsAPassword) {
  // write() tests the pointer and not the length, so "" does set a password.
  write("", nullptr);
  EXPECT_EQ(open({"x", "y", "z"}), 0u);
  vsk_handle doc = open({""});
  ASSERT_NE(doc, 0u) << E().lastError();
  E().vsk_close(doc);
}

TEST_F(PasswordTest, RealKeyDerivationCost) {
  // Must come before write(), so that the password is set at the full cost as well as checked at
  // it.
  unsetenv("VSK_WEAK_KDF_FOR_TESTS");
  write("right", nullptr);
  EXPECT_EQ(open({"wrong", nullptr}), 0u);
  vsk_handle doc = open({"right"});
  ASSERT_NE(doc, 0u) << E().lastError();
  E().vsk_close(doc);
}

// One open document is taken through all stages in order: outline only, cancelled, refused,
// unlocked. Each stage relies on what the one before left behind.
TEST_F(PasswordTest, ProtectedItemOutlineLoadsWithoutPrompting) {
  write(nullptr, "item pw");
  vsk_handle doc = open({});
  ASSERT_NE(doc, 0u) << E().lastError();
  // Outline loading: titles and folders below the item stay visible without a password.
  EXPECT_EQ(E().vsk_isfolder_protected(doc, "\\Organizer\\data\\Secret\\"), 1);
  EXPECT_EQ(E().vsk_isfolder_opened(doc, "\\Organizer\\data\\Secret\\"), 0);
  // Protected tells whether the item carries a password itself, opened whether its content can be
  // reached. Child has no password of its own but lies below Secret, so both are 0.
  EXPECT_EQ(E().vsk_isfolder_protected(doc, "\\Organizer\\data\\Secret\\Child\\"), 0);
  EXPECT_EQ(E().vsk_isfolder_opened(doc, "\\Organizer\\data\\Secret\\Child\\"), 0);
  EXPECT_EQ(E().vsk_isfolder_opened(doc, "\\Organizer\\data\\Open\\"), 1);
  EXPECT_STREQ(E().vsk_get_hint(doc, "\\Organizer\\data\\Secret"), kHint.c_str());
  EXPECT_EQ(E().vsk_get_foldercount(doc, "\\Organizer\\data\\Secret"), 1);
  EXPECT_TRUE(prompts.empty());

  // Reaching it asks with the item's title; a cancel or three wrong answers give 0 and a text.
  answers = {nullptr};
  EXPECT_EQ(E().vsk_get_folder(doc, "\\Organizer\\data\\Secret\\", 0), 0u);
  EXPECT_NE(E().lastError().find("no password was given for the item \"" + kHint + "\""), std::string::npos)
      << E().lastError();
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0].title, kHint);
  EXPECT_NE(prompts[0].kind, 1);
  // All three answers are used up by this lookup, so the export after it meets an empty script and
  // is cancelled.
  answers = {"no", "nope", "never"};
  EXPECT_EQ(E().vsk_get_file(doc, "\\Organizer\\data\\Secret\\Child\\ledger.txt", 0), 0u);
  EXPECT_NE(E().lastError().find("wrong password"), std::string::npos) << E().lastError();
  EXPECT_NE(exportText(doc, "\\Organizer\\data\\Secret\\_~_~_notes.rtf").find("<failed"), std::string::npos);

  answers = {"item pw"};
  // Starts the count again, so the check at the end proves that one right answer served all the
  // reads in between.
  prompts.clear();
  EXPECT_NE(E().vsk_get_folder(doc, "\\Organizer\\data\\Secret\\", 0), 0u) << E().lastError();
  EXPECT_EQ(E().vsk_isfolder_opened(doc, "\\Organizer\\data\\Secret\\Child\\"), 1);
  // Once given, it stays given until the document closes.
  EXPECT_EQ(exportText(doc, "\\Organizer\\data\\Secret\\_~_~_notes.rtf"), kNoteText);
  // Compared inside EXPECT_TRUE because EXPECT_EQ would print both 2.5 MB strings on a mismatch.
  EXPECT_TRUE(exportText(doc, "\\Organizer\\data\\Secret\\Child\\ledger.txt") == textLikeBytes(2500000, 4));
  // Sealed content read chunk by chunk, outside the engine's lock too.
  std::string unlocked;
  EXPECT_EQ(E().vsk_file_readchunks_unlocked(
                E().vsk_get_file(doc, "\\Organizer\\data\\Secret\\Child\\ledger.txt", 0),
                appendChunk,
                &unlocked),
            2500000);
  EXPECT_TRUE(unlocked == textLikeBytes(2500000, 4));
  // And fetched whole, to be unpacked apart from the document: the key travels with it.
  vsk_packed_file *packed = E().vsk_file_fetchpacked(
      E().vsk_get_file(doc, "\\Organizer\\data\\Secret\\Child\\ledger.txt", 0), INT32_MAX, nullptr);
  ASSERT_NE(packed, nullptr) << E().lastError();
  std::string apart;
  EXPECT_EQ(E().vsk_packed_read(
                packed,
                appendChunk,
                &apart),
            2500000);
  E().vsk_packed_free(packed);
  EXPECT_TRUE(apart == textLikeBytes(2500000, 4));
  EXPECT_EQ(prompts.size(), 1u);
  E().vsk_close(doc);
}

TEST_F(PasswordTest, ProtectedItemInsideAProtectedDocument) {
  write("doc pw", "item pw");
  vsk_handle doc = open({"doc pw", "item pw"});
  ASSERT_NE(doc, 0u) << E().lastError();
  // Opening asks for the document's password only; the item's prompt comes with the export below.
  EXPECT_EQ(prompts.size(), 1u);
  EXPECT_STREQ(E().vsk_get_hint(doc, "\\Organizer\\data\\Secret"), kHint.c_str());
  EXPECT_EQ(exportText(doc, "\\Organizer\\data\\Secret\\_~_~_notes.rtf"), kNoteText);
  ASSERT_EQ(prompts.size(), 2u);
  EXPECT_EQ(prompts[1].kind, 2);
  // Names are found without regard to case, as in any document.
  EXPECT_NE(E().vsk_get_file(doc, "\\ORGANIZER\\Data\\secret\\child\\LEDGER.TXT", 0), 0u) << E().lastError();
  E().vsk_close(doc);
}

TEST_F(PasswordTest, ItemBelowAnotherProtectedItemNeedsBothPasswords) {
  write(nullptr, "outer");
  vsk_handle doc = open({"outer"}, VSK_MODE_READWRITE);
  ASSERT_NE(doc, 0u) << E().lastError();
  // Child lies below Secret, so reaching it uses up the "outer" answer given to open().
  ASSERT_TRUE(E().vsk_set_folderpasswd(doc, "\\Organizer\\data\\Secret\\Child\\", "inner")) << E().lastError();
  E().vsk_close(doc);

  doc = open({});
  // The first "outer" unlocks Secret, the other three are wrong for Child and end its attempts: 1
  // + 3 = 4. The checks below expect just that state, Secret open and Child still closed.
  answers = {"outer", "outer", "outer", "outer"};
  EXPECT_EQ(E().vsk_get_file(doc, "\\Organizer\\data\\Secret\\Child\\ledger.txt", 0), 0u);
  EXPECT_EQ(E().vsk_isfolder_opened(doc, "\\Organizer\\data\\Secret\\"), 1);
  EXPECT_EQ(E().vsk_isfolder_opened(doc, "\\Organizer\\data\\Secret\\Child\\"), 0);
  // Only the inner password is needed now, because Secret stays unlocked while the document is
  // open.
  answers = {"inner"};
  EXPECT_TRUE(exportText(doc, "\\Organizer\\data\\Secret\\Child\\ledger.txt") == textLikeBytes(2500000, 4));
  E().vsk_close(doc);
}

class PackUnderPasswordTest : public PasswordTest, public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(PackUnderPasswordTest, ContentReadsBack) {
  write("doc", "item", GetParam().first, GetParam().second);
  vsk_handle doc = open({"doc", "item"});
  ASSERT_NE(doc, 0u) << E().lastError();
  EXPECT_EQ(exportText(doc, "\\Organizer\\data\\Secret\\_~_~_notes.rtf"), kNoteText);
  EXPECT_TRUE(exportText(doc, "\\Organizer\\data\\Secret\\Child\\ledger.txt") == textLikeBytes(2500000, 4));
  vsk_handle file = E().vsk_get_file(doc, "\\Organizer\\data\\Secret\\Child\\ledger.txt", 0);
  EXPECT_EQ(E().vsk_file_getpackmethod(file), GetParam().first);
  // The same 2500000 is expected for each method, so this is the length of the content and not
  // what packing made of it.
  EXPECT_EQ(E().vsk_file_getsize(file, VSK_SIZE_STORED), 2500000);
  E().vsk_close(doc);
}

INSTANTIATE_TEST_SUITE_P(Methods, PackUnderPasswordTest,
                         ::testing::Values(std::make_pair(VSK_PACK_STORED, 0), std::make_pair(VSK_PACK_DEFLATE, 6),
                                           std::make_pair(VSK_PACK_ZSTD, 3)));

// What must not appear in the bytes of a protected document.
std::vector<std::string> secrets() {
  // The ledger sample has to stay last, because the scan drops it with pop_back() for packed
  // content.
  return {kNoteText.substr(0, 20), kHint, "Child title", "ledger.txt", "_~_~_notes", textLikeBytes(2500000, 4).substr(100000, 24)};
}

class ScanTest : public PasswordTest, public ::testing::WithParamInterface<int> {};

TEST_P(ScanTest, ProtectedBytesShowNoPlainText) {
  int method = GetParam();
  // Unprotected, the same texts are there to be found, so the scan does find what is present.
  write(nullptr, nullptr, method, method == VSK_PACK_STORED ? 0 : 3);
  std::string plain = readFileBytes(path);
  auto visible = secrets();
  if (method != VSK_PACK_STORED) visible.pop_back();  // packed away even without a password
  for (const auto &secret : visible) EXPECT_NE(plain.find(secret), std::string::npos) << secret;
  std::remove(path.c_str());

  write("doc", "item", method, method == VSK_PACK_STORED ? 0 : 3);
  std::string bytes = readFileBytes(path);
  // The full list is used here, ledger sample included, whatever the method.
  for (const auto &secret : secrets()) EXPECT_EQ(bytes.find(secret), std::string::npos) << secret;
}

INSTANTIATE_TEST_SUITE_P(Methods, ScanTest, ::testing::Values(VSK_PACK_STORED, VSK_PACK_ZSTD));

class TamperTest : public PasswordTest, public ::testing::WithParamInterface<int> {};

TEST_P(TamperTest, AChangedByteFailsTheRead) {
  // Only the item gets a password, so that the sqlite3 tool can still read the tables. Stored
  // content keeps the chunk's size equal to the note's length.
  write(nullptr, "item", VSK_PACK_STORED, 0);
  // Find the note's sealed chunk in the file and change one byte of it.
  std::string row = shellOutput("sqlite3 '" + path +
                                "' \"SELECT hex(substr(data, 1, 16)) || ' ' || length(data) FROM chunks WHERE size=" +
                                std::to_string(kNoteText.size()) + "\"");
  // The row is 32 hex digits, a space at index 32 and the length from index 33. Empty output, from
  // a missing tool or no matching chunk, stops the test here.
  ASSERT_GT(row.size(), 33u) << row;
  std::string head;
  // Two digits make one byte: "4F" becomes 0x4F, or 79.
  for (size_t i = 0; i < 32; i += 2) head.push_back(static_cast<char>(std::stoi(row.substr(i, 2), nullptr, 16)));
  size_t length = std::stoul(row.substr(33));
  std::string bytes = readFileBytes(path);
  size_t at = bytes.find(head);
  ASSERT_NE(at, std::string::npos);
  // Offsets count from the start of the sealed chunk; -1 stands for its last byte, length - 1.
  size_t offset = GetParam() < 0 ? length - 1 : static_cast<size_t>(GetParam());
  bytes[at + offset] ^= 0x01;
  writeFileBytes(path, bytes);

  vsk_handle doc = open({"item"});
  ASSERT_NE(doc, 0u) << E().lastError();
  std::string target = out.file("note.rtf");
  // An existing target must survive a failed export unchanged.
  writeFileBytes(target, "before");
  EXPECT_LT(E().vsk_export_file(doc, "\\Organizer\\data\\Secret\\_~_~_notes.rtf", target.c_str()), 0);
  EXPECT_NE(E().lastError().find("damaged"), std::string::npos) << E().lastError();
  EXPECT_EQ(readFileBytes(target), "before");
  EXPECT_EQ(exportText(doc, "\\Organizer\\data\\Open\\readme.txt"), "open text");
  E().vsk_close(doc);
}

// Offsets in the nonce, in the ciphertext and the last byte of the tag.
INSTANTIATE_TEST_SUITE_P(Bytes, TamperTest, ::testing::Values(3, 30, -1));

TEST_F(PasswordTest, PasswordsChangeAndGo) {
  write("old", nullptr);
  vsk_handle doc = open({"old"}, VSK_MODE_READWRITE);
  ASSERT_NE(doc, 0u) << E().lastError();
  ASSERT_TRUE(E().vsk_set_passwd(doc, "new"));
  // Child has no password yet, so no prompt is expected and the script needs no answer for it.
  ASSERT_TRUE(E().vsk_set_folderpasswd(doc, "\\Organizer\\data\\Secret\\Child\\", "child"));
  E().vsk_close(doc);
  EXPECT_EQ(open({"old", nullptr}), 0u);
  doc = open({"new"}, VSK_MODE_READWRITE);
  ASSERT_NE(doc, 0u) << E().lastError();
  // Removing a password asks for it first, then unseals what it protected.
  answers = {"child"};
  ASSERT_TRUE(E().vsk_set_folderpasswd(doc, "\\Organizer\\data\\Secret\\Child\\", nullptr)) << E().lastError();
  ASSERT_TRUE(E().vsk_set_passwd(doc, nullptr)) << E().lastError();
  E().vsk_close(doc);
  doc = open({});
  ASSERT_NE(doc, 0u) << E().lastError();
  EXPECT_TRUE(prompts.empty());
  EXPECT_TRUE(exportText(doc, "\\Organizer\\data\\Secret\\Child\\ledger.txt") == textLikeBytes(2500000, 4));
  EXPECT_STREQ(E().vsk_get_hint(doc, "\\Organizer\\data\\Secret"), kHint.c_str());
  E().vsk_close(doc);
  // With both passwords gone, the title must be readable in the raw file again.
  EXPECT_NE(readFileBytes(path).find(kHint), std::string::npos);
}

// Global because onPrompt is a plain function pointer, and a lambda that captures cannot be turned
// into one.
vsk_handle promptedDocument = 0;

TEST_F(PasswordTest, TheDocumentCannotBeClosedFromInsideThePrompt) {
  write(nullptr, "item");
  promptedDocument = open({});
  ASSERT_NE(promptedDocument, 0u);
  // The close arrives while the export is waiting for its answer. The export must still deliver
  // the note and the handle must go on working, until the close at the end.
  onPrompt = [] { E().vsk_close(promptedDocument); };
  answers = {"item"};
  EXPECT_EQ(exportText(promptedDocument, "\\Organizer\\data\\Secret\\_~_~_notes.rtf"), kNoteText);
  onPrompt = nullptr;
  EXPECT_EQ(E().vsk_get_filecount(promptedDocument, "\\Organizer\\data\\Secret"), 1);
  E().vsk_close(promptedDocument);
}

}  // namespace
