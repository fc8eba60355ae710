// Files stored under another name than the tree's are found again by their own name.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "TRenamedFiles.h"
#include "support/ToolRun.h"

namespace {

// Builds documents from folder trees and checks how names that differ only in case are recorded.
// The build stores a renaming table in the document's data folder; cat reads it back,
// TRenamedFiles::Parse turns it into a lookup, and StoredName maps a folder and a name to the
// stored name. The stored names it gives must then open the right twin through cat.
TEST(Renames, TheDocumentRecordsEachRenamingForTheViewer) {
  QTemporaryDir dir;
  WriteAll(dir.filePath("tree/FAQ.html"), "<p>upper</p>");
  WriteAll(dir.filePath("tree/faq.html"), "<p>lower</p>");
  WriteAll(dir.filePath("tree/index.html"), R"(<a href="FAQ.html">A</a> <a href="faq.html">a</a>)");
  WriteAll(dir.filePath("tree/Docs/x.txt"), "x");
  WriteAll(dir.filePath("tree/docs/y.txt"), "y");
  const QString doc = dir.filePath("doc.olv");
  TToolRun run = RunTool({"build", dir.filePath("tree"), doc});
  ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
  run = RunTool({"cat", doc, "\\Organizer\\data\\__renamed_files.txt"});
  ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
  const TRenamedFiles table = TRenamedFiles::Parse(run.Out);

  struct TCase {
    const char *Folder, *Name, *Stored;
  };
  // A pair without an entry comes back unchanged, so the caller needs no separate test for "not
  // renamed". The last row shows that an entry counts only in its own folder: faq.html is renamed
  // in tree but not in tree\docs.
  const TCase cases[] = {
      {"\\Organizer\\data\\tree\\", "faq.html", "faq (2).html"},
      {"\\organizer\\DATA\\Tree", "faq.html", "faq (2).html"},  // folders compare without case
      {"\\Organizer\\data\\tree\\", "FAQ.html", "FAQ.html"},    // the first twin keeps its name
      {"\\Organizer\\data\\tree\\", "Faq.html", "Faq.html"},    // names compare exactly
      {"\\Organizer\\data\\tree\\", "docs", "docs (2)"},  // a folder twin, below the pages
      {"\\Organizer\\data\\tree\\docs\\", "faq.html", "faq.html"},
  };
  for (const TCase &c : cases) {
    const QString stored = table.StoredName(c.Folder, c.Name);
    EXPECT_EQ(stored, c.Stored) << c.Folder << c.Name;
  }
  // Both twins are there under the names the table gives.
  EXPECT_EQ(RunTool({"cat", doc, "tree/" + table.StoredName("\\Organizer\\data\\tree\\", "faq.html")}).Out,
            QByteArray("<p>lower</p>"));
  EXPECT_EQ(RunTool({"cat", doc, "tree/FAQ.html"}).Out, QByteArray("<p>upper</p>"));
  EXPECT_EQ(RunTool({"cat", doc, "tree/docs (2)/y.txt"}).Out, QByteArray("y"));
}

TEST(Renames, ATreeWithoutTwinsHasNoTable) {
  QTemporaryDir dir;
  WriteAll(dir.filePath("tree/a.html"), "a");
  TToolRun run = RunTool({"build", dir.filePath("tree"), dir.filePath("doc.olv")});
  ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
  // With no renaming to record the build stores no table at all, so cat fails on its path.
  EXPECT_NE(RunTool({"cat", dir.filePath("doc.olv"), "\\Organizer\\data\\__renamed_files.txt"}).ExitCode, 0);
}

TEST(Renames, BrokenLinesOfTheTableAreSkipped) {
  // Only the third line has three filled fields; its carriage return must not end up in the stored
  // name.
  const TRenamedFiles table =
      TRenamedFiles::Parse("no tabs\n\\A\\\tonly two\n\\A\\\tx.html\tx (2).html\r\n\t\t\n");
  EXPECT_EQ(table.StoredName("\\A\\", "x.html"), "x (2).html");
  EXPECT_EQ(table.StoredName("\\A\\", "only two"), "only two");
}

}  // namespace
