// Protected content goes straight from the document to where it is asked for: cat and export
// leave no copy of it in the temporary folder, whether they finish or their reader goes away.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "support/ToolRun.h"

namespace {

// Everything in folder, hidden names too.
QStringList Listing(const QString &folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                QDir::NoDotAndDotDot);
}

class Plaintext : public ::testing::Test {
 protected:
  // Protecting costs seconds by design: the document is built once for all cases.
  static void SetUpTestSuite() {
    Dir = new QTemporaryDir;
    ASSERT_TRUE(Dir->isValid());
    // Far more than a pipe holds, so that a reader that stops early closes the pipe mid-file.
    for (int i = 0; Big.size() < 3 * 1024 * 1024; ++i)
      Big += QByteArray::number(i) + " launch code\n";
    WriteAll(Path("big.txt"), Big);
    WriteAll(Path("vault.pw"), "vault key\n");
    WriteAll(Path("m.json"), R"({"items": [
        {"name": "vault", "title": "Vault", "password": {"file": "vault.pw"},
         "files": [{"name": "bigsecret.txt", "source": "big.txt"},
                   {"name": "small.txt", "text": "the launch code is 4711"}]}]})");
    const TToolRun run = RunTool({"build", "--manifest", Path("m.json"), Doc()});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
  }
  static void TearDownTestSuite() { delete Dir; }
  static QString Path(const QString &name) { return Dir->filePath(name); }
  static QString Doc() { return Path("doc.olv"); }

  void SetUp() override { ASSERT_TRUE(Temp.isValid()); }
  QStringList InTemp() const { return {QStringLiteral("TMPDIR=") + Temp.path()}; }

  static QTemporaryDir *Dir;
  static QByteArray Big;
  QTemporaryDir Temp;  // the tool's temporary folder, fresh for each case
};

QTemporaryDir *Plaintext::Dir = nullptr;
QByteArray Plaintext::Big;

struct TCatCase {
  const char *Name;
  const char *Reader;
  int Bytes;     // how much of the file the reader passes on; -1 all of it
  int ExitCode;  // the tool's
};

class CatIntoAPipe : public Plaintext, public ::testing::WithParamInterface<TCatCase> {};

TEST_P(CatIntoAPipe, LeavesNothingInTheTemporaryFolder) {
  const TCatCase &c = GetParam();
  const TToolRun run = RunToolPiped(
      {"cat", "--password-file", Path("vault.pw"), Doc(), "vault/bigsecret.txt"},
      QString::fromUtf8(c.Reader), InTemp());
  EXPECT_EQ(run.ExitCode, c.ExitCode) << run.Err.toStdString();
  EXPECT_EQ(run.Out, c.Bytes < 0 ? Big : Big.left(c.Bytes));
  // A reader that went away ends the tool quietly.
  EXPECT_EQ(run.Err, QString());
  EXPECT_EQ(Listing(Temp.path()), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Cat, CatIntoAPipe,
                         ::testing::Values(TCatCase{"WholeFile", "cat", -1, 0},
                                           TCatCase{"ReaderStopsEarly", "head -c5", 5, 128 + 13},
                                           TCatCase{"ReaderReadsNothing", "true", 0, 128 + 13}),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST_F(Plaintext, ExportWritesOnlyIntoTheDestination) {
  const QString out = Temp.filePath("out");
  WriteAll(out + "/small.txt", "an older copy");
  const TToolRun run =
      RunTool({"export", "--password-file", Path("vault.pw"), Doc(), "vault", out}, -1, InTemp());
  ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
  EXPECT_EQ(Listing(Temp.path()), QStringList({"out"}));
  EXPECT_EQ(Listing(out), QStringList({"bigsecret.txt", "small.txt"}));
  EXPECT_EQ(ReadAll(out + "/bigsecret.txt"), Big);
  EXPECT_EQ(ReadAll(out + "/small.txt"), QByteArray("the launch code is 4711"));
}

// A destination that cannot take a file: the file is told, the other one is written, and the
// half-written one leaves no trace.
TEST_F(Plaintext, AFileThatCannotBeWrittenLeavesNothingBehind) {
  const QString out = Temp.filePath("out");
  QDir().mkpath(out + "/bigsecret.txt/in the way");
  const TToolRun run =
      RunTool({"export", "--password-file", Path("vault.pw"), Doc(), "vault", out}, -1, InTemp());
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_TRUE(run.Err.contains(out + "/bigsecret.txt: cannot write the file"))
      << run.Err.toStdString();
  EXPECT_EQ(Listing(Temp.path()), QStringList({"out"}));
  EXPECT_EQ(Listing(out), QStringList({"bigsecret.txt", "small.txt"}));
  EXPECT_EQ(Listing(out + "/bigsecret.txt"), QStringList({"in the way"}));
}

}  // namespace
