// The link table as the viewer reads it from real documents written by the engine.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <unistd.h>

#include <vector>

#include "LoadFolderLinks.h"
#include "TTestDocument.h"
#include "TVSK_DllWrapper.h"
#include "__TFolderLinks.h"

namespace {

// The final backslash belongs to each path, since paths compare as whole texts. C lies below A,
// which lets tests show that a link of one is not a link of the other.
const QString A = "\\Organizer\\data\\A\\";
const QString B = "\\Organizer\\data\\B\\";
const QString C = "\\Organizer\\data\\A\\C\\";

// Every link as "first|second", in table order.
QStringList Links(const __TFolderLinks &table) {
  // Joins the paths with a bar and keeps their spelling, so a comparison also checks order,
  // direction and letter case.
  QStringList links;
  for (int32_t i = 0; i < table.Count(); ++i)
    links << table.At(i)->First + "|" + table.At(i)->Second;
  return links;
}

// One table file and what must come out of it. The number of expected links is also the expected
// return value of LoadFolderLinks.
struct TTableCase {
  const char *name;
  QByteArray table;  // the file's content
  QStringList links;
};

// GoogleTest finds this by argument type and prints the case's name instead of the raw bytes of
// the struct.
void PrintTo(const TTableCase &c, std::ostream *os) { *os << c.name; }

// Must stay below A, B and C, which its entries use: globals of one source file are initialised
// from top to bottom. Where a pair repeats, the expected text is the first line's spelling. In
// MalformedLinesSkipped six lines give nothing, among them one whose second path is blank although
// a third follows, and the seventh loads without a line end.
const TTableCase TableCases[] = {
    {"LfLines", "\\Organizer\\data\\A\\<::>\\Organizer\\data\\B\\\n"
                "\\Organizer\\data\\A\\C\\<::>\\Organizer\\data\\A\\\n",
     {A + "|" + B, C + "|" + A}},
    {"CrLfAndCrLines", "\\Organizer\\data\\A\\<::>\\Organizer\\data\\B\\\r\n"
                       "\\Organizer\\data\\B\\<::>\\Organizer\\data\\A\\C\\\r"
                       "\\Organizer\\data\\A\\C\\<::>\\Organizer\\data\\A\\\r\n",
     {A + "|" + B, B + "|" + C, C + "|" + A}},
    {"BothDirectionsLoadOnce", "\\Organizer\\data\\A\\<::>\\Organizer\\data\\B\\\n"
                               "\\Organizer\\data\\B\\<::>\\Organizer\\data\\A\\\n",
     {A + "|" + B}},
    {"DuplicateInOtherCase", "\\Organizer\\data\\A\\<::>\\Organizer\\data\\B\\\n"
                             "\\organizer\\DATA\\a\\<::>\\Organizer\\data\\b\\\n",
     {A + "|" + B}},
    {"SelfLinkInOtherCaseDropped", "\\Organizer\\data\\A\\<::>\\ORGANIZER\\data\\a\\\n", {}},
    {"BlanksTabsAndControlsTrimmed",
     "  \t\\Organizer\\data\\A\\\t<::> \\Organizer\\data\\B\\ \x01\r\n", {A + "|" + B}},
    {"TextAfterSecondSeparatorIgnored",
     "\\Organizer\\data\\A\\<::>\\Organizer\\data\\B\\<::>\\Organizer\\data\\A\\C\\\n",
     {A + "|" + B}},
    {"MalformedLinesSkipped", "\n"
                              "   \r\n"
                              "no separator here\n"
                              "<::>\\Organizer\\data\\B\\\n"
                              "\\Organizer\\data\\A\\<::>\n"
                              "\\Organizer\\data\\A\\<::>  \t <::>\\Organizer\\data\\B\\\n"
                              "\\Organizer\\data\\A\\C\\<::>\\Organizer\\data\\B\\",
     {C + "|" + B}},
    {"MissingItemKept", "\\Organizer\\data\\A\\<::>\\Organizer\\data\\Gone\\\n",
     {A + "|\\Organizer\\data\\Gone\\"}},
    {"Utf8Paths", "\\Organizer\\data\\\xc3\x84pfel\\<::>\\Organizer\\data\\B\\\n",
     {QString::fromUtf8("\\Organizer\\data\\\xc3\x84pfel\\") + "|" + B}},
    {"EmptyTable", "", {}},
};

// Serves both TEST_P and TEST_F. The TEST_F tests have no parameter and must not call GetParam.
class TFolderLinksDocument : public ::testing::TestWithParam<TTableCase> {
 protected:
  void SetUp() override {
    // A fatal failure here makes GoogleTest skip the test body, so tests can use Dir and Dll
    // without checking them.
    ASSERT_TRUE(Dir.isValid());
    Dll = std::make_unique<TVSK_DllWrapper>(OLV_ENGINE_PATH);
  }
  // A document with the items A, A\C and B and, unless table is null, a link table.
  QString Make(const QByteArray *table) {
    const QString path = Dir.filePath("links.olv");
    TTestDocument doc(*Dll, path);
    // EXPECT is used because ASSERT can't stand in a function that returns a value. The && adds A
    // before its child A\C and stops at the first failure.
    EXPECT_TRUE(doc.AddItem("A") && doc.AddItem("A\\C") && doc.AddItem("B"));
    // A null pointer means no table file at all, while an empty array writes an empty one; the
    // EmptyTable case and NoTableIsAnEmptyTable cover the two.
    if (table) {
      EXPECT_TRUE(doc.AddFile("", __TFolderLinks::TableFileName, *table));
    }
    EXPECT_TRUE(doc.Finish());
    return path;
  }
  // The caller closes the handle; 0 means that the document didn't open.
  vsk_handle Open(const QString &path) {
    return Dll->vsk_open_ex(path.toUtf8().constData(), VSK_MODE_READONLY, nullptr, 0);
  }

