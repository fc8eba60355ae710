#include "RtfTextSink.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "RtfDocumentBuilder.h"

namespace {

using Builder = TRtfDocumentBuilder;

bool IsBreak(char16_t u) {
  return u == u'\n' || u == u'\r' || u == 0x2028 || u == 0x2029 || u == 0xFDD0 || u == 0xFDD1;
}

}  // namespace

TRtfTextSink::TRtfTextSink(QString &text, qsizetype noteSize)
    : m_Text(text),
      m_BlockBudget(Builder::kMinBudget + noteSize / 64),
      m_RunBudget(Builder::kMinBudget + noteSize / 32) {
  m_Text.truncate(0);
}

// Whether any of the four UTF-16 units in word may be a break: below U+000E, or U+2028/9 or
// U+FDD0/1 (the lowest bit cleared). False answers are certain; a true one is checked per unit.
inline bool MayHoldBreak(uint64_t word) {
  constexpr uint64_t ones = 0x0001000100010001ull, highs = 0x8000800080008000ull;
  const uint64_t even = word & 0xFFFEFFFEFFFEFFFEull;
  const uint64_t line = even ^ (0x2028 * ones), frame = even ^ (0xFDD0 * ones);
  return (((word - 0x000E * ones) & ~word) | ((line - ones) & ~line) | ((frame - ones) & ~frame)) &
         highs;
}

bool TRtfTextSink::AppendInserted(QString &out, const QString &text) {
  const char16_t *p = reinterpret_cast<const char16_t *>(text.constData());
  const qsizetype n = text.size();
  qsizetype clean = 0;
  while (clean + 4 <= n) {
    uint64_t word;
    std::memcpy(&word, p + clean, sizeof word);
    if (MayHoldBreak(word)) break;
    clean += 4;
  }
  if (clean == n) {
    out.append(text);
    return false;
  }
  qsizetype done = 0;
  for (qsizetype i = clean; i < n; ++i) {
    const char16_t u = p[i];
    // Every break character is rare in text: one test of the low and one of the high range.
    if (u > u'\r' && u < 0x2028) continue;
    if (u > 0x2029 && u < 0xFDD0) continue;
    if (!IsBreak(u)) continue;
    out.append(QStringView(p + done, i - done));
    out.append(u'\n');
    // A CR LF pair within one insertion is one paragraph break.
    if (u == u'\r' && i + 1 < n && p[i + 1] == u'\n') ++i;
    done = i + 1;
  }
  out.append(QStringView(p + done, n - done));
  return n > 0 && p[n - 1] == u'\r';
}

QString &TRtfTextSink::Target() {
  return m_InTable ? m_Cells[static_cast<size_t>(m_Row)][static_cast<size_t>(m_Column)] : m_Text;
}

void TRtfTextSink::AppendToRun(const QString &text) {
  // The text may join the open run or, after a change of format, start a run of its own.
  if (m_RunOpen) {
    ++m_MaybeRuns;
    if (m_RunEndsInCr && text.startsWith(u'\n')) m_Exact = false;
  }
  m_RunEndsInCr = AppendInserted(Target(), text);
  m_RunOpen = true;
}

void TRtfTextSink::AppendBreakToRun() {
  Target().append(u'\n');
  m_RunOpen = true;
  m_RunEndsInCr = false;
}

void TRtfTextSink::AddText(const QString &text, const QTextCharFormat &, bool inTable,
                           int columns) {
  if (text.isEmpty()) return;
  PrepareContent(inTable, columns);
  AppendToRun(text);
}

void TRtfTextSink::AddAsciiText(std::string_view bytes, bool inTable, int columns) {
  if (bytes.empty()) return;
  // Of the break characters only CR and LF are ASCII.
  if (std::memchr(bytes.data(), '\r', bytes.size()) || std::memchr(bytes.data(), '\n', bytes.size())) {
    AddText(QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size())),
            QTextCharFormat(), inTable, columns);
    return;
  }
  PrepareContent(inTable, columns);
  if (m_RunOpen) ++m_MaybeRuns;
  Target().append(QLatin1StringView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  m_RunEndsInCr = false;
  m_RunOpen = true;
}

void TRtfTextSink::AddImage(const QTextImageFormat &, bool inTable, int columns) {
  PrepareContent(inTable, columns);
  FlushText();
  if (m_Runs >= m_RunBudget) return;
  if (m_Runs + m_MaybeRuns >= m_RunBudget) m_Exact = false;
  ++m_Runs;
  Target().append(QChar::ObjectReplacementCharacter);
}

