/*
 * Drives a real TRxRichEdit through loading, display modes, links, searching, selection and
 * layout, and checks what a user would see or what the control signals. Every test builds its own
 * control, so no state passes from one to the next. Those that depend on the mouse, the caret's
 * line or wrapped lines first give the control a size, show it and wait until it is exposed,
 * because the geometry they read comes from the laid-out window. Character positions link the
 * parts: an index into Text() is used directly as a cursor position in the document, which holds
 * only while both count characters alike.
 */
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QUrl>

#include "RxFindDialog.h"
#include "RxRichEdit.h"

namespace {

// A file that can't be opened gives an empty array instead of a failure here. The tests that use
// it then fail at their first check for the formatting, link or picture the note should have.
QByteArray Fixture(const char *name) {
  QFile file(QStringLiteral(OLV_TEST_DATA_DIR "/") + QLatin1String(name));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A cursor reports the format of the character before it, so position at + 1 gives that of the
// word's first character. A word that is not in the text gives index -1 and so position 0, where
// the format of the document's start is returned; check the spelling when a result surprises.
QTextCharFormat FormatAt(TRxRichEdit &edit, const QString &word) {
  const int at = static_cast<int>(edit.Text().indexOf(word));
  QTextCursor cursor(edit.document());
  cursor.setPosition(at + 1);
  return cursor.charFormat();
}

// The viewport point in the middle of the character at position.
QPoint PointOf(TRxRichEdit &edit, int position) {
  // Takes the middle between the caret's places before and after the character. Both must lie on
  // the same visual line, so the last character of a line won't do. The result suits mouse events
  // sent to viewport(), not to the control itself.
  QTextCursor cursor(edit.document());
  cursor.setPosition(position);
  const QRect left = edit.cursorRect(cursor);
  cursor.setPosition(position + 1);
  const QRect right = edit.cursorRect(cursor);
  return QPoint((left.x() + right.x()) / 2, left.center().y());
}

}  // namespace

// Qt Test runs the private slots in the order declared here. A slot with the suffix _data fills a
// table first, and the slot without the suffix then runs once for each row.
class RxRichEditTest : public QObject {
  Q_OBJECT