  QTemporaryDir Dir;
  std::unique_ptr<TVSK_DllWrapper> Dll;
};

TEST_P(TFolderLinksDocument, LoadsTheLinesThatNameTwoItems) {
  const TTableCase &c = GetParam();
  const vsk_handle document = Open(Make(&c.table));
  ASSERT_NE(document, 0);
  __TFolderLinks table;
  // This Add also sets the modified flag, so the check of Modified below shows that loading clears
  // it.
  table.Add("\\Organizer\\data\\old\\", "\\Organizer\\data\\older\\");  // replaced by the load
  EXPECT_EQ(LoadFolderLinks(table, Dll.get(), document), c.links.size());
  EXPECT_EQ(Links(table), c.links);
  EXPECT_FALSE(table.Modified());
  Dll->vsk_close(document);
}

// The case name becomes the end of the test name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Tables, TFolderLinksDocument, ::testing::ValuesIn(TableCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(TFolderLinksDocument, NoTableIsAnEmptyTable) {
  const vsk_handle document = Open(Make(nullptr));
  ASSERT_NE(document, 0);
  __TFolderLinks table;
  table.Add(A, B);
  // A document without a table is a normal result, 0, unlike the -1 for no document. The link
  // added before is dropped all the same.
  EXPECT_EQ(LoadFolderLinks(table, Dll.get(), document), 0);
  EXPECT_EQ(table.Count(), 0);
  Dll->vsk_close(document);
}

// Tries a zero handle with a real engine, then a null engine with a nonzero handle. Either one is
// enough for -1, and the old link is gone.
TEST_F(TFolderLinksDocument, NoDocumentIsMinusOne) {
  __TFolderLinks table;
  table.Add(A, B);
  EXPECT_EQ(LoadFolderLinks(table, Dll.get(), 0), -1);
  EXPECT_EQ(LoadFolderLinks(table, nullptr, 1), -1);
  EXPECT_EQ(table.Count(), 0);
}

TEST_F(TFolderLinksDocument, LeavesNoTemporaryFileBehind) {
  const QByteArray content = "\\Organizer\\data\\A\\<::>\\Organizer\\data\\B\\\n";
  const vsk_handle document = Open(Make(&content));
  ASSERT_NE(document, 0);
  const QString folder = QDir::tempPath() + QString("/olvview-%1").arg(getuid());
  // Listed after the document is opened, so that only files left by the loading itself can make a
  // difference. A folder that doesn't exist lists as empty both times.
  const QStringList before = QDir(folder).entryList(QDir::Files);
  __TFolderLinks table;
  EXPECT_EQ(LoadFolderLinks(table, Dll.get(), document), 1);
  EXPECT_EQ(QDir(folder).entryList(QDir::Files), before);
  Dll->vsk_close(document);
}