void TRtfTextSink::EndParagraph(const QTextBlockFormat &, bool inTable, int columns) {
  PrepareContent(inTable, columns);
  if (!OverBlockBudget()) FlushText();
  m_ParagraphPending = true;
}

void TRtfTextSink::EndCell(const QTextBlockFormat &, int columns) {
  PrepareContent(true, columns);
  if (OverBlockBudget() && !m_InTable) {
    Target().append(u'\t');
    m_RunOpen = true;
    m_RunEndsInCr = false;
    return;
  }
  FlushText();
  m_ParagraphPending = false;
  ++m_Column;
  m_CellReady = false;
}

void TRtfTextSink::EndRow() {
  if (OverBlockBudget() && !m_InTable) {
    AppendBreakToRun();
    return;
  }
  if (!m_InTable || !m_RowOpen) return;
  FlushText();
  m_ParagraphPending = false;
  ++m_Row;
  m_Column = 0;
  m_RowOpen = false;
  m_CellReady = false;
}

void TRtfTextSink::Finish(const QTextBlockFormat &) {
  if (m_Finished) return;
  m_Finished = true;
  FlushText();
  m_ParagraphPending = false;
  if (m_InTable) LeaveTable();
}

void TRtfTextSink::FlushText() {
  if (!m_RunOpen) return;
  ++m_Runs;
  m_RunOpen = false;
  m_RunEndsInCr = false;
}

void TRtfTextSink::PrepareContent(bool inTable, int columns) {
  if (OverBlockBudget()) inTable = false;
  if (!inTable) {
    if (m_InTable) LeaveTable();
  } else {
    BeginCellContent(columns);
  }
  if (m_ParagraphPending) {
    if (OverBlockBudget()) {
      AppendBreakToRun();
    } else {
      FlushText();
      Target().append(u'\n');
      ++m_Blocks;
    }
    m_ParagraphPending = false;
  }
}

void TRtfTextSink::BeginCellContent(int columns) {
  if (m_CellReady) return;
  FlushText();
  columns = std::clamp(columns, 1, Builder::kMaxTableColumns);
  if (m_InTable && !m_RowOpen && m_Row >= Builder::kMaxTableRows) LeaveTable();
  if (!m_InTable) {
    m_ParagraphPending = false;
    m_InTable = true;
    m_Cells.assign(1, std::vector<QString>(static_cast<size_t>(columns)));
    m_Blocks += Builder::kCellCost * (columns + 1);
    m_Row = 0;
    m_Column = 0;
    m_RowOpen = true;
  }
  const int tableColumns = static_cast<int>(m_Cells.front().size());
  if (!m_RowOpen) {
    if (m_Row >= static_cast<int>(m_Cells.size())) {
      m_Cells.emplace_back(static_cast<size_t>(tableColumns));
      m_Blocks += Builder::kCellCost * tableColumns;
    }
    m_RowOpen = true;
  }
  if (m_Column >= tableColumns) {
    if (tableColumns < Builder::kMaxTableColumns) {
      m_Blocks += Builder::kCellCost * (m_Column + 1 - tableColumns) *
                  static_cast<qsizetype>(m_Cells.size());
      for (std::vector<QString> &row : m_Cells) row.resize(static_cast<size_t>(m_Column + 1));
    } else {
      // Cells past the widest row share the last cell, each as a paragraph of its own.
      m_Column = tableColumns - 1;
      m_ParagraphPending = true;
      m_CellReady = true;
      return;
    }
  }
  // The builder writes a fresh cell from its start; a cell that holds text already would take
  // the new text in front of the old.
  if (!Target().isEmpty()) m_Exact = false;
  m_ParagraphPending = false;
  m_CellReady = true;
}

void TRtfTextSink::LeaveTable() {
  FlushText();
  // Every cell begins with a frame boundary, and the table ends with one.
  m_InTable = false;
  for (const std::vector<QString> &row : m_Cells) {
    for (const QString &cell : row) {
      m_Text.append(u'\n');
      m_Text.append(cell);
    }
  }
  m_Text.append(u'\n');
  m_Cells.clear();
  m_RowOpen = false;
  m_CellReady = false;
  m_ParagraphPending = false;
}