 private slots:
  void ShowsRtfAndPlainNotes();
  void PlainTextModeShowsNoFormatting();
  void DefaultAttributesApplyToPlainNotes();
  void DetectsLinks_data();
  void DetectsLinks();
  void LinkClickReportsTheLink_data();
  void LinkClickReportsTheLink();
  void FindsTextAfterTheSelection();
  void FindDialogFindsNext();
  void WordSelectionGrowsByWords();
  void SelectionVisibleWithoutFocus();
  void CaretLineAndColumn();
  void PicturesSurviveOptionChanges();
  void WordWrapSwitches();
  void ListItemsHangInTheIndent_data();
  void ListItemsHangInTheIndent();
  void ParagraphsWrapInANarrowPane_data();
  void ParagraphsWrapInANarrowPane();
};

void RxRichEditTest::ShowsRtfAndPlainNotes() {
  TRxRichEdit edit;
  QVERIFY(edit.isReadOnly());
  edit.LoadFromData(R"({\rtf1 one\par {\b two}\par})");
  // The last \\par ends the second paragraph and does not start a third, so the text has no
  // trailing line break.
  QCOMPARE(edit.Text(), QStringLiteral("one\ntwo"));
  // Without the RTF header the note is plain text, and a brace or control word in it must be shown
  // as it was typed.
  edit.LoadFromData("plain {\\b text}");
  QCOMPARE(edit.Text(), QStringLiteral("plain {\\b text}"));
  edit.Clear();
  QCOMPARE(edit.Text(), QString());
  QVERIFY(!edit.LoadFromFile(QStringLiteral(OLV_TEST_DATA_DIR "/no such note.rtf")));
  QVERIFY(edit.LoadFromFile(QStringLiteral(OLV_TEST_DATA_DIR "/wordpad_formats.rtf")));
  QVERIFY(edit.Text().startsWith(QStringLiteral("Plain bold")));
}

void RxRichEditTest::PlainTextModeShowsNoFormatting() {
  TRxRichEdit edit;
  edit.LoadFromData(Fixture("word_hyperlink_table.rtf"));
  const QString text = edit.Text();
  QCOMPARE(FormatAt(edit, "Name").fontWeight(), int(QFont::Bold));
  // Selected before the switch, so that the checks below show the selection surviving it.
  edit.SetSelection(4, 3);

  edit.SetPlainText(true);
  QCOMPARE(FormatAt(edit, "Name").fontWeight(), int(QFont::Normal));
  QVERIFY(!FormatAt(edit, "the top").isAnchor());
  // Positions stay where they were, so a search hit selects the same text in both modes.
  QCOMPARE(edit.Text(), text);
  QCOMPARE(edit.SelStart(), 4);
  QCOMPARE(edit.SelLength(), 3);

  // The note is not loaded again, so the control itself has to bring back the formatting it hid.
  edit.SetPlainText(false);
  QCOMPARE(FormatAt(edit, "Name").fontWeight(), int(QFont::Bold));
}

void RxRichEditTest::DefaultAttributesApplyToPlainNotes() {
  TRxRichEdit edit;
  QFont verdana(QStringLiteral("Verdana"));
  verdana.setPointSize(9);
  edit.SetDefaultAttributes(verdana, QColor(0x00, 0x80, 0x00));
  edit.LoadFromData("a plain note");
  QCOMPARE(edit.document()->defaultFont().family(), QStringLiteral("Verdana"));
  QCOMPARE(edit.document()->defaultFont().pointSize(), 9);
  QCOMPARE(edit.palette().color(QPalette::Text), QColor(0x00, 0x80, 0x00));
  // The default colour has to come from the palette alone. A foreground brush on the characters
  // would mean that the default had been written into the text as if the note had set it.
  QVERIFY(!FormatAt(edit, "plain").hasProperty(QTextFormat::ForegroundBrush));
  edit.SetBackgroundColor(Qt::yellow);
  QCOMPARE(edit.palette().color(QPalette::Base), QColor(Qt::yellow));
}

// The column word says where to look and link what must be found there; an empty link stands for
// no link at all. The rows end their addresses with a full stop, a comma and a closing bracket,
// none of which may become part of the link.
void RxRichEditTest::DetectsLinks_data() {
  QTest::addColumn<QByteArray>("note");
  QTest::addColumn<QString>("word");
  QTest::addColumn<QString>("link");
  QTest::newRow("web") << QByteArray("see http://example.com/a%20b. Then") << "http"
                       << "http://example.com/a%20b";
  QTest::newRow("www") << QByteArray("at www.example.com, or") << "www"
                       << "www.example.com";
  QTest::newRow("mail") << QByteArray("{\\rtf1 write to mailto:me@example.com}") << "mailto"
                        << "mailto:me@example.com";
  QTest::newRow("file") << QByteArray("open (file://server/share/x.txt)") << "file"
                        << "file://server/share/x.txt";
  QTest::newRow("none") << QByteArray("no address: here.") << "no" << QString();
  QTest::newRow("field kept") << Fixture("word_hyperlink_table.rtf") << "example"
                              << "http://example.com/a%20b?x=1";
}

void RxRichEditTest::DetectsLinks() {
  QFETCH(QByteArray, note);
  QFETCH(QString, word);
  QFETCH(QString, link);
  TRxRichEdit edit;
  QVERIFY(edit.URLDetection());
  edit.LoadFromData(note);
  const QTextCharFormat format = FormatAt(edit, word);
  // The row with the empty link is checked by both lines: no anchor and no address.
  QCOMPARE(format.isAnchor(), !link.isEmpty());
  QCOMPARE(format.anchorHref(), link);

  // Plain text keeps the detected links only; without detection only the note's own remain.
  const bool own = note.contains("HYPERLINK");
  // A link that the note brings in a HYPERLINK field counts as formatting and disappears in plain
  // text. A detected one stays, since it is derived from the characters themselves.
  edit.SetPlainText(true);
  QCOMPARE(FormatAt(edit, word).anchorHref(), own ? QString() : link);
  // Formatting is switched back on before detection goes off; otherwise the field's link would be
  // missing because of plain text, and the last check could not tell the two settings apart.
  edit.SetPlainText(false);
  edit.SetURLDetection(false);
  QCOMPARE(FormatAt(edit, word).isAnchor(), own && !link.isEmpty());
}

void RxRichEditTest::LinkClickReportsTheLink_data() {
  QTest::addColumn<QByteArray>("note");
  QTest::addColumn<QString>("word");
  QTest::addColumn<QString>("link");
  QTest::newRow("detected") << QByteArray("go http://example.com/a%20b now") << "example"
                            << "http://example.com/a%20b";
  // The visible word differs from the address here, so the click must report the field's target
  // and not the text under the mouse.
  QTest::newRow("field") << QByteArray(R"({\rtf1 go {\field{\*\fldinst HYPERLINK "mailto:a@b.c"})"
                                       R"({\fldrslt write}} now})")
                         << "write"
                         << "mailto:a@b.c";
}

void RxRichEditTest::LinkClickReportsTheLink() {
  QFETCH(QByteArray, note);
  QFETCH(QString, word);
  QFETCH(QString, link);
  TRxRichEdit edit;
  edit.resize(400, 200);
  edit.show();
  QVERIFY(QTest::qWaitForWindowExposed(&edit));
  edit.LoadFromData(note);
  // The spy starts after loading and counts signals from the clicks alone. One press and release
  // must give exactly one signal.
  QSignalSpy clicks(&edit, &TRxRichEdit::URLClick);
  // Aims at the second character of the word, well inside the link. Position 0, used for the click
  // beside it, is the first letter of "go".
  const QPoint at = PointOf(edit, static_cast<int>(edit.Text().indexOf(word)) + 1);
  QTest::mouseClick(edit.viewport(), Qt::LeftButton, {}, at);
  QCOMPARE(clicks.size(), 1);
  QCOMPARE(clicks.at(0).at(0).toString(), link);
  // A click beside the link reports nothing.
  QTest::mouseClick(edit.viewport(), Qt::LeftButton, {}, PointOf(edit, 0));
  QCOMPARE(clicks.size(), 1);
}

// In "Alpha beta", break, "alphabet ALPHA", the matches start at 0, 11 and 20. Each search goes on
// from the selection the one before it left, so the order of the calls matters.
void RxRichEditTest::FindsTextAfterTheSelection() {
  TRxRichEdit edit;
  edit.LoadFromData(R"({\rtf1 Alpha beta\par alphabet ALPHA})");
  QSignalSpy notFound(&edit, &TRxRichEdit::TextNotFound);
  QVERIFY(edit.FindNext("alpha", false, false));
  QCOMPARE(edit.SelStart(), 0);
  QVERIFY(edit.FindNext("alpha", false, false));
  QCOMPARE(edit.SelStart(), 11);  // the paragraph break counts as one character
  // With both switches on nothing after the selection matches, as the remaining word differs in
  // case. The failed search must signal once and leave the selection at 11 with length 5.
  QVERIFY(edit.FindNext("alpha", true, true) == false);
  QCOMPARE(notFound.size(), 1);
  QCOMPARE(edit.SelStart(), 11);
  QCOMPARE(edit.SelLength(), 5);
  QVERIFY(edit.FindNext("ALPHA", false, true));
  QCOMPARE(edit.SelText(), QStringLiteral("ALPHA"));
  // The selection is now the last word. The search does not start again from the top, although
  // "Alpha" at 0 would match.
  QVERIFY(!edit.FindNext("alpha", false, false));
  QCOMPARE(notFound.size(), 2);
  QCOMPARE(notFound.at(1).at(0).toString(), QStringLiteral("alpha"));
}

void RxRichEditTest::FindDialogFindsNext() {
  TRxRichEdit edit;
  edit.LoadFromData("one two three two");
  edit.ShowFindDialog();
  TRxFindDialog *dialog = edit.FindDialog();
  QVERIFY(dialog && dialog->isVisible());
  QCOMPARE(dialog->FindText(), QString());
  // An empty search text must leave the button disabled; setting a text enables it, or the clicks
  // below would do nothing.
  QVERIFY(!dialog->FindNextButton()->isEnabled());
  dialog->SetFindText("two");
  QSignalSpy notFound(&edit, &TRxRichEdit::TextNotFound);
  // In "one two three two" the word starts at 4 and at 14. The third click finds nothing more,
  // signals it and keeps the selection at 14.
  dialog->FindNextButton()->click();
  QCOMPARE(edit.SelStart(), 4);
  dialog->FindNextButton()->click();
  QCOMPARE(edit.SelStart(), 14);
  dialog->FindNextButton()->click();
  QCOMPARE(notFound.size(), 1);
  QCOMPARE(edit.SelStart(), 14);
}

void RxRichEditTest::WordSelectionGrowsByWords() {
  for (const bool words : {true, false}) {
    TRxRichEdit edit;
    edit.resize(400, 200);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    edit.LoadFromData("alpha bravo charlie");
    edit.SetWordSelection(words);
    // Presses on the "p" at index 2 and drags to the "a" at index 8, inside "bravo". With word
    // selection both words are taken whole.
    QTest::mousePress(edit.viewport(), Qt::LeftButton, {}, PointOf(edit, 2));
    QTest::mouseMove(edit.viewport(), PointOf(edit, 8));
    QTest::mouseRelease(edit.viewport(), Qt::LeftButton, {}, PointOf(edit, 8));
    if (words) {
      QCOMPARE(edit.SelText(), QStringLiteral("alpha bravo"));
    } else {
      // Together the two checks leave only "pha br", the characters 2 to 7, so nothing was rounded
      // out to whole words.
      QVERIFY(edit.SelText().startsWith(QStringLiteral("ph")));
      QVERIFY(edit.SelText().endsWith(QStringLiteral("br")));
    }
  }
}

void RxRichEditTest::SelectionVisibleWithoutFocus() {
  TRxRichEdit edit;
  QPalette colors = edit.palette();
  // The control has to replace this white with the active colour by itself. Left as set, a
  // selection on a white background could not be seen once the focus is elsewhere.
  colors.setColor(QPalette::Inactive, QPalette::Highlight, Qt::white);
  colors.setColor(QPalette::Active, QPalette::Highlight, Qt::darkBlue);
  edit.setPalette(colors);
  QCOMPARE(edit.palette().color(QPalette::Inactive, QPalette::Highlight), QColor(Qt::darkBlue));
  QCOMPARE(edit.palette().color(QPalette::Inactive, QPalette::HighlightedText),
           edit.palette().color(QPalette::Active, QPalette::HighlightedText));
}

void RxRichEditTest::CaretLineAndColumn() {
  TRxRichEdit edit;
  edit.resize(400, 200);
  edit.show();
  QVERIFY(QTest::qWaitForWindowExposed(&edit));
  edit.LoadFromData(R"({\rtf1 first\par second line\par})");
  QCOMPARE(edit.CaretLine(), 0);
  QCOMPARE(edit.CaretColumn(), 0);
  edit.SetSelection(13, 0);
  QCOMPARE(edit.CaretLine(), 1);
  QCOMPARE(edit.CaretColumn(), 7);
}

void RxRichEditTest::PicturesSurviveOptionChanges() {
  TRxRichEdit edit;
  edit.LoadFromData(Fixture("libreoffice_picture.rtf"));
  for (const bool detection : {true, false}) {
    edit.SetURLDetection(detection);
    // A picture stands in the text as the single character U+FFFC, so searching for it with the
    // word behind it gives the picture's own format.
    const QTextCharFormat format = FormatAt(edit, QStringLiteral("\ufffc after"));
    QVERIFY(format.isImageFormat());
    // The format holds only a name; the pixels are a resource of the document. If changing an
    // option rebuilt the document without its resources, the name would remain but the image would
    // be null and its size wrong.
    const QVariant image = edit.document()->resource(QTextDocument::ImageResource,
                                                     QUrl(format.toImageFormat().name()));
    QCOMPARE(image.value<QImage>().size(), QSize(4, 3));
  }
}

void RxRichEditTest::WordWrapSwitches() {
  TRxRichEdit edit;
  QVERIFY(edit.WordWrap());
  edit.SetWordWrap(false);
  QCOMPARE(edit.lineWrapMode(), QTextEdit::NoWrap);
  edit.SetWordWrap(true);
  QCOMPARE(edit.lineWrapMode(), QTextEdit::WidgetWidth);
}

// RTF measures indents in twips, 1440 to the inch. \\li720 with \\fi-360 puts the text at half an
// inch and the marker a quarter inch to its left. The rows cover the two ways of writing a marker,
// \\pntext and \\listtext, and a larger indent.
void RxRichEditTest::ListItemsHangInTheIndent_data() {
  QTest::addColumn<QByteArray>("rtf");
  const QByteArray head = R"({\rtf1\ansi\deff0{\fonttbl{\f0 Verdana;}{\f1\fcharset2 Symbol;}})";
  QTest::newRow("WordPad bullet")
      << head + R"(\pard{\pntext\f1\'B7\tab}{\*\pn\pnlvlblt\pnf1\pnindent0{\pntxtb\'B7}})"
                R"(\fi-360\li720 first item\par{\pntext\f1\'B7\tab}second item\par})";
  QTest::newRow("Word number")
      << head +
             R"(\pard\fi-360\li720{\listtext 1.\tab}first item\par{\listtext 2.\tab}second item\par})";
  QTest::newRow("deeper level")
      << head +
             R"(\pard\fi-360\li1440{\listtext a)\tab}first item\par{\listtext b)\tab}second item\par})";
}

// The bullet or number stands in the hanging indent and the item's text starts at the left
// indent, where its wrapped lines start too.
void RxRichEditTest::ListItemsHangInTheIndent() {
  QFETCH(QByteArray, rtf);
  TRxRichEdit edit;
  edit.resize(400, 300);
  edit.show();
  QVERIFY(QTest::qWaitForWindowExposed(&edit));
  edit.LoadFromData(rtf);
  for (QTextBlock block = edit.document()->begin(); block.isValid(); block = block.next()) {
    const qsizetype tab = block.text().indexOf(u'\t');
    // The tab divides marker from text. An index of 0 would mean that the marker is missing, and
    // -1 that the tab is.
    QVERIFY2(tab > 0, qPrintable(block.text()));
    const QTextBlockFormat format = block.blockFormat();
    const QTextLine line = block.layout()->lineAt(0);
    // textIndent is negative for a hanging indent, so the sum lies left of the margin. The
    // tolerance of one pixel allows for rounding.
    QCOMPARE_LT(qAbs(line.cursorToX(0) - (format.leftMargin() + format.textIndent())), 1.0);
    QCOMPARE_LT(qAbs(line.cursorToX(int(tab) + 1) - format.leftMargin()), 1.0);
  }
}

void RxRichEditTest::ParagraphsWrapInANarrowPane_data() {
  QTest::addColumn<QByteArray>("rtf");
  const QByteArray head =
      R"({\rtf1\ansi\deff0{\fonttbl{\f0\fswiss Verdana;}{\f2\fmodern\fprq1 Courier New;}})";
  const QByteArray words = "words that flow on and on past the width of a narrow pane";
  // The rows put a fixed-pitch font in part of a paragraph and in all of one, and add characters
  // that forbid a break beside them. None of these may stop the ordinary spaces around them from
  // wrapping.
  QTest::newRow("monospace span") << head + R"(\pard\fs20 Documents ({\f2 .olv} files) and )" +
                                         words + " " + words + R"(\par})";
  QTest::newRow("monospace paragraph") << head + R"(\pard\f2 )" + words + R"(\par})";
  QTest::newRow("non-breaking space and hyphen")
      << head + R"(\pard A\~b {\f2 x\_y} )" + words + R"(\par})";
  QFile guide(QStringLiteral(OLV_SOURCE_DIR "/examples/guide/notes/welcome.rtf"));
  QVERIFY(guide.open(QIODevice::ReadOnly));
  QTest::newRow("guide's first note") << guide.readAll();
}

void RxRichEditTest::ParagraphsWrapInANarrowPane() {
  QFETCH(QByteArray, rtf);
  TRxRichEdit edit;
  edit.resize(200, 400);
  edit.show();
  QVERIFY(QTest::qWaitForWindowExposed(&edit));
  edit.LoadFromData(rtf);
  // The width the document was laid out for, which is less than the control's 200 pixels by its
  // frame and margins.
  const qreal width = edit.document()->textWidth();
  int mostLines = 0;
  for (QTextBlock block = edit.document()->begin(); block.isValid(); block = block.next()) {
    mostLines = std::max(mostLines, block.layout()->lineCount());
    for (int i = 0; i < block.layout()->lineCount(); ++i) {
      const QTextLine line = block.layout()->lineAt(i);
      // naturalTextWidth is the width the characters really take, so it exceeds the available
      // width where a line could not be broken.
      QVERIFY2(line.x() + line.naturalTextWidth() <= width, qPrintable(block.text()));
    }
  }
  // Text too short to wrap, or an empty document, would pass the loop without proving anything, so
  // some paragraph must have at least three lines.
  QCOMPARE_GT(mostLines, 2);
}

QTEST_MAIN(RxRichEditTest)
#include "RxRichEdit_qtest.moc"
