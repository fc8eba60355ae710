/*
 * Feeds notes to TRtfReader and checks the document it builds: displayed text, character and
 * paragraph formats, links, tables and pictures. Small notes are written inline in parameter
 * tables, while larger ones come from fixture files through Fixture(). ReadNote() turns the bytes
 * into a QTextDocument, Text() gives its displayed text, and FormatOf() and BlockFormatOf() look a
 * word up in that text and use its index as a document position. That lookup works because the
 * text holds one character per document position, a rule that has its own test. Further groups
 * cover MayShowAscii(), notes that are not RTF, and malformed or oversized notes.
 */
#include "RtfReader.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextTable>
#include <QUrl>
#include <functional>
#include <memory>

namespace {

// The caller owns the returned document. It has to outlive the tables and cursors taken from it,
// since those refer back into it.
std::unique_ptr<QTextDocument> ReadNote(const QByteArray &data) {
  auto document = std::make_unique<QTextDocument>();
  TRtfReader::Read(data, document.get());
  return document;
}

// OLV_TEST_DATA_DIR must be a string literal, because it is joined to "/" at compile time. A file
// that cannot be opened records a failure naming it but does not stop the test, which goes on with
// empty data.
QByteArray Fixture(const char *name) {
  QFile file(QStringLiteral(OLV_TEST_DATA_DIR "/") + QLatin1String(name));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
  return file.readAll();
}

// Paragraph breaks and line breaks inside a paragraph both come back as '\n', so expected strings
// can't tell the two apart; a test that cares has to compare blocks.
QString Text(const QTextDocument &document) {
  return TRtfReader::DisplayedText(document);
}

// The format of the first character of the first occurrence of word.
QTextCharFormat FormatOf(QTextDocument &document, const QString &word) {
  // The search is case-sensitive and takes the first match, so a word that also occurs earlier in
  // the note needs some neighbouring text to single it out. A word that is not found gives -1,
  // which records a failure and puts the cursor at position 0.
  const qsizetype at = Text(document).indexOf(word);
  EXPECT_GE(at, 0) << word.toStdString();
  QTextCursor cursor(&document);
  // QTextCursor::charFormat() describes the character before the cursor, hence the + 1. For a word
  // at index 6 the cursor goes to 7 and reports the character at 6; without it, the word's first
  // letter would get the format of the text before it.
  cursor.setPosition(static_cast<int>(at) + 1);
  return cursor.charFormat();
}

// Paragraph formats belong to blocks, so the position of the word's first character is enough to
// find the right one, with no shift by one as in FormatOf().
QTextBlockFormat BlockFormatOf(QTextDocument &document, const QString &word) {
  const qsizetype at = Text(document).indexOf(word);
  EXPECT_GE(at, 0) << word.toStdString();
  return document.findBlock(static_cast<int>(at)).blockFormat();
}

// ---------------------------------------------------------------------------------------------
// Displayed text of small notes.

struct TextCase {
  // The name becomes part of the test's name, so it must be unique in the table and made of
  // letters, digits and underscores. The note is a C string and ends at its first NUL byte; a note
  // that contains one needs a QByteArray with an explicit length, as the NulBytes case below does.
  const char *name;
  const char *note;
  const char16_t *text;
};

class RtfTextTest : public testing::TestWithParam<TextCase> {};

// Compares the whole displayed text, so stray characters from skipped destinations or control
// words fail a case just as missing ones do.
TEST_P(RtfTextTest, ShowsTheTextItsWriterMeant) {
  const TextCase &c = GetParam();
  auto document = ReadNote(QByteArray(c.note));
  EXPECT_EQ(Text(*document), QString::fromUtf16(c.text));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RtfTextTest,
    testing::Values(
        TextCase{"Paragraphs", R"({\rtf1 one\par two\par})", u"one\ntwo"},
        TextCase{"LastParagraphWithoutMark", R"({\rtf1 one\par two})", u"one\ntwo"},
        TextCase{"EmptyParagraphsKept", R"({\rtf1 a\par\par b\par})", u"a\n\nb"},
        TextCase{"BackslashBeforeLineEndIsParagraph", "{\\rtf1 a\\\nb}", u"a\nb"},
        TextCase{"LineEndsInSourceIgnored", "{\\rtf1 a\r\nb\nc}", u"abc"},
        TextCase{"EscapedCharacters", R"({\rtf1 \{x\} \\})", u"{x} \\"},
        TextCase{"SpecialCharacters",
                 R"({\rtf1 a\tab b\line c\~d\emdash e\endash f\bullet g\lquote h\rquote )"
                 R"(\ldblquote i\rdblquote\_j})",
                 u"a\tb\nc\u00a0d\u2014e\u2013f\u2022g\u2018h\u2019\u201ci\u201d\u2011j"},
        TextCase{"DelimitingSpaceIsNotText", R"({\rtf1 \b x\b0 y \i0  z})", u"xy  z"},
        TextCase{"UnknownWordIgnored", R"({\rtf1 a\foo123 b\xyzzy-7 c})", u"abc"},
        TextCase{"UnknownStarredDestinationSkipped",
                 R"({\rtf1 a{\*\foo hidden {\b nested}}b{\*\bkmkstart x}c})", u"abc"},
        TextCase{"UnknownPlainDestinationShown", R"({\rtf1 a{\foo b}c})", u"abc"},
        TextCase{"NonTextDestinationsSkipped",
                 R"({\rtf1{\fonttbl{\f0 Arial;}}{\colortbl;\red1\green2\blue3;})"
                 R"({\stylesheet{\s1 Heading;}}{\info{\title T}{\author A}})"
                 R"({\header H}{\footer F}{\*\generator G;}text})",
                 u"text"},
        TextCase{"UnicodeWithSkip", R"({\rtf1\uc1 a\u8364?b\u-3913?c\u70000 d})",
                 u"a\u20acb\uf0b7c\ufffd"},
        TextCase{"UnicodeSkipZero", R"({\rtf1\uc0 a\u8364 b})", u"a\u20acb"},
        TextCase{"UnicodeSkipCountsHexAndWords", R"({\rtf1\uc2 \u8364\'80\'80x\u8364\tab\par y})",
                 u"\u20acx\u20acy"},
        TextCase{"UnicodeSkipEndsWithGroup", R"({\rtf1\uc3 {\u8364}ab})", u"\u20acab"},
        TextCase{"UnicodeSurrogatePair", R"({\rtf1\uc1\u-10179?\u-8704?})", u"\U0001F600"},
        TextCase{"HexInWesternCodePage", R"({\rtf1\ansi caf\'e9 \'80\'85})",
                 u"caf\u00e9 \u20ac\u2026"},
        TextCase{"UnknownCodePageReadAsWestern", R"({\rtf1\ansi\ansicpg1 caf\'e9})", u"caf\u00e9"},
        TextCase{"UndefinedByteIsReplacement", R"({\rtf1\ansi a\'81b})", u"a\ufffdb"},
        TextCase{"CyrillicFontCharset",
                 R"({\rtf1\ansi{\fonttbl{\f0 Arial;}{\f1\fcharset204 Arial Cyr;}})"
                 R"(\f1\'cf\'f0\'e8\f0\'e9})",
                 u"\u041f\u0440\u0438\u00e9"},
        TextCase{"HiddenText", R"({\rtf1 a{\v hidden}b\v c\v0 d})", u"abd"},
        TextCase{"BinarySkippedByLength", "{\\rtf1 a\\bin4 {}\\\\b}", u"ab"},
        TextCase{
            "BulletsFromListText",
            R"({\rtf1{\listtext 1.\tab}one\par{\*\pn\pnlvlbody{\pntxta .}}{\pntext 2.\tab}two})",
            u"1.\tone\n2.\ttwo"},
        TextCase{"FieldShowsResult", R"({\rtf1 p{\field{\*\fldinst PAGE }{\fldrslt 3}}})", u"p3"},
        TextCase{"ObjectShowsResult",
                 R"({\rtf1 a{\object\objemb{\*\objclass Paint}{\objdata 0102}{\result b}}c})",
                 u"abc"},
        TextCase{"UnicodeAlternativeOfUpr", R"({\rtf1 {\upr{ansi text}{\*\ud{unicode text}}}})",
                 u"unicode text"},
        TextCase{"TextAfterTheNoteIgnored", R"({\rtf1 a}b)", u"a"},
        TextCase{"NestedCellsFlattened", R"({\rtf1 a\nestcell b\nestrow c})", u"a\tb\nc"}),
    [](const testing::TestParamInfo<TextCase> &info) { return info.param.name; });

// ---------------------------------------------------------------------------------------------
// Character and paragraph formats of a note written by a rich-text control.

struct FormatCase {
  // The word is UTF-8 and serves twice: as the text to look up in the fixture and, stripped to
  // letters and digits, as the start of the test's name. The predicate gets the format of the
  // word's first character.
  const char *word;
  std::function<bool(const QTextCharFormat &)> holds;
};

// The fixture is read once for the whole suite and shared by its cases, so a case must not change
// the document.
class RtfFormatTest : public testing::TestWithParam<FormatCase> {
 protected:
  // release() hands the document over to the static pointer, which makes TearDownTestSuite()
  // responsible for deleting it.
  static void SetUpTestSuite() { s_Document = ReadNote(Fixture("wordpad_formats.rtf")).release(); }
  static void TearDownTestSuite() { delete s_Document; }
  static QTextDocument *s_Document;
};
QTextDocument *RtfFormatTest::s_Document = nullptr;

// A failed predicate says nothing about the format it saw, so the word is added to the message to
// identify the case.
TEST_P(RtfFormatTest, CarriesTheFormat) {
  const FormatCase &c = GetParam();
  EXPECT_TRUE(c.holds(FormatOf(*s_Document, QString::fromUtf8(c.word)))) << c.word;
}

// The words are picked so that their first match is the wanted run. In "x2 H2O marked", "2 H"
// finds the raised 2, "2O" the lowered 2, and "O " the letter after it, which must be back on the
// baseline.
INSTANTIATE_TEST_SUITE_P(
    Cases, RtfFormatTest,
    testing::Values(
        FormatCase{"Plain",
                   [](const QTextCharFormat &f) {
                     // Text without emphasis must still carry the note's own font and size, and
                     // none of the formats the following words switch on.
                     return f.fontWeight() == QFont::Normal && !f.fontItalic() &&
                            !f.fontUnderline() && f.fontPointSize() == 11 &&
                            f.fontFamilies().toStringList() == QStringList{"Calibri"};
                   }},
        FormatCase{"bold", [](const QTextCharFormat &f) { return f.fontWeight() == QFont::Bold; }},
        FormatCase{"italic",
                   [](const QTextCharFormat &f) {
                     // The weight is checked too, because "italic" follows "bold" and must not
                     // inherit it.
                     return f.fontItalic() && f.fontWeight() == QFont::Normal;
                   }},
        FormatCase{"under", [](const QTextCharFormat &f) { return f.fontUnderline(); }},
        FormatCase{
            "strike",
            [](const QTextCharFormat &f) { return f.fontStrikeOut() && !f.fontUnderline(); }},
        FormatCase{
            "red",
            [](const QTextCharFormat &f) { return f.foreground().color() == QColor(255, 0, 0); }},
        FormatCase{"big",
                   [](const QTextCharFormat &f) {
                     // "big" comes after the red word. It must have no foreground at all, not an
                     // explicit black, so that the colour of the surrounding view can apply.
                     return f.fontPointSize() == 16 && !f.hasProperty(QTextFormat::ForegroundBrush);
                   }},
        FormatCase{"arial",
                   [](const QTextCharFormat &f) {
                     return f.fontFamilies().toStringList() == QStringList{"Arial"};
                   }},
        FormatCase{"2 H",
                   [](const QTextCharFormat &f) {
                     return f.verticalAlignment() == QTextCharFormat::AlignSuperScript;
                   }},
        FormatCase{"2O",
                   [](const QTextCharFormat &f) {
                     return f.verticalAlignment() == QTextCharFormat::AlignSubScript;
                   }},
        FormatCase{"O ",
                   [](const QTextCharFormat &f) {
                     return f.verticalAlignment() == QTextCharFormat::AlignNormal;
                   }},
        FormatCase{"marked",
                   [](const QTextCharFormat &f) {
                     return f.background().color() == QColor(255, 255, 0);
                   }}),
    [](const testing::TestParamInfo<FormatCase> &info) {
      // Test names accept letters, digits and underscores, so the space in words such as "2 H" is
      // dropped. The index keeps the results unique: "2 H" at index 8 becomes "2H8".
      std::string name;
      // The cast keeps bytes above 127 from reaching std::isalnum() as negative values, for which
      // its behaviour is undefined.
      for (const char *p = info.param.word; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
      return name + std::to_string(info.index);
    });

TEST(RtfReaderTest, ParagraphFormatsOfARichTextControl) {
  auto document = ReadNote(Fixture("wordpad_formats.rtf"));
  // U+2028 in the expected text marks the one break that is a line break inside a paragraph. The
  // displayed text has '\n' there as well, so it is replaced before comparing.
  EXPECT_EQ(
      Text(*document),
      u"Plain bold italic under strike\n"
      u"red big arial x2 H2O marked\n"
      u"\u2022\tfirst item\n"
      u"\u2022\tsecond item\n"
      u"centered\n"
      u"right\u2028next line\n"
      u"caf\u00e9 \u20ac \u201cquoted\u201d a\u00a0b\tc\u2014d"_qs.replace(QChar(0x2028), u'\n'));
  EXPECT_EQ(BlockFormatOf(*document, "centered").alignment(), Qt::AlignHCenter);
  // Tested as a flag because a right alignment may be combined with others, such as
  // Qt::AlignAbsolute.
  EXPECT_TRUE(BlockFormatOf(*document, "right").alignment() & Qt::AlignRight);
  const QTextBlockFormat item = BlockFormatOf(*document, "first item");
  // Lengths turn from twips into pixels at 15 to 1, that is 1440 twips to an inch shown at 96
  // pixels: 720 / 15 = 48, and the negative first-line indent -360 / 15 = -24.
  EXPECT_EQ(item.leftMargin(), 48);   // 720 twips
  EXPECT_EQ(item.textIndent(), -24);  // -360 twips
  EXPECT_EQ(item.lineHeightType(), QTextBlockFormat::ProportionalHeight);
  // Fractions of a pixel are kept: 200 twips are 13.33 pixels, and a value rounded to 13 would
  // fail this exact comparison.
  EXPECT_EQ(BlockFormatOf(*document, "Plain").bottomMargin(), 200 / 15.0);
  // \line breaks the line inside its paragraph.
  EXPECT_EQ(document->findBlock(static_cast<int>(Text(*document).indexOf("next"))),
            document->findBlock(static_cast<int>(Text(*document).indexOf("right"))));
}

// In code page 936 a Chinese character takes two bytes, so the reader has to pair bytes before
// decoding them, in the text and in the font table alike.
TEST(RtfReaderTest, DoubleByteCodePage936) {
  auto document = ReadNote(Fixture("word_cp936.rtf"));
  // \uc2 skips both bytes of the double-byte fallback after \u.
  EXPECT_EQ(Text(*document), u"\u4e2d\u6587Text\u6d4b\u8bd5\n\u4e2d\u6587\u7c97\u4f53");
  const QTextCharFormat bold = FormatOf(*document, u"\u7c97\u4f53"_qs);
  EXPECT_EQ(bold.fontWeight(), QFont::Bold);
  EXPECT_EQ(bold.foreground().color(), QColor(0, 0, 255));
  // The font's name is written in its own character set.
  EXPECT_EQ(bold.fontFamilies().toStringList(), QStringList{u"\u5b8b\u4f53"_qs});
}

// A link's target is kept in the anchor's href as the note wrote it, so %20 stays encoded, and a
// target inside the note appears as "#" and its name. The text between and after the links must
// not be an anchor, which shows that the link format ends with its field.
TEST(RtfReaderTest, HyperlinkFieldsBecomeLinks) {
  auto document = ReadNote(Fixture("word_hyperlink_table.rtf"));
  const QString text = Text(*document);
  EXPECT_TRUE(text.startsWith(u"See the top or example and 1.\n"_qs)) << text.toStdString();
  const QTextCharFormat top = FormatOf(*document, "the top");
  EXPECT_TRUE(top.isAnchor());
  EXPECT_EQ(top.anchorHref(), "#top");
  const QTextCharFormat example = FormatOf(*document, "example");
  EXPECT_TRUE(example.isAnchor());
  EXPECT_EQ(example.anchorHref(), "http://example.com/a%20b?x=1");
  EXPECT_FALSE(FormatOf(*document, " or ").isAnchor());
  EXPECT_FALSE(FormatOf(*document, "1.").isAnchor());
}

TEST(RtfReaderTest, TablesBecomeTables) {
  auto document = ReadNote(Fixture("word_hyperlink_table.rtf"));
  const qsizetype at = Text(*document).indexOf("Name");
  QTextCursor cursor(document.get());
  // currentTable() returns the innermost table around the cursor, or null outside one, so placing
  // the cursor on a word tells whether that word landed in a table.
  cursor.setPosition(static_cast<int>(at));
  QTextTable *table = cursor.currentTable();
  // Stops the test here, since everything below uses the pointer.
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->rows(), 2);
  EXPECT_EQ(table->columns(), 2);
  // Selects from the cell's first to its last position. selectedText() separates paragraphs with
  // U+2029, which is turned into '\n' so that a cell with two paragraphs can be compared with an
  // ordinary string.
  auto cellText = [&](int row, int column) {
    QTextTableCell cell = table->cellAt(row, column);
    QTextCursor c = cell.firstCursorPosition();
    c.setPosition(cell.lastPosition(), QTextCursor::KeepAnchor);
    return c.selectedText().replace(QChar::ParagraphSeparator, u'\n');
  };
  EXPECT_EQ(cellText(0, 0), "Name");
  EXPECT_EQ(cellText(0, 1), "Value");
  EXPECT_EQ(cellText(1, 0), "Price");
  EXPECT_EQ(cellText(1, 1), u"\u20ac 5\ntwo lines"_qs);
  EXPECT_EQ(FormatOf(*document, "Value").fontWeight(), QFont::Bold);
  // The second paragraph of a cell keeps its own alignment, so paragraph formats are applied
  // inside cells and not just to the text around the table.
  EXPECT_TRUE(BlockFormatOf(*document, "two lines").alignment() & Qt::AlignRight);
  // The paragraph after the table is outside it.
  cursor.setPosition(static_cast<int>(Text(*document).indexOf("Quotes")));
  EXPECT_EQ(cursor.currentTable(), nullptr);
  EXPECT_TRUE(Text(*document).endsWith(u"Quotes: \u201csmart\u201d and \u20ac."_qs));
}

TEST(RtfReaderTest, PicturesShownOrPlaceheld) {
  auto document = ReadNote(Fixture("libreoffice_picture.rtf"));
  // A picture takes up one U+FFFC in the text. The words after that character tell the two
  // pictures apart in the lookups below.
  EXPECT_EQ(Text(*document), u"Before picture \ufffc after picture.\nMetafile \ufffcend."_qs);
  const QTextCharFormat png = FormatOf(*document, u"\ufffc after"_qs);
  ASSERT_TRUE(png.isImageFormat());
  const QTextImageFormat image = png.toImageFormat();
  // The size comes from the note and is converted like other lengths: 60 / 15 = 4 pixels.
  EXPECT_EQ(image.width(), 4);  // 60 twips
  EXPECT_EQ(image.height(), 3);
  // The image format holds just a name; the pixels are a document resource stored under that name
  // as a URL. Checking the type first makes sure that value<QImage>() below has an image to
  // return.
  const QVariant resource = document->resource(QTextDocument::ImageResource, QUrl(image.name()));
  ASSERT_EQ(resource.typeId(), QMetaType::QImage);
  const QImage decoded = resource.value<QImage>();
  EXPECT_EQ(decoded.size(), QSize(4, 3));
  EXPECT_EQ(decoded.pixelColor(1, 1), QColor(255, 0, 0));

  const QTextCharFormat emf = FormatOf(*document, u"\ufffcend"_qs);
  ASSERT_TRUE(emf.isImageFormat());
  // The metafile needs a name of its own, otherwise both positions would show the same resource.
  EXPECT_NE(emf.toImageFormat().name(), image.name());
  EXPECT_EQ(emf.toImageFormat().width(), 100);
  EXPECT_TRUE(
      document->resource(QTextDocument::ImageResource, QUrl(emf.toImageFormat().name())).isValid());
}

TEST(RtfReaderTest, PictureClaimingHugeSizeIsNotDecodedInFull) {
  // A valid PNG header that claims 100,000 x 100,000 pixels, followed by a few bytes of data.
  const QByteArray note =
      "{\\rtf1 a{\\pict\\pngblip "
      "89504e470d0a1a0a0000000d49484452000186a0000186a0080200000027309c9f0000000d49444154789c6360"
      "1805c40200012c0001078ac62e0000000049454e44ae426082}b}";
  auto document = ReadNote(note);
  // The picture still holds its place in the text, so the characters after it keep their positions
  // even though its data is incomplete.
  EXPECT_EQ(Text(*document), u"a\ufffcb"_qs);
  const QTextCharFormat picture = FormatOf(*document, u"\ufffc"_qs);
  ASSERT_TRUE(picture.isImageFormat());
  const QVariant resource =
      document->resource(QTextDocument::ImageResource, QUrl(picture.toImageFormat().name()));
  ASSERT_EQ(resource.typeId(), QMetaType::QImage);
  const QImage shown = resource.value<QImage>();
  // Widened to 64 bits before multiplying: 100,000 x 100,000 is 10,000,000,000, which overflows an
  // int and could make an oversized image pass. The limit is 16,777,216 pixels.
  EXPECT_LE(qint64(shown.width()) * shown.height(), qint64(4096) * 4096);
  // The width used for layout is bounded separately, because it is stored in the format and not
  // taken from the image.
  EXPECT_LE(picture.toImageFormat().width(), 4096);
}

TEST(RtfReaderTest, DisplayedTextMatchesDocumentPositions) {
  // Searches select what they find by position, so each character must stand at its position.
  auto document = ReadNote(Fixture("word_hyperlink_table.rtf"));
  const QString text = Text(*document);
  // characterCount() includes the separator that ends the last block, which the displayed text
  // leaves out. The check stops the test on a mismatch, so the loop does not run past the end of
  // the document.
  ASSERT_EQ(text.size(), document->characterCount() - 1);
  for (int i = 0; i < text.size(); ++i) {
    const QChar c = document->characterAt(i);
    // Where the text has '\n' the document holds a different character, such as U+2029 between
    // paragraphs or U+2028 for a line break, so those positions are not compared.
    if (text[i] != u'\n') {
      EXPECT_EQ(c, text[i]) << i;
    }
  }
}

TEST(RtfReaderTest, MayShowAsciiNeverMissesAShownCharacter) {
  // A search skips the notes for which this says no, so it must say yes wherever the reader
  // shows the character, whichever way the note writes it; and no where it cannot be.
  struct Case {
    // otherCase asks for the letter in either case. The last field is the exact answer expected,
    // which may be yes for a character the note does not show, as in the '_' case.
    const char *note;
    char c;
    bool otherCase;
    bool may;
  };
  const Case cases[] = {
      {"{\\rtf1 Zebra}", 'Z', false, true},
      {"{\\rtf1 \\'5aebra}", 'Z', false, true},
      {"{\\rtf1 \\'5Aebra}", 'Z', false, true},
      {"{\\rtf1 \\u90?ebra}", 'Z', false, true},
      {"{\\rtf1 \\uc0\\u-65446 ebra}", 'Z', false, true},
      {"{\\rtf1 {\\b Z}ebra}", 'Z', false, true},
      {"{\\rtf1 zebra}", 'Z', false, false},
      {"{\\rtf1 zebra}", 'Z', true, true},
      {"{\\rtf1 \\'7aebra}", 'Z', true, true},
      {"{\\rtf1 \\'5bebra\\'5 ebra}", 'Z', true, false},
      {"{\\rtf1\\ansicpg932 \\'82\\'61}", 'B', true, false},  // a full-width letter
      {"{\\rtf1 abc\\par def}", '7', false, false},
      {"{\\rtf1 \\'37}", '7', false, true},
      {"Zebra", 'Z', false, true},
      {"zebra", 'Z', false, false},
      {"{\\rtf1 abc}", '_', false, true},  // not a letter or digit: never skipped
  };
  for (const Case &c : cases) {
    const QByteArray note(c.note);
    QString shown;
    QTextDocument scratch;
    TRtfReader::ReadText(note, shown, scratch);
    // Reads the note for real, so that the expected answer can be checked against what is actually
    // shown.
    const bool holds = shown.contains(QLatin1Char(c.c), c.otherCase ? Qt::CaseInsensitive : Qt::CaseSensitive);
    EXPECT_EQ(TRtfReader::MayShowAscii(std::string_view(c.note), c.c, c.otherCase), c.may) << c.note;
    if (holds) {
      // Checks the table itself, in one direction: a shown character requires a yes, but a yes
      // does not require a shown character. A needless yes costs a search some time, while a wrong
      // no would lose a match.
      EXPECT_TRUE(c.may) << c.note << " shows " << c.c;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Notes that are not RTF.

struct PlainCase {
  const char *name;
  QByteArray note;
  const char16_t *text;
};

class PlainNoteTest : public testing::TestWithParam<PlainCase> {};

// A note counts as RTF only if it begins with the RTF header, so what looks like control words
// here must appear literally.
TEST_P(PlainNoteTest, ShownAsText) {
  auto document = ReadNote(GetParam().note);
  EXPECT_EQ(Text(*document), QString::fromUtf16(GetParam().text));
  // The first character must have no font weight set, not even a normal one, which leaves plain
  // notes to the default attributes.
  EXPECT_FALSE(FormatOf(*document, Text(*document).left(1)).hasProperty(QTextFormat::FontWeight));
}

// The bytes c3 a9 are valid UTF-8 and become one letter, whereas a lone e9 is not and is read as
// Western text. "\r\n", "\r" and "\n" each become one break, and a break at the very end is kept,
// unlike the last \par of an RTF note. In AlmostRtf, a leading space is enough to make the note
// plain.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlainNoteTest,
    testing::Values(PlainCase{"Utf8", QByteArray("caf\xc3\xa9 {\\b x}"), u"caf\u00e9 {\\b x}"},
                    PlainCase{"Western", QByteArray("caf\xe9\r\nline\rthree\n"),
                              u"caf\u00e9\nline\nthree\n"},
                    PlainCase{"AlmostRtf", QByteArray(" {\\rtf1 \\b x}"), u" {\\rtf1 \\b x}"}),
    [](const testing::TestParamInfo<PlainCase> &info) { return info.param.name; });

// ---------------------------------------------------------------------------------------------
// Hostile notes: each must be read to its end without a crash, and what text it has is shown.

QByteArray Repeated(const char *piece, int times) {
  // Keeps notes of several hundred kilobytes out of the source. The count is in pieces, not bytes.
  return QByteArray(piece).repeated(times);
}

// The note is a function so that the large ones are built when their test runs, not when the
// tables are set up. The result is judged by a predicate, because some damaged notes have just
// part of their text fixed.
struct HostileCase {
  const char *name;
  std::function<QByteArray()> note;
  std::function<bool(const QString &)> shows;
};

class HostileNoteTest : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileNoteTest, ReadsWithoutHarm) {
  auto document = ReadNote(GetParam().note());
  const QString text = Text(*document);
  // The message is cut to 200 characters, since some of these notes show tens of thousands.
  EXPECT_TRUE(GetParam().shows(text)) << text.left(200).toStdString();
}

// Two results follow from counting. In DeeplyNestedSkippedDestination one brace closes the
// innermost of 200,000 groups, so "b" is still inside the skipped destination and "a" remains. In
// ManyParagraphs the last of 100,000 \par words adds no empty paragraph, which leaves 99,999
// breaks. HugeUnicodeSkip relies on the skip ending with its group: "bcd" is swallowed, but "e" is
// shown.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostileNoteTest,
    testing::Values(
        HostileCase{"HundredThousandNestedGroups",
                    [] {
                      // Handling each group by a recursive call could exhaust the stack at this
                      // depth, so this case guards the way nesting is tracked.
                      return "{\\rtf1 a" + Repeated("{", 100000) + "deep" + Repeated("}", 100000) +
                             "b}";
                    },
                    [](const QString &t) { return t == "adeepb"; }},
        HostileCase{
            "DeepFormatsDoNotLeakOut",
            [] { return "{\\rtf1 " + Repeated("{\\b ", 5000) + "x" + Repeated("}", 5000) + "y}"; },
            [](const QString &t) { return t == "xy"; }},
        HostileCase{"DeeplyNestedSkippedDestination",
                    [] { return "{\\rtf1 a{\\*\\foo " + Repeated("{", 200000) + "}b"; },
                    [](const QString &t) { return t == "a"; }},
        HostileCase{"UnbalancedClosingBraces", [] { return QByteArray("{\\rtf1 a}}}}}}b"); },
                    [](const QString &t) { return t == "a"; }},
        HostileCase{"UnclosedGroups",
                    [] { return QByteArray("{\\rtf1 a{\\b b{\\i c{\\pict\\pngblip 89504e"); },
                    [](const QString &t) { return t.startsWith("abc"); }},
        HostileCase{"ThirtyDigitNumbers",
                    [] {
                      // Thirty digits exceed a 64-bit integer, so number parsing has to cope with
                      // overflow for every kind of word used here: sizes, characters, fonts,
                      // colours, indents, cell edges and picture widths. The predicate fixes the
                      // start and end of the text and leaves open what comes between.
                      const QByteArray n = "123456789012345678901234567890";
                      return "{\\rtf1 a\\fs" + n + " b\\u" + n + " \\f" + n + " c\\cf-" + n +
                             " d\\li" + n + " e\\trowd\\cellx" + n +
                             "\\intbl f\\cell\\row\\pard\\picw" + n + " g}";
                    },
                    [](const QString &t) { return t.startsWith("ab") && t.endsWith("g"); }},
        HostileCase{"TruncatedHex", [] { return QByteArray("{\\rtf1 a\\'"); },
                    [](const QString &t) { return t == "a"; }},
        HostileCase{"TruncatedHexOneDigit", [] { return QByteArray("{\\rtf1 a\\'4"); },
                    [](const QString &t) { return t == u"a\u0004"_qs; }},
        HostileCase{"HexWithoutDigits",
                    [] { return "{\\rtf1 a" + Repeated("\\'", 100000) + " x}"; },
                    [](const QString &t) { return t == "a x"; }},
        HostileCase{"HugeUnicodeSkip",
                    [] { return QByteArray("{\\rtf1 {\\uc999999999999 \\u65 bcd}e}"); },
                    [](const QString &t) { return t == "Ae"; }},
        HostileCase{"TruncatedDoubleByte",
                    [] { return QByteArray("{\\rtf1\\ansi\\ansicpg936 a\\'d6}"); },
                    [](const QString &t) { return t == u"a\ufffd"_qs; }},
        HostileCase{"BinaryLongerThanTheNote",
                    [] { return QByteArray("{\\rtf1 a\\bin1000000 {}}}"); },
                    [](const QString &t) { return t == "a"; }},
        HostileCase{"NegativeBinary", [] { return QByteArray("{\\rtf1 a\\bin-5 b}"); },
                    [](const QString &t) { return t == "ab"; }},
        HostileCase{"TrailingBackslash", [] { return QByteArray("{\\rtf1 a\\"); },
                    [](const QString &t) { return t == "a"; }},
        HostileCase{"LongControlWord",
                    [] { return "{\\rtf1 a\\" + Repeated("b", 100000) + "1 c}"; },
                    [](const QString &t) { return t == "ac"; }},
        HostileCase{"WideTableRow",
                    [] { return "{\\rtf1\\intbl " + Repeated("x\\cell ", 10000) + "\\row}"; },
                    [](const QString &t) { return t.count(u'x') == 10000; }},
        HostileCase{"LongTable",
                    [] { return "{\\rtf1\\intbl " + Repeated("x\\cell\\row ", 20000) + "}"; },
                    [](const QString &t) { return t.count(u'x') == 20000; }},
        HostileCase{"ManyParagraphs", [] { return "{\\rtf1 " + Repeated("\\par ", 100000) + "}"; },
                    [](const QString &t) { return t.size() == 99999; }},
        HostileCase{
            "FieldInstructionWithoutEnd",
            [] { return "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"" + Repeated("a", 100000); },
            [](const QString &t) { return t.isEmpty(); }},
        HostileCase{"PictureWithGarbage",
                    [] {
                      // The hex data is broken up by "zz" and by a \bin run whose three bytes are
                      // "abc", and the stated sizes are negative and huge. Each unusable picture
                      // still yields one U+FFFC, and none of its data leaks into the text.
                      return QByteArray(
                          "{\\rtf1{\\pict\\pngblip\\picwgoal-5\\pichgoal999999999 89504e470d0a1a0a"
                          "zz\\bin3 abc}x{\\pict\\jpegblip ffd8ff}y}");
                    },
                    [](const QString &t) { return t == u"\ufffcx\ufffcy"_qs; }},
        HostileCase{"NulBytes", [] { return QByteArray("{\\rtf1 a\0b}", 11); },
                    [](const QString &t) { return t == "ab"; }}),
    [](const testing::TestParamInfo<HostileCase> &info) { return info.param.name; });

}  // namespace
