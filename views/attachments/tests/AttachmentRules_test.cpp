#include <gtest/gtest.h>

#include <QDate>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include "AttachmentRules.h"

using namespace AttachmentRules;

struct TRatioCase {
  qint64 size;
  qint64 packed;
  const char *text;
};

class RatioTextTest : public testing::TestWithParam<TRatioCase> {};

TEST_P(RatioTextTest, TruncatesTheSavedShareTowardZero) {
  EXPECT_EQ(RatioText(GetParam().size, GetParam().packed).toStdString(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Table, RatioTextTest,
                         testing::Values(TRatioCase{1000, 337, "67 %"},
                                         TRatioCase{1000, 1000, "0 %"},
                                         TRatioCase{0, 0, "100 %"},
                                         TRatioCase{-1, 5, "100 %"},
                                         TRatioCase{3, 2, "34 %"},  // 66.67 packed: 34 saved
                                         TRatioCase{1000, 1100, "-10 %"},
                                         TRatioCase{2147483647, 1, "100 %"}));

TEST(AttachmentRules, PlainFileNames) {
  for (const char *name : {"a.txt", "report 2024.pdf", "..a", "a..", ".hidden"})
    EXPECT_TRUE(IsPlainFileName(QString::fromUtf8(name))) << name;
  for (const char *name : {"", ".", "..", "a\\b", "a/b", "c:x", "../x"})
    EXPECT_FALSE(IsPlainFileName(QString::fromUtf8(name))) << name;
}

TEST(AttachmentRules, EnginePathsJoinWithOneBackslash) {
  EXPECT_EQ(JoinEnginePath("\\A\\", "b.txt"), QString("\\A\\b.txt"));
  EXPECT_EQ(JoinEnginePath("\\A", "\\b.txt"), QString("\\A\\b.txt"));
  EXPECT_EQ(JoinEnginePath("\\A\\\\", "b.txt"), QString("\\A\\b.txt"));
}

TEST(AttachmentRules, TimeTextOfInvalidDatesAndTimes) {
  EXPECT_EQ(TimeText(QDate(), QTime(10, 0)), QString());
  const QDate date(2024, 2, 29);
  EXPECT_EQ(TimeText(date, QTime(25, 0)), QLocale().toString(date, QLocale::ShortFormat) + " ");
  const QString full = TimeText(date, QTime(13, 5, 9));
  EXPECT_TRUE(full.startsWith(QLocale().toString(date, QLocale::ShortFormat) + " "));
  EXPECT_TRUE(full.contains("05")) << full.toStdString();
  EXPECT_TRUE(full.contains("09")) << full.toStdString();  // seconds are shown
}

TEST(AttachmentRules, ProgramFilesByNameContentAndExecBit) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  struct TCase {
    const char *name;
    QByteArray content;
    bool exec;
    bool program;
  } cases[] = {
      {"report.pdf", "%PDF-1.4\n", false, false},
      {"notes.txt", "plain text\n", false, false},
      {"picture.png", "\x89PNG\r\n\x1a\n", false, false},
      {"run.sh", "echo hi\n", false, true},
      {"setup.exe", "MZ", false, true},
      {"start.desktop", "[Desktop Entry]\nExec=xterm\n", false, true},
      {"script", "#!/bin/sh\necho hi\n", false, true},  // by content
      {"tool.py", "print(1)\n", false, true},
      {"data.bin", "\x01\x02", true, true},  // by its exec bit
      {"Setup.EXE", "MZ", false, true},
  };
  for (const TCase &c : cases) {
    const QString path = dir.filePath(c.name);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(c.content);
    file.close();
    if (c.exec) file.setPermissions(file.permissions() | QFileDevice::ExeUser);
    EXPECT_EQ(IsProgramFile(path), c.program) << c.name;
  }
}
