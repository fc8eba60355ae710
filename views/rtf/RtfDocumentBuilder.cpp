#include "RtfDocumentBuilder.h"

#include <QTextDocument>
#include <algorithm>
#include <QTextTable>

namespace {

// Runs are inserted once they reach this many characters, so a note made of one huge run
// never holds two full copies of its text at once.
constexpr qsizetype kMaxRunLength = 1 << 20;

}  // namespace

TRtfDocumentBuilder::TRtfDocumentBuilder(QTextDocument *document)
    : m_Document(document), m_Cursor(document), m_UndoWasEnabled(document->isUndoRedoEnabled()) {
  // One edit block for the whole note: the document rebuilds its frame tree once at its end,
  // not after every table row (which made many rows cost quadratic time).
  m_Document->setUndoRedoEnabled(false);
  m_Cursor.movePosition(QTextCursor::End);
  m_Cursor.beginEditBlock();
}

TRtfDocumentBuilder::~TRtfDocumentBuilder() {
  if (!m_Finished) Finish(QTextBlockFormat());
}

void TRtfDocumentBuilder::AddText(const QString &text, const QTextCharFormat &format,
                                  bool inTable, int columns) {
  if (text.isEmpty()) return;
  PrepareContent(inTable, columns);
  if (!m_Run.isEmpty() && (format != m_RunFormat || m_Run.size() >= kMaxRunLength)) FlushText();
  if (m_Run.isEmpty()) m_RunFormat = format;
  m_Run += text;
}

void TRtfDocumentBuilder::AddImage(const QTextImageFormat &format, bool inTable, int columns) {
  PrepareContent(inTable, columns);
  FlushText();
  m_Cursor.insertImage(format);
}

void TRtfDocumentBuilder::EndParagraph(const QTextBlockFormat &format, bool inTable,
                                       int columns) {
  PrepareContent(inTable, columns);
  FlushText();
  m_Cursor.setBlockFormat(format);
  m_ParagraphPending = true;
}

void TRtfDocumentBuilder::EndCell(const QTextBlockFormat &format, int columns) {
  PrepareContent(true, columns);
  FlushText();
  m_Cursor.setBlockFormat(format);
  m_ParagraphPending = false;
  ++m_Column;
  m_CellReady = false;
}

void TRtfDocumentBuilder::EndRow() {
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
  if (!m_ParagraphPending && !m_Table) m_Cursor.setBlockFormat(format);
  m_ParagraphPending = false;
  m_Table = nullptr;
  m_Cursor.endEditBlock();
  m_Document->setUndoRedoEnabled(m_UndoWasEnabled);
}

void TRtfDocumentBuilder::FlushText() {
  if (m_Run.isEmpty()) return;
  m_Cursor.insertText(m_Run, m_RunFormat);
  m_Run.truncate(0);
}

void TRtfDocumentBuilder::PrepareContent(bool inTable, int columns) {
  if (!inTable) {
    if (m_Table) LeaveTable();
  } else {
    BeginCellContent(columns);
  }
  if (m_ParagraphPending) {
    FlushText();
    m_Cursor.insertBlock();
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
    m_Row = 0;
    m_Column = 0;
    m_RowOpen = true;
  }
  if (!m_RowOpen) {
    if (m_Row >= m_Table->rows()) m_Table->appendRows(1);
    m_RowOpen = true;
  }
  if (m_Column >= m_Table->columns()) {
    if (m_Table->columns() < kMaxTableColumns) {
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
