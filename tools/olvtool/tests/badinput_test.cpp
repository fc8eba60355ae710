// Bad input to build: a clear message naming the place, a failing exit status and no output
// file, not even a temporary one.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>

#include "support/ToolRun.h"

namespace {

struct TBadInput {
  const char *Name;
  // Files to make: path relative to the work folder, then content; a path ending in "/" is a
  // folder.
  std::vector<std::pair<const char *, const char *>> Files;
  bool FromManifest;      // build --manifest in/m.json, else build in/src
  const char *Expected;   // part of the message
  bool Unreadable = false;  // in/src/locked is made unreadable to the tool
  bool Strict = false;      // build --strict
};

const TBadInput KCases[] = {
    {"SyntaxError",
     {{"in/m.json", "{\n  \"items\": [\n    {\"title\": \"A\",}\n  ]\n}\n"}},
     true, "m.json: line 3, column 20"},
    {"MissingSourceFile",
     {{"in/m.json", R"({"items": [{"title": "A", "files": [{"source": "missing.txt"}]}]})"}},
     true, "items[0].files[0].source: no such file"},
    {"ItemNameWithBackslash",
     {{"in/m.json", R"({"items": [{"name": "a\\b", "title": "A"}]})"}},
     true, "items[0] ('A'): the name 'a\\b' contains '\\' or '/'"},
    {"FileNameWithSlash",
     {{"in/m.json", R"({"items": [{"title": "A", "files": [{"name": "x/y", "text": "t"}]}]})"}},
     true, "items[0].files[0] ('x/y'): the name 'x/y' contains '\\' or '/'"},
    {"FileNameDotDot",
     {{"in/m.json", R"({"items": [{"title": "A", "files": [{"name": "..", "text": "t"}]}]})"}},
     true, "the name '..' is not a plain name"},
    {"NameWithDotDot",
     {{"in/m.json", R"({"items": [{"title": "A", "items": [{"name": "up..x"}]}]})"}},
     true, "items[0].items[0] (''): the name 'up..x' contains '..'"},
    {"SiblingsDifferOnlyInCase",
     {{"in/m.json", R"({"items": [{"title": "Notes"}, {"title": "notes"}]})"}},
     true, "the name 'notes' differs only in case from 'Notes'"},
    {"FileAndItemDifferOnlyInCase",
     {{"in/m.json",
       R"({"items": [{"title": "A", "files": [{"name": "Sub", "text": "t"}], "items": [{"title": "sub"}]}]})"}},
     true, "the name 'sub' differs only in case from 'Sub' in the item 'A'"},
    {"UnknownKey",
     {{"in/m.json", R"({"items": [{"title": "A", "files": [{"name": "n", "text": "t", "hnit": "x"}]}]})"}},
     true, "items[0].files[0]: unknown key \"hnit\""},
    {"BadTime",
     {{"in/m.json", R"({"items": [{"title": "A", "modified": "2023-02-30 10:00:00"}]})"}},
     true, "items[0].modified: must be a local time"},
    {"LinkToMissingItem",
     {{"in/m.json", R"({"items": [{"title": "A"}], "links": [["A", "B"]]})"}},
     true, "links[0]: no item 'B'"},
    {"PasswordInManifest",
     {{"in/m.json", R"({"password": "secret", "items": [{"title": "A"}]})"}},
     true, "password: must be \"ask\" or {\"file\": PATH}"},
    {"TwoNotesInAFolder",
     {{"in/src/A/note.rtf", "{\\rtf1 a}"}, {"in/src/A/note.txt", "a"}},
     false, "A: the folder holds both note.rtf and note.txt"},
    {"FolderSiblingsDifferOnlyInCaseWhenStrict",
     {{"in/src/Notes/", ""}, {"in/src/notes/", ""}},
     false, "differs only in case", false, true},
    {"TopFilesDifferOnlyInCaseWhenStrict",
     {{"in/src/index.html", "a"}, {"in/src/Index.html", "b"}},
     false, "the name 'index.html' differs only in case from 'Index.html'", false, true},
    {"FileNameWithColon",
     {{"in/src/A/a:b.txt", "x"}},
     false, "A/a:b.txt: the name 'a:b.txt' contains ':'"},
    {"FolderNameWithBackslash",
     {{"in/src/back\\slash/", ""}},
     false, "src/back\\slash: the name 'back\\slash' contains '\\' or '/'"},
    {"UnreadableFolder",
     {{"in/src/locked/inside.txt", "x"}},
     false, "src/locked: cannot read the folder", true},
    {"MissingSourceFolder", {}, false, "src: no such folder"},
};

void PrintTo(const TBadInput &c, std::ostream *os) { *os << c.Name; }

class BadInput : public ::testing::TestWithParam<TBadInput> {};

TEST_P(BadInput, FailsClearlyAndLeavesNoOutput) {
  const TBadInput &c = GetParam();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const auto &[path, content] : c.Files) {
    const QString full = dir.filePath(QString::fromUtf8(path));
    if (full.endsWith('/')) QDir().mkpath(full);
    else WriteAll(full, content);
  }
  int asUser = -1;
  const QString out = dir.filePath("out/doc.olv");
  QDir().mkpath(dir.filePath("out"));
  if (c.Unreadable) {
    const QString locked = dir.filePath("in/src/locked");
    ASSERT_EQ(chmod(QFile::encodeName(locked).constData(), 0), 0);
    if (geteuid() == 0) {
      // Root reads every folder: the tool runs as an ordinary user instead.
      const passwd *nobody = getpwnam("nobody");
      ASSERT_NE(nobody, nullptr);
      asUser = int(nobody->pw_uid);
      chmod(QFile::encodeName(dir.path()).constData(), 0755);
      chmod(QFile::encodeName(dir.filePath("out")).constData(), 0777);
    }
  }
  QStringList args =
      c.FromManifest ? QStringList{"build", "--manifest", dir.filePath("in/m.json"), out}
                     : QStringList{"build", dir.filePath("in/src"), out};
  if (c.Strict) args.insert(1, "--strict");
  const TToolRun run = RunTool(args, asUser);
  if (c.Unreadable) chmod(QFile::encodeName(dir.filePath("in/src/locked")).constData(), 0755);

