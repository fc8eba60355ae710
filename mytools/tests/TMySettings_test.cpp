/*
 * Checks a settings text that is kept as a list of lines, of which only some count as key and
 * value pairs while the rest are carried along unchanged. The tests load a text, look up or change
 * keys and compare the saved text, so both the lookup rules and the exact layout are held. Section
 * and name readers and writers work on the same lines through a joined key. The closing tests move
 * the text through streams, starting at the stream's current position, and see failures there come
 * back as false.
 */
#include <gtest/gtest.h>

#include "TMyCreateFile.h"
#include "TMyOpenReadFile.h"
#include "TMySettings.h"
#include "TMyStream.h"

#include <QTemporaryDir>

#include <climits>

namespace {

// The three-line text: a pair, a comment, the same key in other case.
const QString kThreeLines = "a.b\t\t=1\r\n#c.d=3\r\nA.B\t\t=2";

TEST(TMySettingsTest, FirstPairWinsAndCommentsAreNoPairs) {
  TMySettings settings;
  settings.LoadFromText(kThreeLines);
  QString value;
  EXPECT_TRUE(settings.GetValue("a.b", value));
  EXPECT_EQ(value, "1");
  // Keys match without regard to case and the search ends at the first match, so the later A.B
  // line with 2 is never reached.
  EXPECT_TRUE(settings.GetValue("A.b", value));
  EXPECT_EQ(value, "1");
  EXPECT_FALSE(settings.GetValue("#c.d", value));
  EXPECT_FALSE(settings.GetValue("", value));
}

TEST(TMySettingsTest, LinesThatAreNoPairsSurviveAndAreNeverFound) {
  const QString text = "no equals sign\r\n=starts with equals\r\n;x=1\r\n \t\r\n  key = value with = \r\n";
  TMySettings settings;
  settings.LoadFromText(text);
  QString value = "default";
  EXPECT_FALSE(settings.GetValue("no equals sign", value));
  EXPECT_FALSE(settings.GetValue("=starts with equals", value));
  EXPECT_FALSE(settings.GetValue(";x", value));
  EXPECT_EQ(value, "default");
  EXPECT_TRUE(settings.GetValue("KEY", value));
  // Only the first equals sign splits the line, and the value keeps its blanks, while the key
  // loses those around it.
  EXPECT_EQ(value, " value with = ");
  EXPECT_TRUE(settings.SetValue("other.key", "v"));
  // The loaded text's last line end adds no empty line, so it is cut off here before the appended
  // pair is joined on with a new one.
  EXPECT_EQ(settings.SaveToText(), text.left(text.size() - 2) + "\r\nother.key\t\t=v");
}

TEST(TMySettingsTest, SetValueReplacesInPlaceOrAppends) {
  TMySettings settings;
  settings.LoadFromText(kThreeLines);
  // The line found as a.b is rewritten with the key as spelled in this call, and the second A.B
  // line keeps its 2.
  EXPECT_TRUE(settings.SetValue("A.B", "9"));
  EXPECT_TRUE(settings.SetValue("n.k", ""));
  EXPECT_EQ(settings.SaveToText(), "A.B\t\t=9\r\n#c.d=3\r\nA.B\t\t=2\r\nn.k\t\t=");
  EXPECT_FALSE(settings.SetValue("", "x"));
  EXPECT_FALSE(settings.SetValue(" \t", "x"));
}

TEST(TMySettingsTest, SplitKeepsInnerEmptyLines) {
  TMySettings settings;
  settings.LoadFromText("x\r\n\r\ny\r\n");
  ASSERT_EQ(settings.LineCount(), 3);
  EXPECT_EQ(settings.Line(0), "x");
  EXPECT_EQ(settings.Line(1), "");
  EXPECT_EQ(settings.Line(2), "y");
  EXPECT_EQ(settings.SaveToText(), "x\r\n\r\ny");
  settings.LoadFromText("");
  EXPECT_EQ(settings.LineCount(), 0);
}

TEST(TMySettingsTest, MakeKeyRemovesBlanks) {
  QString key = "kept";
  EXPECT_TRUE(TMySettings::MakeKey(" My Section ", "the\tkey\r\n", key));
  EXPECT_EQ(key, "MySection.thekey");
  key = "kept";
  EXPECT_FALSE(TMySettings::MakeKey("", "", key));
  EXPECT_EQ(key, "kept");
  QString line;
  TMySettings::FormatLine("a b.c", "v", line);
  EXPECT_EQ(line, "ab.c\t\t=v");
  EXPECT_THROW(TMySettings::FormatLine(" ", "v", line), int);
}

struct IntegerCase {
  const char* stored;
  int expected;
};

class ReadIntegerTest : public testing::TestWithParam<IntegerCase> {};

TEST_P(ReadIntegerTest, Reads) {
  TMySettings settings;
  settings.LoadFromText(QString("s.k=") + GetParam().stored);
  // A stored text that is no number still counts as found: the call returns true and gives 0, not
  // this starting value.
  int value = 12345;
  EXPECT_TRUE(settings.ReadInteger("s", "k", value));
  EXPECT_EQ(value, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Values, ReadIntegerTest,
                         testing::Values(IntegerCase{"0x1F", 31}, IntegerCase{"0X1f", 31},
                                         IntegerCase{" 42", 42}, IntegerCase{"-7", -7},
                                         IntegerCase{"0x", 0}, IntegerCase{"abc", 0},
                                         IntegerCase{"", 0}, IntegerCase{"0xzz", 0},
                                         IntegerCase{"0x10000", 65536}));

TEST(TMySettingsTest, TypedReadersAndWriters) {
  TMySettings settings;
  EXPECT_TRUE(settings.WriteHex("Info", "Version", 0x10000));
  // The 32 bits of -1 are written as ffffffff, and reading must wrap them back to -1 although the
  // digits exceed the largest int.
  EXPECT_TRUE(settings.WriteHex("Info", "Mask", -1));
  EXPECT_TRUE(settings.WriteInteger("Info", "Offset", -12));
  EXPECT_TRUE(settings.WriteString("Info", "Title", "Caf\u00e9 = bar"));
  EXPECT_FALSE(settings.WriteString("", "", "x"));
  EXPECT_EQ(settings.SaveToText(),
            "Info.Version\t\t=0x10000\r\nInfo.Mask\t\t=0xffffffff\r\nInfo.Offset\t\t=-12\r\n"
            "Info.Title\t\t=Caf\u00e9 = bar");
  int number = 0;
  EXPECT_TRUE(settings.ReadInteger("info", "version", number));
  EXPECT_EQ(number, 0x10000);
  EXPECT_TRUE(settings.ReadInteger("Info", "Mask", number));
  EXPECT_EQ(number, -1);
  QString text = "default";
  EXPECT_FALSE(settings.ReadString("Info", "Missing", text));
  EXPECT_EQ(text, "default");
  number = 5;
  EXPECT_FALSE(settings.ReadInteger("Info", "Missing", number));
  EXPECT_EQ(number, 5);
  EXPECT_TRUE(settings.ReadString("Info", "Title", text));
  EXPECT_EQ(text, "Caf\u00e9 = bar");
}

TEST(TMySettingsTest, StreamsRoundTripFromThePosition) {
  QTemporaryDir dir;
  const QString path = dir.filePath("info.txt");
  TMySettings settings;
  settings.LoadFromText(kThreeLines);
  {
    TMyCreateFile file(path);
    file.write("HEAD", 4);
    EXPECT_TRUE(settings.SaveToStream(file));
    // The text goes out as UTF-8 with no length or mark in front, so only the 4 bytes of HEAD are
    // added.
    EXPECT_EQ(file.size(), 4 + kThreeLines.toUtf8().size());
  }
  TMyOpenReadFile file(path);
  file.seek(4, TMyStream::FromBeginning);
  TMySettings loaded;
  loaded.LoadFromText("old");
  EXPECT_TRUE(loaded.LoadFromStream(file));
  EXPECT_EQ(loaded.SaveToText(), kThreeLines);

  TMySettings empty;
  TMyCreateFile out(dir.filePath("empty.txt"));
  EXPECT_TRUE(empty.SaveToStream(out));
  EXPECT_EQ(out.size(), 0);
}

// A stream that reports a size but delivers nothing: every verified read raises.
class TBrokenStream : public TMyStream {
public:
  QString GetName() const override { return "broken"; }
  std::int32_t DoRead(void*, std::int32_t) override { return 0; }
  std::int32_t DoWrite(const void*, std::int32_t) override { return 0; }
  std::int32_t DoSetSize(std::int32_t) override { return -1; }
  std::int32_t seek(std::int32_t offset, std::uint8_t origin) override {
    // From the end this answers 100 and otherwise 0, so a caller sees 100 bytes waiting that no
    // read can deliver.
    return origin == FromEnd ? 100 - offset : 0;
  }
};

TEST(TMySettingsTest, StreamFailuresAreReportedAsFalse) {
  TBrokenStream stream;
  TMySettings settings;
  settings.LoadFromText("a.b=1");
  EXPECT_FALSE(settings.SaveToStream(stream));
  EXPECT_FALSE(settings.LoadFromStream(stream));
  // The line loaded before is gone: a failed load leaves the list empty instead of keeping the old
  // content.
  EXPECT_EQ(settings.LineCount(), 0);
}

}  // namespace
