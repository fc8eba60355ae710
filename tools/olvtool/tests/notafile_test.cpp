// A document that is a folder, a named pipe or a device is refused at once by every command
// that reads one, with a message naming it: nothing opens it, so a pipe cannot make the tool
// wait for a writer.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "support/ToolRun.h"

namespace {

struct TKind {
  const char *Name;
  const char *Shown;  // as the message names it
};

const TKind KKinds[] = {{"Pipe", "a named pipe (FIFO)"}, {"Folder", "a folder"},
                        {"Device", "a character device"}};

// DOC stands for the document, OUT for a fresh output path.
const QStringList KCommands[] = {
    {"ls", "DOC"},
    {"ls", "DOC", "A"},
    {"tree", "DOC"},
    {"cat", "DOC", "A/a.txt"},
    {"export", "DOC", "A", "OUT"},
    {"info", "DOC"},
    {"find", "DOC", "text"},
    {"toexe", "--viewer", "VIEWER", "DOC", "OUT"},
    {"text", "DOC"},
};

class NotAFile : public ::testing::TestWithParam<TKind> {};

TEST_P(NotAFile, EveryCommandRefusesItAtOnce) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const TKind &kind = GetParam();
  QString doc = dir.filePath("doc.olv");
  const std::string name = kind.Name;
  if (name == "Pipe") ASSERT_EQ(mkfifo(QFile::encodeName(doc).constData(), 0600), 0);
  else if (name == "Folder") ASSERT_TRUE(QDir().mkpath(doc));
  else doc = QStringLiteral("/dev/null");
  WriteAll(dir.filePath("viewer"), "not really a viewer");
  for (QStringList command : KCommands) {
    for (QString &arg : command) {
      if (arg == "DOC") arg = doc;
      else if (arg == "OUT") arg = dir.filePath("out");
      else if (arg == "VIEWER") arg = dir.filePath("viewer");
    }
    const std::string shown = command.join(' ').toStdString();
    const TToolRun run = RunTool(command);
    EXPECT_EQ(run.ExitCode, 1) << shown << "\n" << run.Err.toStdString();
    EXPECT_EQ(run.Err, QStringLiteral("olvtool: %1: not a regular file but %2\n")
                           .arg(doc, QString::fromUtf8(kind.Shown)))
        << shown;
    EXPECT_TRUE(run.Out.isEmpty()) << shown;
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("out"))) << shown;
  }
}

INSTANTIATE_TEST_SUITE_P(Doc, NotAFile, ::testing::ValuesIn(KKinds),
                         [](const auto &info) { return std::string(info.param.Name); });

}  // namespace
