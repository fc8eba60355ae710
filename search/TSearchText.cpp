#include "TSearchText.h"

#include <algorithm>

#include "FindTextInFile.h"

QString TSearchText::FoldAscii(const QString &text) {
  QString folded = text;
  for (QChar &c : folded)
    if (c.unicode() >= 'A' && c.unicode() <= 'Z') c = QChar(c.unicode() | 0x20);
  return folded;
}

bool TSearchText::Contains(const QString &text, const QString &what, bool caseSensitive) {
  return IndexOf(text, what, 0, caseSensitive) >= 0;
}

int TSearchText::IndexOf(const QString &text, const QString &what, int from, bool caseSensitive) {
  if (what.isEmpty() || text.isEmpty() || from < 0 || from > text.size()) return -1;
  if (caseSensitive) return static_cast<int>(text.indexOf(what, from, Qt::CaseSensitive));
  return static_cast<int>(FoldAscii(text).indexOf(FoldAscii(what), from, Qt::CaseSensitive));
}

int TSearchText::LastIndexOf(const QString &text, const QString &what, int limit,
                             bool caseSensitive) {
  limit = std::min<int>(limit, static_cast<int>(text.size()));
  if (what.isEmpty() || limit < what.size()) return -1;
  const QString head = text.left(limit);
  const qsizetype from = limit - what.size();
  if (caseSensitive) return static_cast<int>(head.lastIndexOf(what, from, Qt::CaseSensitive));
  return static_cast<int>(FoldAscii(head).lastIndexOf(FoldAscii(what), from, Qt::CaseSensitive));
}

TContentScan::TContentScan(const QByteArray &text, bool caseSensitive)
    : FNeedle(caseSensitive ? text : MyTools::FoldAscii(text)), FCaseSensitive(caseSensitive) {}

bool TContentScan::Feed(const char *data, size_t size) {
  if (FFound || FNeedle.isEmpty()) return !FFound;
  const size_t carry = static_cast<size_t>(FNeedle.size()) - 1;
  if (!FTail.isEmpty()) {
    // Matches that begin in the kept bytes and end in this piece.
    FJoint = FTail;
    FJoint.append(data, static_cast<qsizetype>(std::min(size, carry)));
    if (MyTools::FindBytes(FJoint.constData(), static_cast<size_t>(FJoint.size()), FNeedle,
                           FCaseSensitive))
      return !(FFound = true);
  }
  if (MyTools::FindBytes(data, size, FNeedle, FCaseSensitive)) return !(FFound = true);
  if (carry == 0) return true;
  if (size >= carry) {
    FTail = QByteArray(data + size - carry, static_cast<qsizetype>(carry));
  } else {
    FTail.append(data, static_cast<qsizetype>(size));
    FTail = FTail.right(static_cast<qsizetype>(carry));
  }
  return true;
}
