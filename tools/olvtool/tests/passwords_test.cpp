// Passwords come from files or the terminal only; a protected document and item open with the
// right lines of a password file and fail cleanly without them.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include "support/ToolRun.h"

namespace {

// Protecting costs seconds by design: the document is built once for all cases.
class Passwords : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Dir = new QTemporaryDir;
    ASSERT_TRUE(Dir->isValid());
    WriteAll(Path("doc.pw"), "door key\n");
    WriteAll(Path("vault.pw"), "vault key\r\n");
    WriteAll(Path("both.pw"), "door key\nvault key\n");
    WriteAll(Path("m.json"), R"({
      "password": {"file": "doc.pw"},
      "items": [
        {"name": "open", "title": "Open", "files": [{"name": "a.txt", "text": "open text"}]},
        {"name": "vault", "title": "Vault", "password": {"file": "vault.pw"},
         "files": [{"name": "secret.txt", "text": "vault text"}]}
      ]})");
    const TToolRun run = RunTool({"build", "--manifest", Path("m.json"), Doc()});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
  }
  static void TearDownTestSuite() { delete Dir; }
  static QString Path(const QString &name) { return Dir->filePath(name); }
  static QString Doc() { return Path("doc.olv"); }

  static QTemporaryDir *Dir;
};

QTemporaryDir *Passwords::Dir = nullptr;

TEST_F(Passwords, WithoutAPasswordTheDocumentDoesNotOpen) {
  const TToolRun run = RunTool({"tree", Doc()});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_TRUE(run.Err.contains(Doc() + ": cannot open the document")) << run.Err.toStdString();
  EXPECT_TRUE(Lines(run.Out).isEmpty());
}

TEST_F(Passwords, APasswordFileOpensTheDocumentAndTheItem) {
  TToolRun run = RunTool({"tree", "--password-file", Path("both.pw"), Doc()});
  ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
  EXPECT_EQ(Lines(run.Out), QStringList({"Open  [open]", "Vault  [vault]  (protected)"}));
  run = RunTool({"cat", "--password-file=" + Path("both.pw"), Doc(), "vault/secret.txt"});
  ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
  EXPECT_EQ(run.Out, QByteArray("vault text"));
}

TEST_F(Passwords, TheDocumentPasswordAloneLeavesTheItemShut) {
  TToolRun run = RunTool({"cat", "--password-file", Path("doc.pw"), Doc(), "open/a.txt"});
  ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
  EXPECT_EQ(run.Out, QByteArray("open text"));
  run = RunTool({"cat", "--password-file", Path("doc.pw"), Doc(), "vault/secret.txt"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_TRUE(run.Err.contains("vault")) << run.Err.toStdString();
  EXPECT_TRUE(run.Out.isEmpty());
}

// An item that is there but shut says so, named as the user wrote it, never "no item"; the
// document's line of the password file is offered to the item too, and is wrong there.
TEST_F(Passwords, AProtectedItemIsToldAsProtected) {
  const QStringList commands[] = {
      {"ls", "--password-file", Path("doc.pw"), Doc(), "vault"},
      {"cat", "--password-file", Path("doc.pw"), Doc(), "vault/secret.txt"},
      {"export", "--password-file", Path("doc.pw"), Doc(), "vault", Path("exported")},
  };
  for (const QStringList &command : commands) {
    const TToolRun run = RunTool(command);
    EXPECT_EQ(run.ExitCode, 1) << command.join(' ').toStdString();
    const QString shown = command.at(0) == "cat" ? "vault/secret.txt" : "vault";
    EXPECT_TRUE(run.Err.contains(Doc() + ": '" + shown + "' is protected: the password given in " +
                                 Path("doc.pw") + " is wrong"))
        << run.Err.toStdString();
    EXPECT_FALSE(run.Err.contains("no item")) << run.Err.toStdString();
    EXPECT_FALSE(run.Err.contains("\\Organizer")) << run.Err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(Path("exported")));
  }
}

// The document's own password: a missing one says how to give it, a wrong one that it is wrong.
TEST_F(Passwords, TheDocumentsPasswordMissingOrWrong) {
  WriteAll(Path("wrong.pw"), "not the key\n");
  const struct {
    QStringList Options;
    QString Expected;
  } cases[] = {
      {{}, "give its password with --password-file"},
      {{"--password-file", Path("wrong.pw")}, "the password given in " + Path("wrong.pw") + " is wrong"},
  };
  for (const auto &c : cases) {
    for (const char *command : {"info", "ls", "tree"}) {
      const TToolRun run = RunTool(QStringList{command} + c.Options + QStringList{Doc()});
      EXPECT_EQ(run.ExitCode, 1) << command;
      EXPECT_EQ(run.Err, "olvtool: " + Doc() + ": cannot open the document: it is protected: " +
                             c.Expected + "\n")
          << command;
      EXPECT_TRUE(run.Out.isEmpty()) << command;
    }
  }
}

TEST_F(Passwords, APasswordOnTheCommandLineIsRefused) {
  const TToolRun run = RunTool({"tree", "--password", "door key", Doc()});
  EXPECT_EQ(run.ExitCode, 2);
  EXPECT_TRUE(run.Err.contains("never taken from the command line")) << run.Err.toStdString();
}

TEST_F(Passwords, AskingWithoutATerminalFailsInsteadOfWaiting) {
  WriteAll(Path("ask.json"), R"({"password": "ask", "items": [{"title": "A"}]})");
  const TToolRun run = RunTool({"build", "--manifest", Path("ask.json"), Path("ask.olv")});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_TRUE(run.Err.contains("must be typed on a terminal")) << run.Err.toStdString();
  EXPECT_FALSE(QFile::exists(Path("ask.olv")));
}

}  // namespace
