// The text-only reading of a note gives exactly the text of the document the reader builds.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTextDocument>
#include <random>

#include "RtfReader.h"

namespace {

// Gives the expected value for the comparisons below. It comes from the same reader's document
// rather than from a hand-written string, so a test says only that the two readings agree, not
// that the RTF was understood correctly.
QString DocumentText(const QByteArray &note) {
  QTextDocument document;
  TRtfReader::Read(note, &document);
  return TRtfReader::DisplayedText(document);
}

// The note's text both ways; exact: the text-only reading claims to be exact.
void ExpectSameText(const QByteArray &note, const std::string &name, bool exact = true) {
  const QString expected = DocumentText(note);
  // The target starts out filled, so a reading that appended to it, or left it alone for an empty
  // note, would fail the comparison.
  QString text = QStringLiteral("left over from an earlier note");
  EXPECT_EQ(TRtfReader::ReadText(note, text), exact) << name;
  // An inexact reading promises nothing about its text, so the text is compared only when the call
  // is expected to return true.
  if (exact) {
    EXPECT_EQ(text, expected) << name;
  }
  // The overload that takes a document must give the right text in both cases, even where the
  // two-argument reading returned false.
  QTextDocument scratch;
  QString sure;
  TRtfReader::ReadText(note, sure, scratch);
  EXPECT_EQ(sure, expected) << name;
}

// Makes notes long or deep enough to show what short ones can't: 40000 times the six bytes of
// "p\\par " is a note of 240000 bytes.
QByteArray Repeated(const char *piece, int times) { return QByteArray(piece).repeated(times); }

// One row of the table below. The name serves both as the suffix of the test's name and as the
// label in failure messages.
struct SameTextCase {
  const char *name;
  QByteArray note;
};

// GoogleTest finds this overload by the argument's type and prints the name with it, instead of
// dumping the bytes of the struct.
void PrintTo(const SameTextCase &c, std::ostream *os) { *os << c.name; }

class RtfTextSinkTest : public testing::TestWithParam<SameTextCase> {};

TEST_P(RtfTextSinkTest, GivesTheDocumentsText) {
  ExpectSameText(GetParam().note, GetParam().name);
}

// The lambda at the end turns each row's name into a test name, so a new row needs a name that is
// unique here and made of letters and digits only.
INSTANTIATE_TEST_SUITE_P(
    Cases, RtfTextSinkTest,
    testing::Values(
        SameTextCase{"Empty", ""},
        SameTextCase{"EmptyNote", "{\\rtf1}"},
        SameTextCase{"Paragraphs", "{\\rtf1 one\\par two\\par\\par three\\par}"},
        SameTextCase{"LineAndTabs", "{\\rtf1 a\\line b\\tab c\\~d\\emdash e\\bullet\\_f}"},
        SameTextCase{"Formats", "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 {\\b bold}\\par\n"
                                "{\\i it} \\ul u\\ulnone {\\cf1 c}\\qc centred\\par\\pard x}"},
        SameTextCase{"HiddenAndDestinations",
                     "{\\rtf1 a{\\v hidden}b{\\*\\foo x}{\\info{\\title t}}c\\v d\\v0 e}"},
        SameTextCase{"UnicodeAndSkip", "{\\rtf1\\uc2 \\u8364\\'80\\'80x{\\uc0\\u8220 q}\\u-3913?}"},
        SameTextCase{"CodePages", "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0 A;}{\\f1\\fcharset2 "
                                  "Symbol;}}\\'cf\\'f0 {\\f1\\'b7}\\'e9}"},
        SameTextCase{"FieldsAndObjects",
                     "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"http://x\"}{\\fldrslt link}} "
                     "{\\object{\\*\\objdata 01}{\\result r}}}"},
        SameTextCase{"Pictures", "{\\rtf1 a{\\pict\\pngblip 89504e47}b{\\v{\\pict\\jpegblip ff}}c}"},
        SameTextCase{"TableAtStart", "{\\rtf1\\trowd\\cellx1\\cellx2\\intbl a\\cell b\\cell\\row "
                                     "\\pard after}"},
        SameTextCase{"TableAfterText",
                     "{\\rtf1 before\\par\\trowd\\cellx1\\cellx2\\intbl a\\cell b\\par c\\cell\\row"
                     "\\trowd\\cellx1\\intbl d\\cell e\\cell f\\cell\\row\\pard after\\par}"},
        SameTextCase{"TableAtEnd", "{\\rtf1 x\\trowd\\cellx1\\intbl a\\cell\\row}"},
        SameTextCase{"TwoTables", "{\\rtf1\\intbl a\\cell\\row\\pard mid\\par\\intbl b\\cell\\row}"},
        SameTextCase{"EmptyCells", "{\\rtf1\\intbl\\cell\\cell x\\cell\\row\\intbl\\cell\\row}"},
        SameTextCase{"NestedCells", "{\\rtf1 a\\nestcell b\\nestrow c}"},
        SameTextCase{"BreakCharacters",
                     "{\\rtf1 a\\'0d\\'0ab\\'0dc\\'0ad\\u8232?e\\u8233?f\\u-560?g\\u-559?h}"},
        SameTextCase{"CrLfInOneCall", "{\\rtf1\\uc0 a\\'0d\\'0a\\'0d\\'0a\\'0d}"},
        SameTextCase{"PlainUtf8", "caf\xc3\xa9\r\nline\rthree\n\xe2\x80\xa8x"},
        SameTextCase{"PlainWestern", "caf\xe9\r\n"},
        SameTextCase{"ManyParagraphs", "{\\rtf1 " + Repeated("p\\par ", 40000) + "end}"},
        SameTextCase{"ManyCells", "{\\rtf1 " + Repeated("\\intbl c\\cell\\row ", 20000) + "x}"},
        SameTextCase{"WideRow", "{\\rtf1\\intbl " + Repeated("x\\cell ", 200) + "\\row}"},
        SameTextCase{"WideRowThenNarrow",
                     "{\\rtf1\\intbl a\\cell\\row\\intbl " + Repeated("x\\cell ", 70) +
                         "\\row\\intbl b\\cell\\row}"},
        SameTextCase{"Truncated", "{\\rtf1 a{\\b b{\\i c\\intbl d\\cell e"},
        SameTextCase{"DeepGroups", "{\\rtf1 a" + Repeated("{", 3000) + "b" + Repeated("}", 3000) +
                                       "c}"}),
    [](const testing::TestParamInfo<SameTextCase> &info) { return info.param.name; });

// The macros are string literals, joined at compile time with the path that follows them. Only the
// .rtf files directly in the two folders are taken, not those in subfolders.
TEST(RtfTextSinkFilesTest, GivesTheDocumentsTextOfRealNotes) {
  QStringList files;
  for (const QString &folder : {QStringLiteral(OLV_TEST_DATA_DIR),
                                QStringLiteral(OLV_SOURCE_DIR "/examples/guide/notes")}) {
    for (const QFileInfo &info : QDir(folder).entryInfoList({QStringLiteral("*.rtf")}))
      files << info.filePath();
  }
  // With a wrong or empty folder the loop below would check nothing and still pass, so a minimum
  // number of files is demanded first.
  ASSERT_GE(files.size(), 12);
  for (const QString &path : files) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    ExpectSameText(file.readAll(), path.toStdString());
  }
}

