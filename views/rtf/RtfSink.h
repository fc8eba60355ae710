#pragma once

#include <QString>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextImageFormat>

// Where the RTF reader puts what it understood, always at the end of what it has so far: the
// document builder makes a QTextDocument of it, the text sink only the displayed text.
class TRtfSink {
 public:
  virtual ~TRtfSink() = default;

  // inTable: the content belongs to a table cell (\intbl); columns: the cells of the row's
  // definition, used when the row starts a table.
  virtual void AddText(const QString &text, const QTextCharFormat &format, bool inTable,
                       int columns) = 0;
  virtual void AddImage(const QTextImageFormat &format, bool inTable, int columns) = 0;
  virtual void EndParagraph(const QTextBlockFormat &format, bool inTable, int columns) = 0;
  virtual void EndCell(const QTextBlockFormat &format, int columns) = 0;
  virtual void EndRow() = 0;
  // Flushes what is pending and ends the building; the last paragraph takes format.
  virtual void Finish(const QTextBlockFormat &format) = 0;
};
