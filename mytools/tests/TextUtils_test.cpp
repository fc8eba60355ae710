/*
 * Checks the text helpers: completing addresses, wildcard matching, number parsing, searching,
 * trimming, replacing, font descriptions and colours. The parameterised tests send each table row
 * through a narrow and a QString overload, which must agree. Many helpers edit their argument in
 * place and return a count or a position, so the tests check the result and the remaining text.
 * Consecutive checks on one variable depend on each other, because each starts from what the
 * previous call left.
 */
#include <gtest/gtest.h>

#include "TextUtils.h"

#include <climits>
#include <string>

using namespace MyTools;

namespace {

// The url field is compared only when ok is true, so rows expected to fail leave it empty.
struct UrlCase {
  const char* text;
  bool ok;
  const char* url;
};

class MakeURLTest : public testing::TestWithParam<UrlCase> {};

TEST_P(MakeURLTest, CompletesTheAddress) {
  const UrlCase& c = GetParam();
  // MakeURL rewrites its argument, so each overload starts from its own copy of the row's text.
  std::string text = c.text;
  EXPECT_EQ(MakeURL(text), c.ok);
  if (c.ok) {
    EXPECT_EQ(text, c.url);
  }
  QString wide = QString::fromUtf8(c.text);
  EXPECT_EQ(MakeURL(wide), c.ok);
  if (c.ok) {
    EXPECT_EQ(wide.toStdString(), c.url);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, MakeURLTest,
    testing::Values(UrlCase{" HTTP://Host.example\r\n", true, "HTTP://Host.example"},
                    UrlCase{"C:\\dir\\file.txt", true, "file://C:/dir/file.txt"},
                    UrlCase{"z:/x", true, "file://z:/x"},
                    UrlCase{"\\\\server\\share", true, "file:////server/share"},
                    UrlCase{"me@host.org", true, "mailto:me@host.org"},
                    UrlCase{"word", true, "http://www.word.com"},
                    UrlCase{"example.org/page", true, "http://example.org/page"},
                    UrlCase{"a.b@host", true, "http://a.b@host"},
                    UrlCase{"name@", true, "http://www.name@.com"},
                    UrlCase{"Mailto:x@y", true, "Mailto:x@y"},
                    UrlCase{"https://x", true, "https://x"},
                    UrlCase{"wais://x", true, "wais://x"},
                    UrlCase{" \t\r\n", false, ""}, UrlCase{"", false, ""}));

struct WildcardCase {
  const char* text;
  const char* pattern;
  bool caseSensitive;
  bool match;
};

// Runs each row through both overloads of WildcardMatch.
class WildcardMatchTest : public testing::TestWithParam<WildcardCase> {};

TEST_P(WildcardMatchTest, Matches) {
  const WildcardCase& c = GetParam();
  EXPECT_EQ(WildcardMatch(c.text, c.pattern, c.caseSensitive), c.match);
  EXPECT_EQ(WildcardMatch(QString::fromUtf8(c.text), QString::fromUtf8(c.pattern), c.caseSensitive),
            c.match);
}

// The pattern has to cover the whole text, so "a*b" fails on "abc" and "htm" fails on "page.htm".
// A "*" may stand for nothing, as in "ab" against "a*b", and two in a row act as one. The
// exceptions are at the empty ends: an empty text does not match even "*", and an empty pattern
// does not match "abc".
INSTANTIATE_TEST_SUITE_P(
    Patterns, WildcardMatchTest,
    testing::Values(WildcardCase{"me@host.org", "*@*.*", false, true},
                    WildcardCase{"me.host.org", "*@*.*", false, false},
                    WildcardCase{"me.x@host", "*@*.*", false, false},
                    WildcardCase{"me@", "*@*.*", false, false},
                    WildcardCase{"me@host", "*@*.*", false, false},
                    WildcardCase{"abc", "abc*", true, true},
                    WildcardCase{"ab", "ab*c*", true, false},
                    WildcardCase{"axb", "a*b", true, true}, WildcardCase{"ab", "a*b", true, true},
                    WildcardCase{"ba", "a*b", true, false}, WildcardCase{"a", "a*b", true, false},
                    WildcardCase{"abc", "a*b", true, false},
                    WildcardCase{"anything", "*", true, true}, WildcardCase{"", "*", true, false},
                    WildcardCase{"abc", "", true, false},
                    WildcardCase{"ABC", "a?c", false, true}, WildcardCase{"ABC", "a?c", true, false},
                    WildcardCase{"abc", "abc", true, true}, WildcardCase{"xabc", "abc", true, false},
                    WildcardCase{"abcabc", "abc", true, false},
                    WildcardCase{"abc", "ab", true, false},
                    WildcardCase{"page.HTM", "*.htm", false, true},
                    WildcardCase{"page.htm", "htm", false, false},
                    WildcardCase{"a.b.c", "*.c", true, true},
                    WildcardCase{"abab", "a**b", true, true}));

struct NumberCase {
  const char* text;
  int expected;
};

class ParseNumberTest : public testing::TestWithParam<NumberCase> {};

TEST_P(ParseNumberTest, Reads) {
  // The default -99 is no row's parsed value, so seeing it proves the default was taken and not a
  // parsed 0.
  EXPECT_EQ(ParseNumber(GetParam().text, -99), GetParam().expected);
  EXPECT_EQ(ParseNumber(QString::fromUtf8(GetParam().text), -99), GetParam().expected);
}

// Blank text gives the default, but text without digits gives 0, and "12abc" stops at the "a". For
// hexadecimal it is "0x" that gives 0 and "0xZZ" the default. Too large a value saturates:
// "0x123456789" gives -1, all 32 bits set, where plain truncation would give 0x23456789. Decimal
// numbers stop at INT_MAX and INT_MIN.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseNumberTest,
    testing::Values(NumberCase{"0x1F", 31}, NumberCase{"0X1f", 31}, NumberCase{" 42", 42},
                    NumberCase{"\t\r\n12", 12}, NumberCase{"-7", -7}, NumberCase{"+5", 5},
                    NumberCase{"0x", 0}, NumberCase{"abc", 0}, NumberCase{"12abc", 12},
                    NumberCase{"", -99}, NumberCase{"   ", -99}, NumberCase{"0xZZ", -99},
                    NumberCase{"0x0C", 12}, NumberCase{"0xffffffff", -1},
                    NumberCase{"0x123456789", -1}, NumberCase{"99999999999", INT_MAX},
                    NumberCase{"-99999999999", INT_MIN}));

TEST(FindTest, ForwardAndBackward) {
  // Starting at 2 skips the match at 1 and finds the one at 4; the result counts from the start of
  // the text, not from the start position.
  EXPECT_EQ(FindForward("abcabc", "BC", false, 2), 4);
  EXPECT_EQ(FindForward("abcabc", "BC", true, 0), -1);
  // A negative start acts as 0, and one past the end finds nothing.
  EXPECT_EQ(FindForward("abcabc", "bc", true, -5), 1);
  EXPECT_EQ(FindForward("abcabc", "bc", true, 99), -1);
  EXPECT_EQ(FindForward("abc", "", true, 0), -1);
  EXPECT_EQ(FindForward("", "a", true, 0), -1);
  EXPECT_EQ(FindForward("ab", "abc", true, 0), -1);
  EXPECT_EQ(FindBackward("abcabc", "BC", false), 4);
  EXPECT_EQ(FindBackward("abcabc", "x", false), -1);
  // Only ASCII letters fold.
  EXPECT_EQ(FindForward(u"x\u00c4bc", u"\u00e4B", false, 0), -1);
  // The non-ASCII letter matches itself exactly while "B" still folds to "b", so the match at 1 is
  // found.
  EXPECT_EQ(FindForward(u"x\u00c4bc", u"\u00c4B", false, 0), 1);
  EXPECT_EQ(FindBackward(u"ab AB", u"ab", false), 3);
}

// Here the start comes before the pattern, "?" stands for one character, and results again count
// from the start of the text.
TEST(FindTest, WildFromStart) {
  EXPECT_EQ(FindFrom("abcabc", 0, "a?c", true), 0);
  EXPECT_EQ(FindFrom("abcabc", 1, "A?C", false), 3);
  // An empty pattern gives 0 and not the start position 2, unlike FindForward, which reports it as
  // not found.
  EXPECT_EQ(FindFrom("abc", 2, "", true), 0);
  EXPECT_EQ(FindFrom("", 0, "a", true), -1);
  EXPECT_EQ(FindLastFrom("abcabc", 1, "a?c", true), 3);
  // The start is a lower bound for the last match too: from 4 only "bc" is left, too short for
  // "abc".
  EXPECT_EQ(FindLastFrom("abcabc", 4, "abc", true), -1);
  EXPECT_EQ(FindLastFrom("abc", 0, "", true), 0);
}

TEST(TrimTest, SetsAndCounts) {
  std::string text = " \t\r\nx \t";
  EXPECT_EQ(TrimLeft(text, csAll), 4);
  EXPECT_EQ(text, "x \t");
  // The text ends in a tab, which csBlank does not cover, so trimming stops at once. With both
  // sets the tab and the blank before it go, which makes 2.
  EXPECT_EQ(TrimRight(text, csBlank), 0);
  EXPECT_EQ(TrimRight(text, csBlank | csTab), 2);
  EXPECT_EQ(text, "x");

  // The literal is split because a hexadecimal escape takes in every hexadecimal digit that
  // follows, and "a" is one.
  std::string controls = "\x01\x1f" "a\xc3\xa9\x7f";
  EXPECT_EQ(TrimLeft(controls, csControl), 2);
  EXPECT_EQ(TrimRight(controls, csControl), 0);  // UTF-8 bytes and DEL are no control characters

  std::string spaced = "a b\tc\r\n";
  // Unlike the trims this removes from the middle as well; "\r\n" stays because it is in neither
  // set.
  EXPECT_EQ(RemoveChars(spaced, csBlank | csTab), 2);
  EXPECT_EQ(spaced, "abc\r\n");

  QString wide = QStringLiteral("\t \u00e9 ");
  // The wide overload counts UTF-16 units, so the accented letter is a single character here.
  EXPECT_EQ(TrimLeft(wide, csAll), 2);
  EXPECT_EQ(TrimRight(wide, csAll), 1);
  EXPECT_EQ(wide, QStringLiteral("\u00e9"));
}

TEST(RemoveTest, LeadingTrailingFirst) {
  std::string text = "//x//";
  // The last argument chooses between removing one occurrence and repeating until none is left at
  // that end.
  EXPECT_EQ(RemoveLeading(text, "/", false), 1);
  EXPECT_EQ(text, "/x//");
  EXPECT_EQ(RemoveTrailing(text, "/", true), 2);
  EXPECT_EQ(text, "/x");
  // An empty part removes nothing and returns 0, even when asked to repeat.
  EXPECT_EQ(RemoveLeading(text, "", true), 0);

  std::string again = "abcabc";
  // The result is not the index 1 at which "bc" was found. Without a match it is -1 and the text
  // stays as it was.
  EXPECT_EQ(RemoveFirst(again, "bc"), 3);
  EXPECT_EQ(again, "aabc");
  EXPECT_EQ(RemoveFirst(again, "x"), -1);
  EXPECT_EQ(again, "aabc");

  QString path = QStringLiteral("\\\\a\\");
  EXPECT_EQ(RemoveLeading(path, u"\\", true), 2);
  EXPECT_EQ(path, QStringLiteral("a\\"));
}

TEST(ReplaceTest, FirstOrAll) {
  std::string text = "aaa";
  EXPECT_EQ(ReplaceAll(text, "a", "aa", true, true), 3);  // scans on after each replacement
  EXPECT_EQ(text, "aaaaaa");
  text = "AbAb";
  // With both flags off, case is ignored and the search ends after the first hit. With both on, as
  // in the next call, "ab" no longer matches "Ab".
  EXPECT_EQ(ReplaceAll(text, "ab", "x", false, false), 1);
  EXPECT_EQ(text, "xAb");
  EXPECT_EQ(ReplaceAll(text, "ab", "x", true, true), 0);
  EXPECT_EQ(ReplaceAll(text, "", "x", true, true), 0);
  QString wide = QStringLiteral("a%20b%20");
  EXPECT_EQ(ReplaceAll(wide, u"%20", u" ", true, true), 2);
  EXPECT_EQ(wide, QStringLiteral("a b "));

  std::string bytes = "abc";
  Reverse(bytes);
  EXPECT_EQ(bytes, "cba");
}

TEST(FontTest, EncodesAndDecodes) {
  const QString text = EncodeFont("Verdana", 9, clGreen, fsBold | fsItalic);
  // Bold and Italic each bring a trailing "|", while StrikeOut, last in the order, has none, as
  // the longer description below shows.
  EXPECT_EQ(text, "Verdana,9,0x008000,Bold|Italic|");
  EXPECT_EQ(DecodeFontFace(text, "x"), "Verdana");
  EXPECT_EQ(DecodeFontSize(text, 1), 9);
  EXPECT_EQ(DecodeFontColor(text, 1), clGreen);
  TFontStyles styles = 0;
  DecodeFontStyles(text, styles);
  EXPECT_EQ(styles, TFontStyles(fsBold | fsItalic));

  EXPECT_EQ(EncodeFont("Arial", -11, 0x0000ff, fsBold | fsItalic | fsUnderline | fsStrikeOut),
            "Arial,-11,0x0000ff,Bold|Italic|Underline|StrikeOut");
  // Only the low 24 bits of the colour are written, so the top byte 0x12 is lost.
  EXPECT_EQ(EncodeFont("A", 8, 0x12345678, 0), "A,8,0x345678,");
}

TEST(FontTest, MissingFieldsGiveDefaults) {
  const std::pair<const char*, const char*> cases[] = {{"", "MS Sans Serif"},
                                                        {"Verdana", "Verdana"},
                                                        {",", "MS Sans Serif"},
                                                        {"Verdana,,", "Verdana"},
                                                        {",,,", "MS Sans Serif"}};
  for (const auto& [description, expectedFace] : cases) {
    SCOPED_TRACE(description);
    EXPECT_EQ(DecodeFontFace(description, "MS Sans Serif"), QString(expectedFace));
    EXPECT_EQ(DecodeFontSize(description, 8), 8);
    EXPECT_EQ(DecodeFontColor(description, clBlack), clBlack);
    // Starting from a set style shows that a missing style field leaves the caller's value alone
    // instead of clearing it.
    TFontStyles styles = fsUnderline;
    DecodeFontStyles(description, styles);
    EXPECT_EQ(styles, TFontStyles(fsUnderline));
  }
  EXPECT_EQ(DecodeFontFace(",9", "MS Sans Serif"), "MS Sans Serif");
  EXPECT_EQ(DecodeFontSize("Arial,0x0C", 8), 12);
  // A size that is present but unreadable gives 0; the default 8 is for a missing or empty field.
  EXPECT_EQ(DecodeFontSize("Arial,big", 8), 0);
  TFontStyles styles = 0;
  // Style names match in either case, and unknown or empty ones are skipped without stopping the
  // rest.
  DecodeFontStyles("A,1,0,bold|UNKNOWN||strikeout", styles);
  EXPECT_EQ(styles, TFontStyles(fsBold | fsStrikeOut));
}

TEST(ColourTest, PlainColoursConvert) {
  EXPECT_EQ(ColorToRGB(0x00336699), 0x00336699);
  const QColor colour = ColorToQColor(0x00336699);
  // The integer holds blue, green and red from high to low byte, so 0x336699 has red 0x99, green
  // 0x66 and blue 0x33.
  EXPECT_EQ(colour, QColor(0x99, 0x66, 0x33));
  EXPECT_EQ(QColorToColor(colour), 0x00336699);
  // Without an application the window colour is white.
  EXPECT_EQ(ColorToRGB(clWindow), 0xffffff);
}

}  // namespace
