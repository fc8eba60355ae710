/*
 * Applies one matching rule to displayed strings and to raw file bytes. Strings are searched
 * directly by the index functions. For file contents, ContentForms turns the search text into byte
 * patterns, and a TContentScan built from them is fed the pieces in file order until one matches.
 */
#include "TSearchText.h"

#include <algorithm>

#include "FindTextInFile.h"

// Setting bit 0x20 turns 'A' (0x41) into 'a' (0x61). The length never changes, so an index found
// in folded text also holds in the original.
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
  // The last start at which a match still ends within limit: in "abcabc" with what "abc" and limit
  // 5 it is 2, so the result is 0, not 3.
  const qsizetype from = limit - what.size();
  if (caseSensitive) return static_cast<int>(head.lastIndexOf(what, from, Qt::CaseSensitive));
  return static_cast<int>(FoldAscii(head).lastIndexOf(FoldAscii(what), from, Qt::CaseSensitive));
}

namespace {

// Windows-1252 bytes 0x80 to 0x9F; 0 where the code page defines none. 0xA0 to 0xFF are the
// characters of the same number.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The Windows-1252 byte of u, or -1 when the code page has none.
int Cp1252Byte(char16_t u) {
  if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return u;
  for (int i = 0; i < 32; ++i)
    if (Cp1252High[i] != 0 && Cp1252High[i] == u) return 0x80 + i;
  return -1;
}

}  // namespace

QList<QByteArray> TSearchText::ContentForms(const QString &text) {
  QList<QByteArray> forms{text.toUtf8()};
  QByteArray cp1252;
  cp1252.reserve(text.size());
  for (const QChar ch : text) {
    const int byte = Cp1252Byte(ch.unicode());
    if (byte < 0) return forms;
    cp1252.append(char(byte));
  }
  // "é" gives the forms C3 A9 and E9; plain ASCII gives equal bytes and so a single form.
  if (cp1252 != forms.front()) forms.append(cp1252);
  return forms;
}

TContentScan::TContentScan(const QByteArray &text, bool caseSensitive)
    : TContentScan(QList<QByteArray>{text}, caseSensitive) {}

TContentScan::TContentScan(const QList<QByteArray> &forms, bool caseSensitive)
    : FCaseSensitive(caseSensitive) {
  for (const QByteArray &form : forms) {
    // For an empty form, size() - 1 would wrap to a huge carry. With no needle left, Feed finds
    // nothing and keeps returning true.
    if (form.isEmpty()) continue;
    FNeedles.append(caseSensitive ? form : MyTools::FoldAscii(form));
    FCarry = std::max(FCarry, static_cast<size_t>(form.size()) - 1);
  }
}

bool TContentScan::Feed(const char *data, size_t size) {
  if (FFound || FNeedles.isEmpty()) return !FFound;
  if (!FTail.isEmpty()) {
    // Matches that begin in the kept bytes and end in this piece.
    FJoint = FTail;
    // FCarry bytes of the new piece are enough to complete a match begun in the tail: with "abcd"
    // split as "xxab" and "cdyy", "xab" plus "cdy" holds it.
    FJoint.append(data, static_cast<qsizetype>(std::min(size, FCarry)));
    for (const QByteArray &needle : FNeedles)
      if (MyTools::FindBytes(FJoint.constData(), static_cast<size_t>(FJoint.size()), needle,
                             FCaseSensitive))
        return !(FFound = true);
  }
  for (const QByteArray &needle : FNeedles)
    if (MyTools::FindBytes(data, size, needle, FCaseSensitive)) return !(FFound = true);
  const size_t carry = FCarry;
  if (carry == 0) return true;
  if (size >= carry) {
    FTail = QByteArray(data + size - carry, static_cast<qsizetype>(carry));
  } else {
    // A piece shorter than the carry extends the old tail, so a match spread over three or more
    // small pieces is still found.
    FTail.append(data, static_cast<qsizetype>(size));
    FTail = FTail.right(static_cast<qsizetype>(carry));
  }
  return true;
}
