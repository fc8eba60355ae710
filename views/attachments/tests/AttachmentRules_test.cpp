/*
 * Checks the text and path rules of AttachmentRules on plain values, with no pane, document or
 * engine: saved-space percentages, plain file names, joined engine paths and time texts. The
 * expected date texts are built with QLocale at run time, so the tests are not tied to one locale.
 */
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

// The expected texts fit 100 minus the packed percentage cut to a whole number: 337 of 1000 is
// 33.7, cut to 33, which leaves 67. A size of 0 or -1 gives 100, and a packed size above the size
// gives a negative share.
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
  // Dots are refused when they are the whole name, while "..a" and "a.." above pass; a separator
  // or a colon is refused inside a name too.
  for (const char *name : {"", ".", "..", "a\\b", "a/b", "c:x", "../x"})
    EXPECT_FALSE(IsPlainFileName(QString::fromUtf8(name))) << name;
}

TEST(AttachmentRules, EnginePathsJoinWithOneBackslash) {
  EXPECT_EQ(JoinEnginePath("\\A\\", "b.txt"), QString("\\A\\b.txt"));
  EXPECT_EQ(JoinEnginePath("\\A", "\\b.txt"), QString("\\A\\b.txt"));
  EXPECT_EQ(JoinEnginePath("\\A\\\\", "b.txt"), QString("\\A\\b.txt"));
}

// The listing's cached texts equal the texts made one at a time, whatever came before them.
TEST(AttachmentRules, TimeTextsEqualEngineTimeText) {
  const vsk_time times[] = {
      {2024, 2, 29, 0, 13, 5, 9, 0},    {2024, 2, 29, 0, 13, 5, 9, 999},
      {2024, 2, 29, 0, 0, 0, 0, 0},     {1999, 12, 31, 0, 23, 59, 59, 0},
      {2024, 2, 29, 0, 23, 59, 59, 0},  {2023, 2, 29, 0, 1, 2, 3, 0},  // no such day
      {0, 0, 0, 0, 0, 0, 0, 0},         {2024, 3, 1, 0, 24, 0, 0, 0},  // no such time
      {2024, 3, 1, 0, 13, 5, 9, 0},
  };
  TTimeTexts cache;
  // The second round starts with whatever the first one left in the cache, so a stale text would
  // show.
  for (int round = 0; round < 2; ++round) {
    for (const vsk_time &time : times) {
      EXPECT_EQ(cache.EngineTimeText(time), EngineTimeText(time))
          << time.year << "-" << time.month << "-" << time.day << " " << time.hour << ":"
          << time.minute << ":" << time.second;
    }
  }
}

TEST(AttachmentRules, TimeTextOfInvalidDatesAndTimes) {
  EXPECT_EQ(TimeText(QDate(), QTime(10, 0)), QString());
  const QDate date(2024, 2, 29);
  // An invalid time still leaves the date and its separating space.
  EXPECT_EQ(TimeText(date, QTime(25, 0)), QLocale().toString(date, QLocale::ShortFormat) + " ");
  const QString full = TimeText(date, QTime(13, 5, 9));
  EXPECT_TRUE(full.startsWith(QLocale().toString(date, QLocale::ShortFormat) + " "));
  EXPECT_TRUE(full.contains("05")) << full.toStdString();
  EXPECT_TRUE(full.contains("09")) << full.toStdString();  // seconds are shown
}
