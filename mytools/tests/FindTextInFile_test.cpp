/*
 * Checks the offsets FindTextInFile returns for files on disk, and how __TFileMapping moves its
 * window over a stream. The fixture writes each test's bytes to a numbered file in a temporary
 * folder. The search cases run from one table, while the mapping tests open such a file themselves
 * and compare bytes and window starts with the data written.
 */
#include "FindTextInFile.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "EMyLocaleException.h"
#include "TMyFileStream.h"
#include "TMyOpenReadFile.h"
#include "__TFileMapping.h"

namespace {

// Repeats ten bytes without capitals or letters after h, so a needle such as "XYZ" or "NEEDLE"
// can't occur in it by chance, with or without case.
QByteArray Filler(int size) {
  QByteArray data(size, '\0');
  for (int i = 0; i < size; ++i) data[i] = "abcdefgh \n"[i % 10];
  return data;
}

class FindTextTest : public testing::Test {
 protected:
  // The local QFile closes when the method returns, so the bytes are on disk before the caller
  // opens the path.
  QString Write(const QByteArray &data) {
    const QString path = m_dir.filePath(QString("f%1").arg(m_files++));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
    return path;
  }
  QTemporaryDir m_dir;
  int m_files = 0;
};

struct FindCase {
  const char *name;
  QByteArray data;
  QByteArray text;
  bool caseSensitive;
  int expected;
};

// Joins the fixture's Write helper with the table's parameters.
class FindTextCases : public FindTextTest, public testing::WithParamInterface<FindCase> {};

TEST_P(FindTextCases, FindsTheFirstOffset) {
  const FindCase &c = GetParam();
  EXPECT_EQ(MyTools::FindTextInFile(Write(c.data), c.text, c.caseSensitive), c.expected);
}

constexpr int Step = 4 << 20;  // the scan's read size: matches across it must be found

// The folding cases use bytes that differ by 0x20, as ASCII capitals and small letters do: 0x84
// and 0xa4, or "[" and "{". A fold that merely set that bit would wrongly match them. In
// FirstAndLastByteOnly, "NEabcE" at offset 3 has the needle's first and last byte, but the match
// is at 9. In AcrossTheReadStep, "NE" ends the first Step bytes and "EDLE" begins the next.
INSTANTIATE_TEST_SUITE_P(
    Texts, FindTextCases,
    testing::Values(
        FindCase{"AtTheVeryEnd", Filler(5000) + "XYZ", "XYZ", true, 5000},
        FindCase{"AtTheStart", "XYZ" + Filler(50), "XYZ", true, 0},
        FindCase{"FirstOfSeveral", Filler(20) + "XY" + Filler(5) + "XY", "XY", true, 20},
        FindCase{"TextLongerThanFile", "a", "ab", true, -1},
        FindCase{"NoMatch", Filler(1000), "hgf", true, -1},
        FindCase{"CaseMatters", Filler(10) + "Needle", "needle", true, -1},
        FindCase{"AsciiLettersFold", Filler(10) + "NeEdLe", "nEeDlE", false, 10},
        FindCase{"OtherBytesDoNotFold",
                 Filler(10) + "\xc3\x84"
                              "b",
                 "\xc3\xa4"
                 "B",
                 false, -1},
        FindCase{"FoldingKeepsPunctuation", "[@]`{", "{@}`[", false, -1},
        FindCase{"OverlappingPrefix", "aaab", "aab", true, 1},
        // Places where only the first and last byte match are passed over, in the same block of
        // sixteen as the match.
        FindCase{"FirstAndLastByteOnly", Filler(3) + "NEabcE" + "NEEDLE" + Filler(30), "NEEDLE",
                 true, 9},
        FindCase{"OneByte", Filler(40) + "Q", "Q", true, 40},
        FindCase{"AcrossTheReadStep", Filler(Step - 2) + "NEEDLE" + Filler(10), "needle", false,
                 Step - 2},
        FindCase{"JustAfterTheReadStep", Filler(Step) + "NEEDLE", "NEEDLE", true, Step},
        FindCase{"EndsAtTheReadStep", Filler(Step - 6) + "NEEDLE" + "x", "NEEDLE", true, Step - 6}),
    [](const testing::TestParamInfo<FindCase> &info) { return std::string(info.param.name); });

TEST_F(FindTextTest, MissingInputsGiveMinusOne) {
  const QString path = Write("some text");
  EXPECT_EQ(MyTools::FindTextInFile(path, QByteArray(), true), -1);
  EXPECT_EQ(MyTools::FindTextInFile(QString(), QByteArray("text"), true), -1);
  EXPECT_EQ(MyTools::FindTextInFile(m_dir.filePath("missing"), QByteArray("text"), true), -1);
  EXPECT_EQ(MyTools::FindTextInFile(m_dir.path(), QByteArray("text"), true), -1);
  // The same path does give a match, so the -1 results above come from the inputs and not from the
  // file.
  EXPECT_EQ(MyTools::FindTextInFile(path, QString("TEXT"), false), 5);
}

TEST_F(FindTextTest, MappingMovesItsWindowForwardAndBack) {
  const QByteArray data = Filler(100000);
  TMyOpenReadFile file(Write(data));
  // Leaves the stream away from 0, so the test also covers the constructor's own seek to the
  // start.
  file.seek(500, TMyStream::FromBeginning);
  __TFileMapping mapping(file, 32768);
  EXPECT_EQ(mapping.Size(), 100000);
  EXPECT_EQ(mapping.WindowCapacity(), 32768);
  // A stride of 997 shifts the place in the ten-byte filler by 7 each time, so all ten values are
  // compared.
  for (int i = 0; i < 100000; i += 997)
    ASSERT_EQ(mapping.ByteAt(i), static_cast<unsigned char>(data[i])) << i;
  EXPECT_EQ(mapping.ByteAt(99999), static_cast<unsigned char>(data[99999]));
  // The loop's refill at index 82751 would start at 74559, past the last full window, so it was
  // pinned to 67232.
  EXPECT_EQ(mapping.WindowStart(), 100000 - 32768);
  // A step back before the window keeps a quarter of the window behind the index.
  EXPECT_EQ(mapping.ByteAt(60000), static_cast<unsigned char>(data[60000]));
  EXPECT_EQ(mapping.WindowStart(), 60000 - 8192);
  // A quarter window before index 0 would be negative, so the start is held at 0.
  EXPECT_EQ(mapping.ByteAt(0), static_cast<unsigned char>(data[0]));
  EXPECT_EQ(mapping.WindowStart(), 0);
}

TEST_F(FindTextTest, MappingRefusesBadWindowsAndIndexes) {
  TMyOpenReadFile file(Write(Filler(100)));
  EXPECT_THROW(__TFileMapping(file, 15), int);
  __TFileMapping mapping(file, 17);
  EXPECT_EQ(mapping.WindowCapacity(), 32);
  EXPECT_THROW(mapping.ByteAt(-1), int);
  EXPECT_THROW(mapping.ByteAt(100), int);
  // Index 99 asks for start 91, which is pinned to 100 - 32 = 68; the byte is then the last of the
  // window.
  EXPECT_EQ(mapping.ByteAt(99), static_cast<unsigned char>(Filler(100)[99]));
}

TEST_F(FindTextTest, MappingOfAFileThatShrankRaisesReadErr) {
  const QString path = Write(Filler(1000));
  TMyFileStream file(path, TMyFileStream::Read | TMyFileStream::Write);
  __TFileMapping mapping(file, 64);
  // The mapping still holds the size 1000, so index 900 passes its check and the failure comes
  // from reading at 884, beyond the new end.
  file.DoSetSize(500);
  try {
    mapping.ByteAt(900);
    FAIL() << "read past the end";
  } catch (const EMyLocaleException &e) {
    EXPECT_EQ(e.Id(), "TMyStream.ReadErr");
  }
}

}  // namespace
