// Every command's messages about a protected, a missing and a damaged item: the exit status, the
// item named as the user wrote it (never by its engine path), a wrong password told as wrong and
// a missing one with how to give it, and nothing written where a command failed.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "support/ToolRun.h"

namespace {

struct TMessageCase {
  const char *Name;
  // DOC: the document; DAMAGED: it with a stored name made invalid; BROKEN: it with its header
  // overwritten; NODOC: a path where nothing is; WRONG, RIGHT: password files; OUT: a new folder.
  QStringList Arguments;
  int ExitCode;
  const char *Expected;  // part of standard error, or for "" no message at all
  const char *Listed = nullptr;  // a line of standard output
};

const TMessageCase KCases[] = {
    // A protected item without its password.
    {"LsOfTheRootShowsTheItemAsProtected", {"ls", "DOC"}, 0, "", "\tvault\tVault  (protected)"},
    {"TreeNeedsNoPassword", {"tree", "DOC"}, 0, "", "Vault  [vault]  (protected)"},
    {"InfoNeedsNoPassword", {"info", "DOC"}, 0, ""},
    {"LsOfTheItem", {"ls", "DOC", "vault"}, 1,
     "DOC: 'vault' is protected: give its password with --password-file"},
    {"LsOfAFileInIt", {"ls", "DOC", "vault/secret.txt"}, 1,
     "DOC: 'vault/secret.txt' is protected: give its password with --password-file"},
    {"Cat", {"cat", "DOC", "vault/secret.txt"}, 1,
     "DOC: 'vault/secret.txt' is protected: give its password with --password-file"},
    {"Export", {"export", "DOC", "vault", "OUT"}, 1,
     "DOC: 'vault' is protected: give its password with --password-file"},
    {"FindTellsWhatItLeftOut", {"find", "DOC", "text"}, 0,
     "DOC: 'vault' was not searched: it is protected: give its password with --password-file",
     "open\tbody"},
    {"FindBelowIt", {"find", "--below", "vault", "DOC", "text"}, 1,
     "DOC: 'vault' was not searched: it is protected: give its password with --password-file"},
    // A wrong password.
    {"LsOfTheRootWithAWrongPassword", {"ls", "--password-file", "WRONG", "DOC"}, 0, "",
     "\tvault\tVault  (protected)"},
    {"LsWithAWrongPassword", {"ls", "--password-file", "WRONG", "DOC", "vault"}, 1,
     "DOC: 'vault' is protected: the password given in WRONG is wrong"},
    {"CatWithAWrongPassword", {"cat", "--password-file", "WRONG", "DOC", "vault/secret.txt"}, 1,
     "DOC: 'vault/secret.txt' is protected: the password given in WRONG is wrong"},
    {"ExportWithAWrongPassword", {"export", "--password-file", "WRONG", "DOC", "vault", "OUT"}, 1,
     "DOC: 'vault' is protected: the password given in WRONG is wrong"},
    {"FindWithAWrongPassword", {"find", "--password-file", "WRONG", "DOC", "text"}, 1,
     "DOC: 'vault' was not searched: it is protected: the password given in WRONG is wrong"},
    {"CatWithTheRightPassword", {"cat", "--password-file", "RIGHT", "DOC", "vault/secret.txt"}, 0,
     ""},
    {"FindWithTheRightPassword", {"find", "--password-file", "RIGHT", "DOC", "vault"}, 0, "",
     "vault\ttitle,body"},
    // Missing items, files and documents.
    {"LsOfAMissingItem", {"ls", "DOC", "nothere"}, 1, "DOC: no item or file 'nothere'"},
    {"LsOfAMissingFile", {"ls", "DOC", "open/nothere.txt"}, 1,
     "DOC: no item or file 'open/nothere.txt'"},
    {"CatOfAMissingItem", {"cat", "DOC", "nothere/a.txt"}, 1, "DOC: no file 'nothere/a.txt'"},
    {"CatOfAMissingFile", {"cat", "DOC", "open/nothere.txt"}, 1, "DOC: no file 'open/nothere.txt'"},
    {"CatOfAMissingFileInTheOpenedItem",
     {"cat", "--password-file", "RIGHT", "DOC", "vault/nothere.txt"}, 1,
     "DOC: no file 'vault/nothere.txt'"},
    {"ExportOfAMissingItem", {"export", "DOC", "nothere", "OUT"}, 1, "DOC: no item 'nothere'"},
    {"FindBelowAMissingItem", {"find", "--below", "nothere", "DOC", "text"}, 1,
     "DOC: no item 'nothere'"},
    {"AMissingDocument", {"ls", "NODOC"}, 1, "NODOC: cannot open the document"},
    // A damaged item and a damaged document.
    {"LsOfTheDamagedItem", {"ls", "DAMAGED", "open"}, 1,
     "DAMAGED: cannot list 'open': damaged Arbora document"},
    {"TreeGoesOnPastIt", {"tree", "DAMAGED"}, 1,
     "DAMAGED: cannot list 'open': damaged Arbora document", "Vault  [vault]  (protected)"},
    {"ExportOfTheDamagedItem", {"export", "DAMAGED", "open", "OUT"}, 1,
     "DAMAGED: cannot list 'open': damaged Arbora document"},
    {"CatInTheDamagedItem", {"cat", "DAMAGED", "open/a.txt"}, 1, "DAMAGED: no file 'open/a.txt'"},
    {"ABrokenDocument", {"info", "BROKEN"}, 1,
     "BROKEN: cannot open the document: not an Arbora document"},
};

void PrintTo(const TMessageCase &c, std::ostream *os) { *os << c.Name; }

class Messages : public ::testing::TestWithParam<TMessageCase> {
 protected:
  // Protecting costs seconds by design: the documents are made once for all cases.
  static void SetUpTestSuite() {
    Dir = new QTemporaryDir;
    ASSERT_TRUE(Dir->isValid());
    WriteAll(Path("right.pw"), "vault key\n");
    WriteAll(Path("wrong.pw"), "not the key\n");
    WriteAll(Path("m.json"), R"({"items": [
        {"name": "open", "title": "Open", "files": [{"name": "a.txt", "text": "open text"}]},
        {"name": "vault", "title": "Vault", "password": {"file": "right.pw"},
         "files": [{"name": "secret.txt", "text": "vault text"}]}]})");
    const TToolRun run = RunTool({"build", "--manifest", Path("m.json"), Path("doc.olv")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    // The stored name "a.txt" (in its row and its index) becomes "a\txt", which no name may
    // hold: the engine finds the item "open" damaged.
    QByteArray bytes = ReadAll(Path("doc.olv"));
    ASSERT_GE(bytes.count("a.txt"), 1);
    WriteAll(Path("damaged.olv"), QByteArray(bytes).replace("a.txt", "a\\txt"));
    WriteAll(Path("broken.olv"), bytes.replace(0, 16, QByteArray(16, 'x')));
  }
  static void TearDownTestSuite() { delete Dir; }
  static QString Path(const QString &name) { return Dir->filePath(name); }

  static QTemporaryDir *Dir;
};

QTemporaryDir *Messages::Dir = nullptr;

TEST_P(Messages, NameTheItemAsWrittenAndSayWhatToDo) {
  const TMessageCase &c = GetParam();
  const QHash<QString, QString> names = {
      {"DOC", Path("doc.olv")},      {"DAMAGED", Path("damaged.olv")},
      {"BROKEN", Path("broken.olv")}, {"NODOC", Path("missing.olv")},
      {"WRONG", Path("wrong.pw")},    {"RIGHT", Path("right.pw")},
      {"OUT", Path("out")}};
  // One pass, so that a path put in is never taken for a name.
  const auto expand = [&](const QString &text) {
    static const QRegularExpression name(QStringLiteral("\\b(NODOC|DOC|DAMAGED|BROKEN|WRONG|RIGHT|OUT)\\b"));
    QString result;
    qsizetype done = 0;
    for (const QRegularExpressionMatch &m : name.globalMatch(text)) {
      result += text.mid(done, m.capturedStart() - done) + names.value(m.captured());
      done = m.capturedEnd();
    }
    return result + text.mid(done);
  };
  QStringList arguments;
  for (const QString &argument : c.Arguments) arguments << expand(argument);
  const TToolRun run = RunTool(arguments);
  const std::string shown = arguments.join(' ').toStdString() + "\n" + run.Err.toStdString();

  EXPECT_EQ(run.ExitCode, c.ExitCode) << shown;
  const QString expected = expand(QString::fromUtf8(c.Expected));
  if (expected.isEmpty()) {
    EXPECT_TRUE(run.Err.isEmpty()) << shown;
  } else {
    EXPECT_TRUE(run.Err.contains(expected)) << shown << "expected: " << expected.toStdString();
  }
  for (const QString &line : run.Err.split('\n', Qt::SkipEmptyParts))
    EXPECT_TRUE(line.startsWith("olvtool: ")) << shown;
  EXPECT_FALSE(run.Err.contains("Organizer")) << shown;
  if (c.Listed) {
    EXPECT_TRUE(QString::fromUtf8(run.Out).contains(c.Listed)) << run.Out.toStdString();
  }
  if (c.ExitCode != 0) {
    EXPECT_FALSE(QFileInfo::exists(Path("out"))) << shown;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryCommand, Messages, ::testing::ValuesIn(KCases),
                         [](const auto &info) { return std::string(info.param.Name); });

}  // namespace
