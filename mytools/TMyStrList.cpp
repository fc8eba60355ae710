/*
 * Holds C strings that the list copies on the way in and frees itself, and turns text into items
 * and back. Insert and Set duplicate their argument through Copy; Split cuts a text at a separator
 * and Join puts the items together again. One case flag steers comparing, searching and where
 * Split finds its separator.
 */
#include "TMyStrList.h"

#include <cstring>

namespace {

// Folds A to Z alone ('A', 65, becomes 97), so the bytes of multi-byte UTF-8 characters stay
// unchanged.
char FoldAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

int CompareAsciiNoCase(const char *a, const char *b) {
  for (;; ++a, ++b) {
    // Compared as unsigned, so UTF-8 bytes from 128 up sort after ASCII even where char is signed.
    const unsigned char ca = static_cast<unsigned char>(FoldAscii(*a));
    const unsigned char cb = static_cast<unsigned char>(FoldAscii(*b));
    if (ca != cb || ca == 0) return ca < cb ? -1 : (ca > cb ? 1 : 0);
  }
}

// The first occurrence of needle (non-empty) in [from, end), or end.
const char *FindSeparator(const char *from, const char *end, const char *needle, size_t length,
                          bool caseSensitive) {
  for (const char *p = from; p + length <= end; ++p) {
    size_t i = 0;
    if (caseSensitive) {
      if (std::memcmp(p, needle, length) == 0) return p;
      continue;
    }
    while (i < length && FoldAscii(p[i]) == FoldAscii(needle[i])) ++i;
    if (i == length) return p;
  }
  return end;
}

}  // namespace

TMyStrList::TMyStrList(bool caseSensitive, int growStep)
    : TArrayList<char *>(true, growStep), m_caseSensitive(caseSensitive) {}

char *TMyStrList::Copy(const char *value) {
  if (!value) return nullptr;
  const size_t length = std::strlen(value);
  char *copy = new char[length + 1];
  std::memcpy(copy, value, length + 1);
  return copy;
}

int TMyStrList::Insert(int index, char *const &value) {
  char *copy = Copy(value);
  try {
    return TArrayList<char *>::Insert(index, copy);
  } catch (...) {
    // Insertion may have to allocate; if it raises, the copy is freed here and the exception goes
    // on.
    delete[] copy;
    throw;
  }
}

bool TMyStrList::Set(int index, char *const &value) {
  // Checked before Copy, so a bad index allocates nothing.
  if (index < 0 || index >= m_count) return false;
  // The same pointer means the cell already holds this text, so nothing is copied or replaced.
  if (m_data[index] == value) return true;
  return TArrayList<char *>::Set(index, Copy(value));
}

int TMyStrList::Compare(char *const &a, char *const &b) const {
  // A null item sorts before every string, and two nulls are equal.
  if (!a || !b) return (a ? 1 : 0) - (b ? 1 : 0);
  return m_caseSensitive ? std::strcmp(a, b) : CompareAsciiNoCase(a, b);
}

int TMyStrList::IndexOf(char *const &value) const {
  for (int i = 0; i < m_count; ++i)
    if (Compare(m_data[i], value) == 0) return i;
  return -1;
}

const char *TMyStrList::Get(int index) const {
  if (index < 0 || index >= m_count) return nullptr;
  return m_data[index];
}

void TMyStrList::Split(const char *text, const char *separator) {
  Reset(false);
  if (!text || !*text) return;
  const size_t textLength = std::strlen(text);
  const char *end = text + textLength;
  const size_t sepLength = separator ? std::strlen(separator) : 0;
  if (sepLength == 0) {
    Add(text);
    return;
  }
  const char *start = text;
  while (start < end) {
    const char *hit = FindSeparator(start, end, separator, sepLength, m_caseSensitive);
    if (hit == end) break;
    Add(std::string(start, hit).c_str());
    start = hit + sepLength;
  }
  // A remainder is added only when not empty: with separator ",", the text "a,,b," gives "a", ""
  // and "b" but no fourth item.
  if (start < end) Add(start);
}

void TMyStrList::Split(const QString &text, const QString &separator) {
  Split(text.toUtf8().constData(), separator.toUtf8().constData());
}

std::string TMyStrList::Join(const char *separator, bool separatorAfterLast) const {
  std::string result;
  const char *sep = separator ? separator : "";
  for (int i = 0; i < m_count; ++i) {
    if (!m_data[i]) continue;
    result += m_data[i];
    if (i + 1 < m_count || separatorAfterLast) result += sep;
  }
  return result;
}

QString TMyStrList::JoinText(const QString &separator, bool separatorAfterLast) const {
  return QString::fromStdString(Join(separator.toUtf8().constData(), separatorAfterLast));
}

QStringList TMyStrList::ToStringList() const {
  QStringList list;
  // A null item becomes a null QString, so indexes match the list's, whereas Join skips it.
  for (int i = 0; i < m_count; ++i) list << QString::fromUtf8(m_data[i]);
  return list;
}
