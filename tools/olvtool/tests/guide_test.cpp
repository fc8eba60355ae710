// The bundled sample document holds what the README promises of it.
#include <gtest/gtest.h>

#include <QFileInfo>

#include "support/ToolRun.h"

namespace {

const QString KGuide = QStringLiteral(OLV_BIN_DIR "/guide.olv");

TEST(Guide, OutlineShowsEveryKindOfItem) {
  const TToolRun run = RunTool({"tree", KGuide});
  ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
  EXPECT_EQ(Lines(run.Out),
            QStringList({"Welcome to Arbora Viewer  [welcome]  (icon 1)",
                         "  Reading notes  [reading]",
                         "  Finding things  [search]",
                         "A web page  [webpage]  (icon 2)",
                         "Photo album  [album]  (icon 2)",
                         "Attachments  [attachments]  (icon 2)",
                         "Item links  [links]  (icon 3)",
                         "Custom icons  [icons]  (icon 1)",
                         "Self-viewing executables  [executables]",
                         "A protected item  [vault]  (protected)",
                         "An item marked removed  [old]  (removed)"}));
}

TEST(Guide, TheProtectedItemOpensWithThePasswordTheReadmeTells) {
  const TToolRun run = RunTool({"cat", "--password-file",
                                OLV_SOURCE_DIR "/examples/guide/vault-password.txt", KGuide,
                                "vault/secret.txt"});
  ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
  EXPECT_TRUE(run.Out.startsWith("The treasure"));
}

// The README's first look into the guide: its root lists without any password.
TEST(Guide, TheRootListsWithTheProtectedItemMarked) {
  const TToolRun run = RunTool({"ls", KGuide});
  ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
  EXPECT_TRUE(run.Err.isEmpty()) << run.Err.toStdString();
  EXPECT_TRUE(QString::fromUtf8(run.Out).contains("\tvault\tA protected item  (protected)\n"));
}

TEST(Guide, TheLinkedFileEntryPointsAtAnExistingFile) {
  const TToolRun run = RunTool({"cat", KGuide, "attachments/cheatsheet.txt"});
  ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
  const QString first = QString::fromUtf8(run.Out).section("\r\n", 0, 0);
  ASSERT_TRUE(first.startsWith("URL=file://")) << first.toStdString();
  EXPECT_TRUE(QFileInfo(first.mid(11)).isFile()) << first.toStdString();
}

}  // namespace
