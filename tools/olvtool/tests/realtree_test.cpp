// Trees as they come: names that differ only in case and files at the top of the source folder
// end up in the document where the viewer shows them; a file that is neither RTF nor text is
// refused by "text".
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "support/ToolRun.h"

namespace {

// The name column (the tenth) of each line of an "ls" listing.
QStringList ListedNames(const QByteArray &listing) {
  QStringList names;
  for (const QString &line : Lines(listing)) names << line.section('\t', 9, 9);
  return names;
}

TEST(RealTree, CaseTwinsAndTopLevelFilesAreKept) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  WriteAll(dir.filePath("site/index.html"), "lower");
  WriteAll(dir.filePath("site/Index.html"), "upper");
  WriteAll(dir.filePath("site/readme"), "top file");
  WriteAll(dir.filePath("site/1A.bmp"), "BM icon");
  WriteAll(dir.filePath("site/Docs/guide.txt"), "guide");
  WriteAll(dir.filePath("site/docs/other.txt"), "other");
  const QString doc = dir.filePath("site.olv");

  TToolRun run = RunTool({"build", dir.filePath("site"), doc});
  ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
  // One warning per renamed entry, naming both inputs.
  EXPECT_TRUE(run.Err.contains("warning: " + dir.filePath("site/index.html") +
                               ": the name differs only in case from " + dir.filePath("site/Index.html") +
                               "; stored as 'index (2).html'"))
      << run.Err.toStdString();
  EXPECT_TRUE(run.Err.contains("warning: " + dir.filePath("site/docs") + ": the name differs only in case from " +
                               dir.filePath("site/Docs") + "; stored as 'docs (2)'"))
      << run.Err.toStdString();

  run = RunTool({"tree", doc});
  ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
  // The top folder holds pages, so its folders are the first item's children.
  EXPECT_EQ(Lines(run.Out), QStringList({"site", "  Docs", "  docs  [docs (2)]"}));

  run = RunTool({"ls", doc, "site"});
  ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
  EXPECT_EQ(ListedNames(run.Out),
            QStringList({"Docs", "docs (2)", "Index.html", "index (2).html", "readme"}));
  run = RunTool({"cat", doc, "site/index (2).html"});
  EXPECT_EQ(run.Out, QByteArray("lower"));
  run = RunTool({"cat", doc, "site/docs (2)/other.txt"});
  EXPECT_EQ(run.Out, QByteArray("other"));
  // The icon stays in the document's root folder, where the viewer looks for icons.
  run = RunTool({"cat", doc, "\\Organizer\\data\\1A.bmp"});
  EXPECT_EQ(run.Out, QByteArray("BM icon"));
}

TEST(RealTree, TextRefusesAFileThatIsNeitherRtfNorText) {
  QTemporaryDir dir;
  WriteAll(dir.filePath("binary.bin"), QByteArray("\x7f" "ELF\x02\x01\x01\0\0\0\xff\xfe", 14));
  WriteAll(dir.filePath("plain.txt"), "just text\n");
  TToolRun run = RunTool({"text", dir.filePath("binary.bin")});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Err, "olvtool: " + dir.filePath("binary.bin") + ": neither RTF nor text\n");
  EXPECT_TRUE(run.Out.isEmpty());
  run = RunTool({"text", dir.filePath("plain.txt")});
  EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
  EXPECT_EQ(run.Out, QByteArray("just text\n"));
}

}  // namespace
