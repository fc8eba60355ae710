// Markdown files of a tree become items whose notes the text pane shows with their formatting;
// the notes are read back from the built document by the pane's own RTF reader.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <functional>

#include "RtfReader.h"
#include "support/ToolRun.h"

namespace {

// A small red PNG.
QByteArray Picture() {
  QImage image(4, 3, QImage::Format_RGB32);
  image.fill(Qt::red);
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return data;
}

const char KAll[] = R"(# Every *Element*

A paragraph with *leaning words*, **heavy words** and `inline code` &amp; caf&eacute; Zoë.

1. first
2. second
   - nested bullet
3. third

> quoted words

```
int main() {
  return 0;
}
```

| Name | Size |
|------|-----:|
| apple | 11 |

---

To [the other file](other.md#part) or [the web](https://example.org/). ![the dot](img/dot.png)
![lost picture](img/none.png)
)";

class Markdown : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Dir = new QTemporaryDir;
    ASSERT_TRUE(Dir->isValid());
    WriteAll(Path("tree/docs/all.md"), KAll);
    WriteAll(Path("tree/docs/other.md"), "Plain words, no heading.\n");
    WriteAll(Path("tree/docs/README.md"), "# The Docs\n\nAbout the docs.\n");
    WriteAll(Path("tree/docs/img/dot.png"), Picture());
    WriteAll(Path("tree/notes/note.txt"), "the folder's own note");
    WriteAll(Path("tree/notes/index.md"), "# Index\n");
    const TToolRun run = RunTool({"build", Path("tree"), Path("doc.olv")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
  }
  static void TearDownTestSuite() { delete Dir; }
  static QString Path(const QString &name) { return Dir->filePath(name); }

  // The note of item, read as the text pane reads it.
  static void ReadNote(const QString &item, QTextDocument &document) {
    const TToolRun run = RunTool({"cat", Path("doc.olv"), item + "/_~_~_notes.rtf"});
    ASSERT_EQ(run.ExitCode, 0) << item.toStdString() << run.Err.toStdString();
    TRtfReader::Read(run.Out, &document);
  }

  static QTemporaryDir *Dir;
};

QTemporaryDir *Markdown::Dir = nullptr;

QTextCursor At(QTextDocument &document, const QString &words) {
  const qsizetype at = TRtfReader::DisplayedText(document).indexOf(words);
  EXPECT_GE(at, 0) << words.toStdString();
  QTextCursor cursor(&document);
  cursor.setPosition(int(std::max<qsizetype>(at, 0)) + 1);
  return cursor;
}

TEST_F(Markdown, TheOutlineHasAnItemPerFileTitledWithItsHeading) {
  const TToolRun run = RunTool({"tree", Path("doc.olv")});
  ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
  EXPECT_EQ(Lines(run.Out), QStringList({"docs", "  Every Element  [all.md]", "  img",
                                         "  other  [other.md]", "notes", "  Index  [index.md]"}));
}

TEST_F(Markdown, AFoldersReadmeIsItsNoteUnlessItHasOneAlready) {
  QTextDocument docs, notes;
  ReadNote("docs", docs);
  EXPECT_EQ(TRtfReader::DisplayedText(docs), "The Docs\nAbout the docs.");
  ReadNote("notes", notes);
  EXPECT_EQ(TRtfReader::DisplayedText(notes), "the folder's own note");
  // The index.md left over is an item of its own.
  EXPECT_EQ(RunTool({"cat", Path("doc.olv"), "notes/index.md/_~_~_notes.rtf"}).ExitCode, 0);
}

TEST_F(Markdown, EveryElementKeepsItsWordsAndFormatting) {
  QTextDocument document;
  ReadNote("docs/all.md", document);
  const QString text = TRtfReader::DisplayedText(document);
  for (const char *words : {"Every Element", "inline code & café Zoë.", "first", "nested bullet",
                            "quoted words", "int main() {\n  return 0;\n}", "apple", "11",
                            "To the other file or the web.", "[lost picture]"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(words))) << words << "\n" << text.toStdString();
  EXPECT_FALSE(text.contains("**")) << text.toStdString();
  EXPECT_FALSE(text.contains("`")) << text.toStdString();

  struct TCase {
    const char *Words;
    std::function<bool(const QTextCursor &)> Holds;
  };
  const auto monospaced = [](const QTextCursor &c) {
    return c.charFormat().fontFamilies().toStringList() == QStringList{"Courier New"};
  };
  const TCase cases[] = {
      {"Every", [](const QTextCursor &c) { return c.charFormat().fontWeight() >= QFont::Bold &&
                                                 c.charFormat().fontPointSize() > 12; }},
      {"Element", [](const QTextCursor &c) { return c.charFormat().fontItalic(); }},
      {"leaning", [](const QTextCursor &c) { return c.charFormat().fontItalic() &&
                                                   c.charFormat().fontWeight() < QFont::Bold; }},
      {"heavy", [](const QTextCursor &c) { return c.charFormat().fontWeight() >= QFont::Bold; }},
      {"A paragraph", [](const QTextCursor &c) { return !c.charFormat().fontItalic() &&
                                                       c.charFormat().fontWeight() < QFont::Bold; }},
      {"inline code", monospaced},
      {"return 0", monospaced},
      {"quoted words", [](const QTextCursor &c) { return c.blockFormat().leftMargin() > 0; }},
      {"nested bullet", [](const QTextCursor &c) { return c.blockFormat().leftMargin() >
                                                         c.document()->findBlock(TRtfReader::DisplayedText(*c.document()).indexOf("first")).blockFormat().leftMargin(); }},
      {"apple", [](const QTextCursor &c) { return c.currentTable() != nullptr; }},
      {"11", [](const QTextCursor &c) { return c.currentTable() && c.blockFormat().alignment() & Qt::AlignRight; }},
      {"Name", [](const QTextCursor &c) { return c.currentTable() && c.charFormat().fontWeight() >= QFont::Bold; }},
      {"the other file", [](const QTextCursor &c) { return c.charFormat().anchorHref() == "olvitem:docs/other.md#part"; }},
      {"the web", [](const QTextCursor &c) { return c.charFormat().anchorHref() == "https://example.org/"; }},
  };
  for (const TCase &c : cases)
    EXPECT_TRUE(c.Holds(At(document, QString::fromUtf8(c.Words)))) << c.Words;
  // The list marks and the rule are text the pane shows.
  EXPECT_TRUE(text.contains("1.\tfirst\n2.\tsecond\n")) << text.toStdString();
  EXPECT_TRUE(text.contains(u"\u2500\u2500\u2500")) << text.toStdString();
  // The tree's picture is embedded; the missing one shows its words.
  int pictures = 0;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
    for (auto it = block.begin(); !it.atEnd(); ++it)
      if (it.fragment().charFormat().isImageFormat()) ++pictures;
  EXPECT_EQ(pictures, 1);
}

TEST_F(Markdown, NoMarkdownKeepsTheFilesAsTheyAre) {
  const TToolRun run = RunTool({"build", "--no-markdown", Path("tree"), Path("plain.olv")});
  ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
  EXPECT_EQ(RunTool({"cat", Path("plain.olv"), "docs/all.md"}).Out, QByteArray(KAll));
  EXPECT_NE(RunTool({"cat", Path("plain.olv"), "docs/_~_~_notes.rtf"}).ExitCode, 0);
}

}  // namespace
