// What command-line users expect: help for the tool and each command, the version, usage
// errors with status 2, and a folder tree built as documented.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "support/ToolRun.h"

namespace {

struct THelpCase {
  QStringList Args;
  int ExitCode;
  const char *StdoutStart;  // null: nothing on standard output
  const char *StderrPart;   // null: nothing on standard error
};

void PrintTo(const THelpCase &c, std::ostream *os) { *os << c.Args.join(' ').toStdString(); }

class CommandLine : public ::testing::TestWithParam<THelpCase> {};

TEST_P(CommandLine, AnswersAsDocumented) {
  const THelpCase &c = GetParam();
  const TToolRun run = RunTool(c.Args);
  EXPECT_EQ(run.ExitCode, c.ExitCode) << run.Err.toStdString();
  if (c.StdoutStart) EXPECT_TRUE(run.Out.startsWith(c.StdoutStart)) << run.Out.toStdString();
  else EXPECT_TRUE(run.Out.isEmpty()) << run.Out.toStdString();
  if (c.StderrPart) EXPECT_TRUE(run.Err.contains(c.StderrPart)) << run.Err.toStdString();
  else EXPECT_TRUE(run.Err.isEmpty()) << run.Err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Tool, CommandLine,
    ::testing::Values(
        THelpCase{{"--help"}, 0, "usage: olvtool COMMAND", nullptr},
        THelpCase{{"help", "export"}, 0, "usage: olvtool export DOC ITEMPATH DIR", nullptr},
        THelpCase{{"build", "--help"}, 0, "usage: olvtool build SRC_DIR OUT.olv", nullptr},
        THelpCase{{"ls", "--help"}, 0, "usage: olvtool ls DOC [ITEMPATH]", nullptr},
        THelpCase{{"tree", "--help"}, 0, "usage: olvtool tree DOC", nullptr},
        THelpCase{{"cat", "--help"}, 0, "usage: olvtool cat DOC FILEPATH", nullptr},
        THelpCase{{"info", "--help"}, 0, "usage: olvtool info DOC", nullptr},
        THelpCase{{"text", "--help"}, 0, "usage: olvtool text FILE", nullptr},
        THelpCase{{"--version"}, 0, "olvtool ", nullptr},
        THelpCase{{}, 2, nullptr, "usage: olvtool COMMAND"},
        THelpCase{{"frobnicate"}, 2, nullptr, "unknown command 'frobnicate'"},
        THelpCase{{"ls"}, 2, nullptr, "ls: too few arguments"},
        THelpCase{{"tree", "a.olv", "b"}, 2, nullptr, "tree: too many arguments"},
        THelpCase{{"ls", "--removed", "a.olv"}, 2, nullptr, "ls: unknown option --removed"},
        THelpCase{{"tree", "/nonexistent/a.olv"}, 1, nullptr,
                  "/nonexistent/a.olv: cannot open the document"}));

TEST(FolderTree, FoldersBecomeItemsAndNotesAndRootFilesGoWhereTheViewerLooks) {
  QTemporaryDir dir;
  WriteAll(dir.filePath("src/Welcome/note.txt"), "Hello");
  WriteAll(dir.filePath("src/Welcome/picture.png"), "png");
  WriteAll(dir.filePath("src/Welcome/Deeper/NOTE.RTF"), "{\\rtf1 deep}");
  WriteAll(dir.filePath("src/Zebra/z.txt"), "z");
  WriteAll(dir.filePath("src/__folder_linktable.txt"),
           "\\Organizer\\data\\Welcome\\<::>\\Organizer\\data\\Zebra\\\r\n");
  WriteAll(dir.filePath("src/1A.bmp"), "BM");
  const QString doc = dir.filePath("doc.olv");
  TToolRun run = RunTool({"build", "--pack", "deflate:6", dir.filePath("src"), doc});
  ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();

  run = RunTool({"tree", doc});
  EXPECT_EQ(Lines(run.Out), QStringList({"Welcome", "  Deeper", "Zebra"}));
  run = RunTool({"ls", doc, "Welcome"});
  QStringList names;
  for (const QString &line : Lines(run.Out)) names << line.section('\t', 9, 9);
  EXPECT_EQ(names, QStringList({"Deeper", "_~_~_notes.rtf", "picture.png"}));
  EXPECT_TRUE(run.Out.contains("\tdeflate:6\t"));
  EXPECT_EQ(RunTool({"cat", doc, "Welcome/Deeper/_~_~_notes.rtf"}).Out, "{\\rtf1 deep}");
  EXPECT_EQ(RunTool({"cat", doc, "__folder_linktable.txt"}).Out,
            ReadAll(dir.filePath("src/__folder_linktable.txt")));
  EXPECT_EQ(RunTool({"cat", doc, "1A.bmp"}).Out, "BM");
}

TEST(TextCommand, PrintsTheDisplayedTextOfAnRtfFile) {
  QTemporaryDir dir;
  WriteAll(dir.filePath("n.rtf"), "{\\rtf1\\ansi {\\b Bold} text\\par second\\par}");
  const TToolRun run = RunTool({"text", dir.filePath("n.rtf")});
  EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
  EXPECT_EQ(run.Out, "Bold text\nsecond");
}

}  // namespace
