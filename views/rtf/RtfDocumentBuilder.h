#pragma once

#include <QString>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>

#include "RtfSink.h"

class QTextDocument;
class QTextTable;

// Writes what the RTF reader understood into a QTextDocument, always at the document's end.
// Text is collected into runs of one format before it is inserted, and a paragraph mark is
// inserted only when more content follows, so the final paragraph mark of a note adds no empty
// paragraph. Tables are built cell by cell as their rows arrive.
class TRtfDocumentBuilder : public TRtfSink {
 public:
  // noteSize: the size of the note in bytes; it sets how many paragraphs, cells and format runs
  // the document may get (see m_BlockBudget).
  TRtfDocumentBuilder(QTextDocument *document, qsizetype noteSize);
  ~TRtfDocumentBuilder() override;
  TRtfDocumentBuilder(const TRtfDocumentBuilder &) = delete;
  TRtfDocumentBuilder &operator=(const TRtfDocumentBuilder &) = delete;

  // A table row holds at most this many cells, a table at most this many rows; beyond them a
  // hostile note gets more tables instead of ever larger ones.
  static constexpr int kMaxTableColumns = 64;
  static constexpr int kMaxTableRows = 512;
  // Runs are inserted once they reach this many characters, so a note made of one huge run
  // never holds two full copies of its text at once.
  static constexpr qsizetype kMaxRunLength = 1 << 20;
  // Paragraphs and runs every note may have, however small.
  static constexpr qsizetype kMinBudget = 16384;
  // A table cell costs the document several times what a paragraph costs.
  static constexpr qsizetype kCellCost = 4;

  void AddText(const QString &text, const QTextCharFormat &format, bool inTable,
               int columns) override;
  void AddImage(const QTextImageFormat &format, bool inTable, int columns) override;
  void EndParagraph(const QTextBlockFormat &format, bool inTable, int columns) override;
  void EndCell(const QTextBlockFormat &format, int columns) override;
  void EndRow() override;
  void Finish(const QTextBlockFormat &format) override;

 private:
  void FlushText();
  // Makes the cursor ready for content: leaves or enters a table, inserts a pending paragraph
  // mark.
  void PrepareContent(bool inTable, int columns);
  void BeginCellContent(int columns);
  void LeaveTable();

  QTextDocument *m_Document;
  QTextCursor m_Cursor;
  bool m_UndoWasEnabled;
  bool m_Finished = false;
  QString m_Run;
  QTextCharFormat m_RunFormat;
  bool m_ParagraphPending = false;
  QTextBlockFormat m_PendingFormat;

  QTextTable *m_Table = nullptr;
  int m_Row = 0;
  int m_Column = 0;
  // A paragraph or a format run costs the document about a hundred bytes and some
  // microseconds, many times what it costs in RTF. Past these budgets, which real notes do not
  // reach, paragraph marks become line breaks, table cells become tabs and format changes are
  // dropped: the text stays whole and memory and time stay proportional to the note.
  qsizetype m_BlockBudget;
  qsizetype m_RunBudget;
  qsizetype m_Blocks = 0;
  qsizetype m_Runs = 0;
  bool OverBlockBudget() const { return m_Blocks >= m_BlockBudget; }

  bool m_RowOpen = false;    // the current row has been created in m_Table
  bool m_CellReady = false;  // the cursor stands in cell (m_Row, m_Column)
};
