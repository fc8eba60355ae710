#pragma once

#include <QString>
#include <string_view>
#include <vector>

#include "RtfSink.h"

// Collects the displayed text of a note as the document builder would lay it out, without a
// document: paragraph and line breaks, table cell and table boundaries as "\n", a picture as
// U+FFFC, the budgets of the builder (paragraph marks past its block budget become line breaks,
// cells tabs) counted the same way. Formats are ignored.
//
// Two things in the builder depend on the formats of the runs, which this sink does not know: a
// CR at the end of one call and an LF at the start of the next are one break only when both
// fall in one run, and a picture is dropped once the note has more runs than the builder's run
// budget. When the text met either case, Exact() is false and the text may differ from the
// document's.
class TRtfTextSink : public TRtfSink {
 public:
  // text receives the displayed text (its old content is replaced); noteSize as for the
  // builder.
  TRtfTextSink(QString &text, qsizetype noteSize);

  void AddText(const QString &text, const QTextCharFormat &format, bool inTable,
               int columns) override;
  void AddImage(const QTextImageFormat &format, bool inTable, int columns) override;
  void EndParagraph(const QTextBlockFormat &format, bool inTable, int columns) override;
  void EndCell(const QTextBlockFormat &format, int columns) override;
  void EndRow() override;
  void Finish(const QTextBlockFormat &format) override;

  // AddText for text of ASCII bytes, without a QString made for it.
  void AddAsciiText(std::string_view bytes, bool inTable, int columns);

  bool Exact() const { return m_Exact; }

  // Appends text as QTextCursor::insertText lays it out in one call, its breaks as "\n"; true
  // when it ends in a CR.
  static bool AppendInserted(QString &out, const QString &text);

 private:
  QString &Target();
  void AppendToRun(const QString &text);
  void AppendBreakToRun();
  void FlushText();
  void PrepareContent(bool inTable, int columns);
  void BeginCellContent(int columns);
  void LeaveTable();
  bool OverBlockBudget() const { return m_Blocks >= m_BlockBudget; }

  QString &m_Text;
  bool m_Exact = true;
  bool m_Finished = false;
  bool m_RunOpen = false;       // the builder holds an uninserted run
  bool m_RunEndsInCr = false;   // and its last character is a CR of the text
  bool m_ParagraphPending = false;

  // The table being built: its cells row by row; written into m_Text when it ends.
  bool m_InTable = false;
  std::vector<std::vector<QString>> m_Cells;
  int m_Row = 0;
  int m_Column = 0;
  bool m_RowOpen = false;
  bool m_CellReady = false;

  qsizetype m_BlockBudget;
  qsizetype m_RunBudget;
  qsizetype m_Blocks = 0;
  qsizetype m_Runs = 0;          // runs and pictures the builder certainly inserted
  qsizetype m_MaybeRuns = 0;     // runs a change of format may have split off besides
};
