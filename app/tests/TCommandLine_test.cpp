/*
 * Checks how the command line is read, in two table-driven suites and two single tests. The first
 * table runs Parse on parameters whose placeholders are replaced by real temporary paths, then
 * compares mode, document and hasParameters. The second checks only the beginning of what InfoText
 * answers. The single tests cover the order of missing paths and the words the help must contain.
 */
#include "TCommandLine.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct TCase {
  const char *name;
  QStringList parameters;  // "@a" and "@b" stand for two existing files
  TCommandLine::TMode mode;
  const char *document;  // "", "a" or "b"
  bool hasParameters;
};

class CommandLineTest : public ::testing::TestWithParam<TCase> {};

TEST_P(CommandLineTest, Parses) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString a = dir.filePath("a.olv"), b = dir.filePath("b.olv");
  for (const QString &path : {a, b}) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  QStringList parameters;
  // "@dir" becomes the temporary folder itself, a path that exists but is no file.
  for (const QString &p : GetParam().parameters)
    parameters << (p == "@a" ? a : p == "@b" ? b : p == "@dir" ? dir.path() : p);

  const TCommandLine line = TCommandLine::Parse(parameters);
  EXPECT_EQ(line.mode, GetParam().mode);
  const QString expected = QString::fromLatin1(GetParam().document);
  // A null and an empty QString compare equal, so this accepts either when no document is
  // expected.
  EXPECT_EQ(line.documentPath, expected.isEmpty() ? QString() : expected == "a" ? a : b);
  EXPECT_EQ(line.hasParameters, GetParam().hasParameters);
}

// Empty parameters do not count for hasParameters, but a path that cannot be opened does. The name
// of each case becomes part of the test's name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineTest,
    ::testing::Values(
        TCase{"Nothing", {}, TCommandLine::ViewMode, "", false},
        TCase{"OnlyEmptyParameters", {"", ""}, TCommandLine::ViewMode, "", false},
        TCase{"Path", {"@a"}, TCommandLine::ViewMode, "a", true},
        TCase{"ToExeAnyCase", {"/ToExe", "@a"}, TCommandLine::ConvertMode, "a", true},
        TCase{"LaterViewWins", {"/toexe", "@a", "/VIEW"}, TCommandLine::ViewMode, "a", true},
        TCase{"LaterPathReplaces", {"@a", "@b"}, TCommandLine::ViewMode, "b", true},
        TCase{"MissingFileIgnored", {"@a", "/no/such/file.olv"}, TCommandLine::ViewMode, "a", true},
        TCase{"OnlyMissingFile", {"/no/such/file.olv"}, TCommandLine::ViewMode, "", true},
        TCase{"FolderIsNoDocument", {"@dir"}, TCommandLine::ViewMode, "", true}),
    [](const ::testing::TestParamInfo<TCase> &info) { return info.param.name; });

TEST(CommandLineTest, MissingPathsAreKeptInOrder) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const TCommandLine line =
      TCommandLine::Parse({"/view", "/no/such.olv", dir.path(), "relative.olv"});
  // A folder counts as missing too, and a relative path is kept as it was typed.
  EXPECT_EQ(line.missingPaths, QStringList({"/no/such.olv", dir.path(), "relative.olv"}));
  EXPECT_TRUE(line.documentPath.isEmpty());
}

struct TInfoCase {
  const char *name;
  QStringList arguments;
  const char *starts;  // "" for no answer
};

class InfoSwitchTest : public ::testing::TestWithParam<TInfoCase> {};

TEST_P(InfoSwitchTest, AnswersBeforeAnyWindow) {
  const QString text = TCommandLine::InfoText(GetParam().arguments);
  const QString starts = QString::fromLatin1(GetParam().starts);
  // Every text starts with the empty string, so "no answer" needs a check of its own.
  if (starts.isEmpty())
    EXPECT_TRUE(text.isEmpty()) << text.toStdString();
  else
    EXPECT_TRUE(text.startsWith(starts)) << text.toStdString();
}

// In FirstOneWins the expected beginning belongs to the version line; the help would begin with
// "Usage:".
INSTANTIATE_TEST_SUITE_P(
    Cases, InfoSwitchTest,
    ::testing::Values(TInfoCase{"None", {}, ""},
                      TInfoCase{"DocumentOnly", {"guide.olv"}, ""},
                      TInfoCase{"Help", {"--help"}, "Usage: olvview [/view | /toexe] [DOCUMENT]"},
                      TInfoCase{"ShortHelp", {"-h"}, "Usage: olvview"},
                      TInfoCase{"Version", {"--version"}, "olvview (Arbora Viewer) "},
                      TInfoCase{"FirstOneWins", {"guide.olv", "--version", "--help"}, "olvview ("}),
    [](const ::testing::TestParamInfo<TInfoCase> &info) { return info.param.name; });

TEST(CommandLineTest, HelpNamesEveryParameter) {
  const QString help = TCommandLine::HelpText();
  for (const char *word : {"/view", "/toexe", "DOCUMENT", "--help", "--version"})
    EXPECT_TRUE(help.contains(QLatin1String(word))) << word;
}

}  // namespace