  EXPECT_EQ(run.ExitCode, 1) << run.Err.toStdString();
  EXPECT_TRUE(run.Err.startsWith("olvtool: ")) << run.Err.toStdString();
  EXPECT_TRUE(run.Err.contains(QString::fromUtf8(c.Expected)))
      << "message: " << run.Err.toStdString() << "\nexpected: " << c.Expected;
  EXPECT_EQ(QDir(dir.filePath("out")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList());
}

INSTANTIATE_TEST_SUITE_P(Build, BadInput, ::testing::ValuesIn(KCases),
                         [](const auto &info) { return std::string(info.param.Name); });

// The whole document is written before the output is put in place: when that last step fails,
// the finished temporary document is removed too.
TEST(BadOutput, AFolderInThePlaceOfTheOutputIsLeftAlone) {
  QTemporaryDir dir;
  WriteAll(dir.filePath("src/A/a.txt"), "a");
  QDir().mkpath(dir.filePath("out/doc.olv/inside"));
  const TToolRun run = RunTool({"build", dir.filePath("src"), dir.filePath("out/doc.olv")});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_TRUE(run.Err.contains("doc.olv: cannot write the file")) << run.Err.toStdString();
  EXPECT_EQ(QDir(dir.filePath("out")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList({"doc.olv"}));
}

TEST(BadOutput, AMissingOutputFolderIsReported) {
  QTemporaryDir dir;
  WriteAll(dir.filePath("src/A/a.txt"), "a");
  const TToolRun run = RunTool({"build", dir.filePath("src"), dir.filePath("nowhere/doc.olv")});
  EXPECT_EQ(run.ExitCode, 1);
  // Named as the user gave it, not by the temporary name the document is built under.
  EXPECT_TRUE(run.Err.contains(dir.filePath("nowhere/doc.olv") + ": cannot create the document")) << run.Err.toStdString();
  EXPECT_FALSE(run.Err.contains(".olvtool-")) << run.Err.toStdString();
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("nowhere")));
}

}  // namespace
