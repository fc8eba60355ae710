/*
 * Shows a read-only note from a source document that loading replaces and the view modes leave
 * unchanged. Present derives what is on screen from it: the source itself, a plain-text rendering,
 * or a clone that can take detected links. Loading and both mode switches end in Present, which
 * also frees the previous copy and carries the selection over by position. The rest works on the
 * shown document through its text cursor, for selection, caret position, searching and whole-word
 * dragging, and turns a click on a link into a signal.
 */
#include "RxRichEdit.h"

#include <QEvent>
#include <QFile>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#include "RtfReader.h"
#include "RxFindDialog.h"

namespace {

// Marks the formats this control added for detected links, so they can be told from the note's
// own hyperlinks.
constexpr int kDetectedLinkProperty = QTextFormat::UserProperty + 1;

const QRegularExpression &LinkPattern() {
  static const QRegularExpression pattern(
      QStringLiteral(R"((?:\b(?:https?|ftp|file|mailto|news|nntp|telnet|gopher|wais|prospero|)"
                     R"(notes|outlook|callto|tel):[^\s<>"]+|\bwww\.[^\s<>"]+))"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
  return pattern;
}

// Punctuation that ends a sentence rather than the address before it.
qsizetype TrimmedLinkLength(QStringView link) {
  qsizetype length = link.size();
  while (length > 0 && QStringView(u".,;:!?)]}'").contains(link[length - 1])) --length;
  return length;
}

}  // namespace

TRxRichEdit::TRxRichEdit(QWidget *parent) : QTextBrowser(parent) {
  setReadOnly(true);
  // QTextBrowser would otherwise follow a clicked link itself and replace the note; clicks are
  // reported through URLClick instead.
  setOpenLinks(false);
  setOpenExternalLinks(false);
  setUndoRedoEnabled(false);
  setLineWrapMode(QTextEdit::WidgetWidth);
  // Must be set before NewDocument, which gives this font to the document it makes.
  m_DefaultFont = font();
  KeepSelectionVisible();
  m_Source = NewDocument();
  Present();
}

TRxRichEdit::~TRxRichEdit() = default;

QTextDocument *TRxRichEdit::NewDocument() {
  auto *document = new QTextDocument(this);
  document->setUndoRedoEnabled(false);
  document->setDefaultFont(m_DefaultFont);
  return document;
}

void TRxRichEdit::LoadFromData(const QByteArray &data) {
  QTextDocument *document = NewDocument();
  TRtfReader::Read(data, document);
  QTextDocument *old = m_Source;
  m_Source = document;
  Present();
  // Deleted only after Present, because until then the old source may be the document on display.
  if (old != m_Source) delete old;
  // Present restored the offsets of the previous note's selection, which mean nothing in the new
  // one.
  moveCursor(QTextCursor::Start);
}

bool TRxRichEdit::LoadFromFile(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray data = file.readAll();
  // readAll returns what it got before a failure, so the error is checked apart; the current note
  // then stays as it was.
  if (file.error() != QFileDevice::NoError) return false;
  LoadFromData(data);
  return true;
}

void TRxRichEdit::Clear() {
  LoadFromData(QByteArray());
}

void TRxRichEdit::SetPlainText(bool on) {
  if (m_PlainText == on) return;
  m_PlainText = on;
  Present();
}

void TRxRichEdit::SetURLDetection(bool on) {
  if (m_URLDetection == on) return;
  m_URLDetection = on;
  Present();
}

void TRxRichEdit::SetWordWrap(bool on) {
  setLineWrapMode(on ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
}

bool TRxRichEdit::WordWrap() const {
  return lineWrapMode() != QTextEdit::NoWrap;
}

void TRxRichEdit::SetDefaultAttributes(const QFont &font, const QColor &color) {
  m_DefaultFont = font;
  m_DefaultColor = color;
  setFont(font);
  // Later documents take the font from m_DefaultFont, but those that exist already must be told,
  // the shown copy as well as the source.
  m_Source->setDefaultFont(font);
  if (m_Shown) m_Shown->setDefaultFont(font);
  QPalette colors = palette();
  colors.setColor(QPalette::Active, QPalette::Text, color);
  colors.setColor(QPalette::Inactive, QPalette::Text, color);
  setPalette(colors);
}

void TRxRichEdit::SetBackgroundColor(const QColor &color) {
  QPalette colors = palette();
  colors.setColor(QPalette::Active, QPalette::Base, color);
  colors.setColor(QPalette::Inactive, QPalette::Base, color);
  setPalette(colors);
}

// Rebuilds the shown document after a change of source or mode. With URL detection on, shown is a
// copy in both branches, so DetectLinks does not write into m_Source.
void TRxRichEdit::Present() {
  const int start = SelStart();
  const int length = SelLength();
  QTextDocument *shown = m_Source;
  if (m_PlainText) {
    // The same characters at the same positions, without any formatting.
    shown = NewDocument();
    shown->setPlainText(TRtfReader::DisplayedText(*m_Source));
  } else if (m_URLDetection) {
    shown = m_Source->clone(this);
    shown->setUndoRedoEnabled(false);
    shown->setDefaultFont(m_DefaultFont);
  }
  if (m_URLDetection) DetectLinks(shown);

  // m_ShownIsCopy still describes the previous document here, so this must come before the two
  // assignments below. A shown source is not deleted, as it is still m_Source or belongs to
  // LoadFromData.
  QTextDocument *old = m_ShownIsCopy ? m_Shown : nullptr;
  m_Shown = shown;
  m_ShownIsCopy = shown != m_Source;
  setDocument(shown);
  // The control has let go of the old copy only once setDocument has run.
  delete old;
  // setDocument starts with a fresh cursor; SetSelection fits the old range to the new text.
  SetSelection(start, length);
}

void TRxRichEdit::DetectLinks(QTextDocument *document) {
  QTextCursor cursor(document);
  // One edit block gathers the format changes, so the document is laid out once at the end and not
  // for each link.
  cursor.beginEditBlock();
  QTextCharFormat link;
  link.setAnchor(true);
  link.setFontUnderline(true);
  link.setForeground(QColor(0, 0, 255));
  link.setProperty(kDetectedLinkProperty, true);
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    const QString text = block.text();
    if (text.isEmpty()) continue;  // nothing to find; the pattern is built on first real use
    QRegularExpressionMatchIterator matches = LinkPattern().globalMatch(text);
    while (matches.hasNext()) {
      const QRegularExpressionMatch match = matches.next();
      const qsizetype length = TrimmedLinkLength(match.capturedView());
      if (length == 0) continue;
      const int at = block.position() + static_cast<int>(match.capturedStart());
      // charFormat describes the character before the cursor: for a match at 10, position 11 gives
      // the format of its first character.
      cursor.setPosition(at + 1);
      if (cursor.charFormat().isAnchor()) continue;  // the note's own hyperlink wins
      cursor.setPosition(at);
      cursor.setPosition(at + static_cast<int>(length), QTextCursor::KeepAnchor);
      link.setAnchorHref(text.mid(match.capturedStart(), length));
      // Merging adds the link properties and keeps the note's own font and size.
      cursor.mergeCharFormat(link);
    }
  }
  cursor.endEditBlock();
}

QString TRxRichEdit::Text() const {
  return TRtfReader::DisplayedText(*document());
}

int TRxRichEdit::SelStart() const {
  return textCursor().selectionStart();
}

int TRxRichEdit::SelLength() const {
  const QTextCursor cursor = textCursor();
  return cursor.selectionEnd() - cursor.selectionStart();
}

QString TRxRichEdit::SelText() const {
  QString text = textCursor().selectedText();
  for (QChar &c : text)
    if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator) c = u'\n';
  return text;
}

void TRxRichEdit::SetSelection(int start, int length) {
  // characterCount includes the final paragraph mark: "abc" counts 4, so last is 3, and a request
  // for start 2, length 5 selects from 2 to 3.
  const int last = std::max(0, document()->characterCount() - 1);
  start = std::clamp(start, 0, last);
  const int end = std::clamp(start + std::max(length, 0), start, last);
  QTextCursor cursor(document());
  cursor.setPosition(start);
  cursor.setPosition(end, QTextCursor::KeepAnchor);
  setTextCursor(cursor);
  ensureCursorVisible();
}

int TRxRichEdit::CaretLine() const {
  const QTextBlock current = textCursor().block();
  int line = 0;
  for (QTextBlock block = document()->begin(); block.isValid() && block != current;
       block = block.next()) {
    const QTextLayout *layout = block.layout();
    line += layout && layout->lineCount() > 0 ? layout->lineCount() : 1;
  }
  const QTextLayout *layout = current.layout();
  if (layout && layout->lineCount() > 0) {
    const QTextLine textLine = layout->lineForTextPosition(textCursor().positionInBlock());
    if (textLine.isValid()) line += textLine.lineNumber();
  }
  return line;
}

int TRxRichEdit::CaretColumn() const {
  const QTextCursor cursor = textCursor();
  int column = cursor.positionInBlock();
  const QTextLayout *layout = cursor.block().layout();
  if (layout && layout->lineCount() > 0) {
    const QTextLine textLine = layout->lineForTextPosition(column);
    // The column is relative to the wrapped line: position 45 in a line that starts at 40 gives 5.
    if (textLine.isValid()) column -= textLine.textStart();
  }
  return column;
}

bool TRxRichEdit::FindNext(const QString &text, bool matchCase, bool wholeWord) {
  if (text.isEmpty()) return false;
  QTextDocument::FindFlags flags;
  if (matchCase) flags |= QTextDocument::FindCaseSensitively;
  if (wholeWord) flags |= QTextDocument::FindWholeWords;
  // The search starts after the selection and runs to the end of the text.
  const QTextCursor found = document()->find(text, textCursor(), flags);
  if (found.isNull()) {
    emit TextNotFound(text);
    return false;
  }
  // Selecting the match is also what moves the next search past it. A failed search leaves the
  // selection alone.
  setTextCursor(found);
  ensureCursorVisible();
  return true;
}

void TRxRichEdit::ShowFindDialog(const QString &text) {
  if (!m_FindDialog) {
    m_FindDialog = new TRxFindDialog(this);
    connect(m_FindDialog, &TRxFindDialog::FindNextRequested, this,
            [this](const QString &what, bool matchCase, bool wholeWord) {
              FindNext(what, matchCase, wholeWord);
            });
  }
  m_FindDialog->SetFindText(text);
  m_FindDialog->show();
  // The dialog is kept between calls and may be open behind another window, where show alone
  // changes nothing.
  m_FindDialog->raise();
  m_FindDialog->activateWindow();
}

void TRxRichEdit::mousePressEvent(QMouseEvent *event) {
  if (event->button() == Qt::LeftButton) {
    const QPoint at = event->position().toPoint();
    m_PressedLink = anchorAt(at);
    m_DragAnchor = cursorForPosition(at).position();
  }
  QTextBrowser::mousePressEvent(event);
}

void TRxRichEdit::mouseMoveEvent(QMouseEvent *event) {
  // The base class selects by characters first; the selection set below then replaces its result.
  QTextBrowser::mouseMoveEvent(event);
  if (!m_WordSelection || m_DragAnchor < 0 || !(event->buttons() & Qt::LeftButton)) return;
  // Once a drag leaves the word it started in, the selection grows by whole words.
  const int position = cursorForPosition(event->position().toPoint()).position();
  QTextCursor probe(document());
  auto wordEdge = [&probe](int at, QTextCursor::MoveOperation edge) {
    probe.setPosition(at);
    probe.movePosition(edge);
    return probe.position();
  };
  if (wordEdge(position, QTextCursor::StartOfWord) ==
      wordEdge(m_DragAnchor, QTextCursor::StartOfWord))
    return;
  const bool forward = position > m_DragAnchor;
  const int anchor =
      wordEdge(m_DragAnchor, forward ? QTextCursor::StartOfWord : QTextCursor::EndOfWord);
  // In "one two three", a drag from 5 to 10 selects 4 to 13. Dragging back from 5 to 1 puts the
  // anchor at 7, the end of "two", and the end at 0, so the starting word stays selected either
  // way.
  const int end = wordEdge(position, forward ? QTextCursor::EndOfWord : QTextCursor::StartOfWord);
  QTextCursor selection(document());
  selection.setPosition(anchor);
  selection.setPosition(end, QTextCursor::KeepAnchor);
  setTextCursor(selection);
}

void TRxRichEdit::mouseReleaseEvent(QMouseEvent *event) {
  const QString link = anchorAt(event->position().toPoint());
  // Worked out before m_PressedLink is cleared and the base class sees the event. Press and
  // release must hit the same link, and a drag that selected text is no click.
  const bool click = event->button() == Qt::LeftButton && !link.isEmpty() &&
                     link == m_PressedLink && !textCursor().hasSelection();
  m_DragAnchor = -1;
  m_PressedLink.clear();
  QTextBrowser::mouseReleaseEvent(event);
  // Emitted last, so a receiver that loads another note finds the mouse state already reset.
  if (click) emit URLClick(link);
}

void TRxRichEdit::changeEvent(QEvent *event) {
  QTextBrowser::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) KeepSelectionVisible();
}

void TRxRichEdit::KeepSelectionVisible() {
  // The selection keeps its active colours while another control has the focus.
  QPalette colors = palette();
  const QColor highlight = colors.color(QPalette::Active, QPalette::Highlight);
  const QColor highlighted = colors.color(QPalette::Active, QPalette::HighlightedText);
  // setPalette raises another PaletteChange, which leads back here through changeEvent; returning
  // when the colours already match ends that loop.
  if (colors.color(QPalette::Inactive, QPalette::Highlight) == highlight &&
      colors.color(QPalette::Inactive, QPalette::HighlightedText) == highlighted)
    return;
  colors.setColor(QPalette::Inactive, QPalette::Highlight, highlight);
  colors.setColor(QPalette::Inactive, QPalette::HighlightedText, highlighted);
  setPalette(colors);
}
