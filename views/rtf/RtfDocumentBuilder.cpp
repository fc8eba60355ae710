#include "RtfDocumentBuilder.h"

#include <QTextDocument>
#include <QTextTable>
#include <algorithm>

namespace {

// Word processors write a list item as bullet, tab, text under a negative first-line indent,
// and the first tab of such a paragraph goes to the left indent, so the bullet hangs and the
// text lines up with the lines below it. Qt puts that tab at its default tab stop instead; its
// tab positions count from the start of the first line, the indent plus the (negative) first-line
// indent.
QTextBlockFormat WithHangingIndentTab(QTextBlockFormat format) {
  if (format.textIndent() < 0 && format.tabPositions().isEmpty())
    format.setTabPositions({QTextOption::Tab(-format.textIndent(), QTextOption::LeftTab)});
  return format;
}

}  // namespace

TRtfDocumentBuilder::TRtfDocumentBuilder(QTextDocument *document, qsizetype noteSize)
    : m_Document(document),
      m_Cursor(document),
      m_UndoWasEnabled(document->isUndoRedoEnabled()),
      m_BlockBudget(kMinBudget + noteSize / 64),
      m_RunBudget(kMinBudget + noteSize / 32) {
  // One edit block for the whole note: the document rebuilds its frame tree once at its end,
  // not after every table row (which made many rows cost quadratic time).
  m_Document->setUndoRedoEnabled(false);
  m_Cursor.movePosition(QTextCursor::End);
  m_Cursor.beginEditBlock();
}

TRtfDocumentBuilder::~TRtfDocumentBuilder() {
  if (!m_Finished) Finish(QTextBlockFormat());
}

void TRtfDocumentBuilder::AddText(const QString &text, const QTextCharFormat &format, bool inTable,
                                  int columns) {
  if (text.isEmpty()) return;
  PrepareContent(inTable, columns);
  const bool formatChanges = format != m_RunFormat && m_Runs < m_RunBudget;
  if (!m_Run.isEmpty() && (formatChanges || m_Run.size() >= kMaxRunLength)) FlushText();
  if (m_Run.isEmpty() && formatChanges) m_RunFormat = format;
  m_Run += text;
}

void TRtfDocumentBuilder::AddImage(const QTextImageFormat &format, bool inTable, int columns) {
  PrepareContent(inTable, columns);
  FlushText();
  if (m_Runs >= m_RunBudget) return;
  ++m_Runs;
  m_Cursor.insertImage(format);
}

void TRtfDocumentBuilder::EndParagraph(const QTextBlockFormat &format, bool inTable, int columns) {
  PrepareContent(inTable, columns);
  if (!OverBlockBudget()) {
    FlushText();
    m_Cursor.setBlockFormat(WithHangingIndentTab(format));
  }
  m_ParagraphPending = true;
}

void TRtfDocumentBuilder::EndCell(const QTextBlockFormat &format, int columns) {
  PrepareContent(true, columns);
  if (OverBlockBudget() && !m_Table) {
    m_Run += u'\t';
    return;
  }
  FlushText();
  m_Cursor.setBlockFormat(WithHangingIndentTab(format));
  m_ParagraphPending = false;
  ++m_Column;
  m_CellReady = false;
}

void TRtfDocumentBuilder::EndRow() {
  if (OverBlockBudget() && !m_Table) {
    m_Run += QChar::LineSeparator;
    return;
  }
  if (!m_Table || !m_RowOpen) return;
  FlushText();
  m_ParagraphPending = false;
  ++m_Row;
  m_Column = 0;
  m_RowOpen = false;
  m_CellReady = false;
}

void TRtfDocumentBuilder::Finish(const QTextBlockFormat &format) {
  if (m_Finished) return;
  m_Finished = true;
  FlushText();
  if (!m_ParagraphPending && !m_Table) m_Cursor.setBlockFormat(WithHangingIndentTab(format));
  m_ParagraphPending = false;
  m_Table = nullptr;
  m_Cursor.endEditBlock();
  m_Document->setUndoRedoEnabled(m_UndoWasEnabled);
}

void TRtfDocumentBuilder::FlushText() {
  if (m_Run.isEmpty()) return;
  ++m_Runs;
  m_Cursor.insertText(m_Run, m_RunFormat);
  m_Run.truncate(0);
}

void TRtfDocumentBuilder::PrepareContent(bool inTable, int columns) {
  if (OverBlockBudget()) inTable = false;
  if (!inTable) {
    if (m_Table) LeaveTable();
  } else {
    BeginCellContent(columns);
  }
  if (m_ParagraphPending) {
    if (OverBlockBudget()) {
      m_Run += QChar::LineSeparator;
    } else {
      FlushText();
      m_Cursor.insertBlock();
      ++m_Blocks;
    }
    m_ParagraphPending = false;
  }
}

void TRtfDocumentBuilder::BeginCellContent(int columns) {
  if (m_CellReady) return;
  FlushText();
  columns = std::clamp(columns, 1, kMaxTableColumns);
  if (m_Table && !m_RowOpen && m_Row >= kMaxTableRows) LeaveTable();
  if (!m_Table) {
    // The paragraph before the table keeps its mark: the table starts a block of its own.
    m_ParagraphPending = false;
    QTextTableFormat format;
    format.setBorder(1);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setCellPadding(2);
    format.setCellSpacing(0);
    m_Table = m_Cursor.insertTable(1, columns, format);
    m_Blocks += kCellCost * (columns + 1);
    m_Row = 0;
    m_Column = 0;
    m_RowOpen = true;
  }
  if (!m_RowOpen) {
    if (m_Row >= m_Table->rows()) {
      m_Table->appendRows(1);
      m_Blocks += kCellCost * m_Table->columns();
    }
    m_RowOpen = true;
  }
  if (m_Column >= m_Table->columns()) {
    if (m_Table->columns() < kMaxTableColumns) {
      m_Blocks += kCellCost * (m_Column + 1 - m_Table->columns()) * m_Table->rows();
      m_Table->appendColumns(m_Column + 1 - m_Table->columns());
    } else {
      // Cells past the widest row share the last cell, each as a paragraph of its own.
      m_Column = m_Table->columns() - 1;
      m_Cursor = m_Table->cellAt(m_Row, m_Column).lastCursorPosition();
      m_ParagraphPending = true;
      m_CellReady = true;
      return;
    }
  }
  m_Cursor = m_Table->cellAt(m_Row, m_Column).firstCursorPosition();
  m_ParagraphPending = false;
  m_CellReady = true;
}

void TRtfDocumentBuilder::LeaveTable() {
  FlushText();
  m_Cursor.movePosition(QTextCursor::End);
  m_Table = nullptr;
  m_RowOpen = false;
  m_CellReady = false;
  m_ParagraphPending = false;
}