TEST(RtfTextSinkFilesTest, RandomNotesGiveTheDocumentsText) {
  // Notes made of the pieces real notes are made of, in random order.
  static const char *const pieces[] = {
      "word ",      "\\par ",        "\\line ",     "\\tab ",      "{\\b ",      "}",
      "{",          "\\intbl ",      "\\cell ",     "\\row ",      "\\pard ",    "\\trowd ",
      "\\cellx1 ",  "\\'e9",         "\\'0d",       "\\'0a",       "\\u8364?",   "\\uc0 ",
      "\\uc2 ",     "{\\*\\foo x}",  "\\v ",        "\\v0 ",       "{\\pict\\emfblip 00}",
      "\\nestcell ", "\\nestrow ",   "{\\field{\\*\\fldinst HYPERLINK \"a\"}{\\fldrslt l}}",
      "\\plain ",   "\\f1 ",         "\\emdash ",   "\\u13 ",      "\\u10 ",     "\\{",
  };
  // The fixed seed makes a failure repeatable with the same standard library. Another library may
  // map the generator's numbers to other pieces and so build other notes.
  std::mt19937 random(16);
  std::uniform_int_distribution<size_t> pick(0, std::size(pieces) - 1);
  std::uniform_int_distribution<int> length(1, 80);
  int inexact = 0;
  for (int n = 0; n < 3000; ++n) {
    // The font table gives \\f1 a symbol font to switch to. Braces are drawn at random too, so a
    // group may stay open, or the note's outer group may close before the last piece.
    QByteArray note = "{\\rtf1\\ansi{\\fonttbl{\\f0 A;}{\\f1\\fcharset2 Symbol;}}";
    for (int k = length(random); k > 0; --k) note += pieces[pick(random)];
    note += "}";
    const QString expected = DocumentText(note);
    // ASSERT stops at the first note that differs and prints its source, which can then be made a
    // named case in the table above.
    QString text;
    if (TRtfReader::ReadText(note, text)) {
      ASSERT_EQ(text, expected) << note.toStdString();
    } else {
      ++inexact;
    }
    QTextDocument scratch;
    // Here text still holds the first reading, so this call must replace it. It is checked for
    // every note, including those counted as inexact.
    TRtfReader::ReadText(note, text, scratch);
    ASSERT_EQ(text, expected) << note.toStdString();
  }
  // Only the few notes with a CR and an LF from two calls are left to the document.
  EXPECT_LT(inexact, 300);
}

TEST(RtfTextSinkFilesTest, CrAndLfOfTwoRunsAreLeftToTheDocument) {
  // Whether the CR and the LF fall in one run depends on formats, which the text does not have.
  ExpectSameText("{\\rtf1\\uc0 a{\\b\\u13}\\u10 b}", "FormatBetween", false);
  ExpectSameText("{\\rtf1\\uc0 a\\u13\\u10 b}", "SameFormat", false);
}

}  // namespace