// A file is read in pieces; lines, and CR LF pairs, that straddle two pieces load as in one
// piece of text.
TEST(TFolderLinks, FileReadInPiecesLoadsAsOneText) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  constexpr qsizetype Piece = 256 * 1024;
  // Places the CR around a piece's edge. At Piece - 1 the CR ends the first piece and the LF
  // begins the second; at Piece - 2 the whole pair ends the first piece; at Piece the pair begins
  // the second; 2 * Piece - 1 splits it at the next edge.
  for (const qsizetype crAt : {Piece - 1, Piece - 2, Piece, 2 * Piece - 1}) {
    QByteArray text;
    int n = 0;
    // Lines of varying length up to the chosen place, where a CR LF falls.
    while (text.size() < crAt - 200) {
      text += "\\Organizer\\data\\Item " + QByteArray::number(n) + "\\<::>"
              "\\Organizer\\data\\Other " + QByteArray::number(n * 7) + "\\\r\n";
      ++n;
    }
    QByteArray last = "\\Organizer\\data\\Last\\<::>\\Organizer\\data\\";
    // Fills the line with x up to crAt; the 1 taken off leaves room for the closing backslash.
    last += QByteArray(crAt - text.size() - last.size() - 1, 'x') + "\\";
    text += last + "\r\n\\Organizer\\data\\After\\<::>\\Organizer\\data\\B\\";
    // Checks the arithmetic above, as a CR elsewhere would let the test pass without meeting the
    // edge.
    ASSERT_EQ(text.indexOf("\r\n\\Organizer\\data\\After"), crAt);
    const QString path = dir.filePath("table.txt");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    __TFolderLinks fromText, fromFile;
    fromText.LoadFromText(text);
    // The n numbered lines plus Last and After. Every numbered line joins a different pair, so
    // none is dropped as a repeat.
    EXPECT_EQ(fromFile.LoadFromFile(path), n + 2);
    EXPECT_EQ(Links(fromFile), Links(fromText));
    // 25 is the length of "\Organizer\data\Last\" (21) plus the separator (4). Last follows n
    // lines, so its index is n.
    EXPECT_EQ(fromFile.At(n)->Second.size(), last.size() - 25);  // the straddling line is whole
  }
  __TFolderLinks missing;
  missing.Add(A, B);
  EXPECT_EQ(missing.LoadFromFile(dir.filePath("missing.txt")), -1);
  EXPECT_EQ(missing.Count(), 0);
}

// ---- the table's queries ----

TEST(TFolderLink, OtherEndAndInvolves) {
  const __TFolderLink link{A, B};
  EXPECT_EQ(link.OtherEnd(A), B);
  EXPECT_EQ(link.OtherEnd(B), A);
  EXPECT_EQ(link.OtherEnd(QString(A).toLower()), B);  // without regard to case
  // C begins with A's text, but only a whole path matches.
  EXPECT_EQ(link.OtherEnd(C), QString());
  EXPECT_EQ(link.OtherEnd("\\Organizer\\data\\A"), QString());  // no final backslash
  EXPECT_TRUE(link.Involves("\\organizer\\data\\b\\"));
  EXPECT_FALSE(link.Involves(C));
}

// A refused self link returns false and leaves the modified flag off, while a pair already present
// returns true and leaves the count as it was.
TEST(TFolderLinks, AddRefusesSelfLinksAndKeepsOneLinkPerPair) {
  __TFolderLinks table;
  EXPECT_FALSE(table.Add(A, QString(A).toUpper()));
  EXPECT_FALSE(table.Modified());
  EXPECT_TRUE(table.Add(A, B));
  EXPECT_TRUE(table.Modified());
  EXPECT_TRUE(table.Add(QString(B).toLower(), A));  // already there: true, nothing added
  EXPECT_EQ(table.Count(), 1);
  EXPECT_TRUE(table.Contains(B, A));
  EXPECT_TRUE(table.Contains(QString(A).toUpper(), B));
  EXPECT_FALSE(table.Contains(A, C));
  // A is in the table, but no link joins it with itself.
  EXPECT_FALSE(table.Contains(A, A));
  EXPECT_EQ(table.At(-1), nullptr);
  EXPECT_EQ(table.At(1), nullptr);
  table.Clear();
  EXPECT_EQ(table.Count(), 0);
  EXPECT_FALSE(table.Modified());
  EXPECT_FALSE(table.Contains(A, B));
}

TEST(TFolderLinks, LinksOfListsTableOrderWithoutRegardToCase) {
  __TFolderLinks table;
  const QString D = "\\Organizer\\data\\D\\";
  table.Add(A, B);  // 0
  table.Add(B, C);  // 1
  table.Add(C, A);  // 2
  table.Add(D, A);  // 3
  table.Add(B, D);  // 4
  // The 99 must vanish: LinksOf replaces the vector's content rather than adding to it.
  std::vector<int32_t> indexes{99};
  EXPECT_EQ(table.LinksOf(QString(A).toLower(), indexes), 3);
  // A is first in link 0 and second in links 2 and 3, and the indexes still come in table order.
  EXPECT_EQ(indexes, (std::vector<int32_t>{0, 2, 3}));
  EXPECT_EQ(table.LinksOf(B, indexes), 3);
  EXPECT_EQ(indexes, (std::vector<int32_t>{0, 1, 4}));
  EXPECT_EQ(table.LinksOf("\\Organizer\\data\\E\\", indexes), 0);
  EXPECT_TRUE(indexes.empty());
  EXPECT_EQ(table.CountLinksOf(D), 2);
  // Without the final backslash this is another path, which no link names.
  EXPECT_EQ(table.CountLinksOf("\\Organizer\\data\\D"), 0);
}

}  // namespace
