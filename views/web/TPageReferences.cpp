/*
 * Collects attribute values from the raw bytes of a page. CollectPageReferences reads the file,
 * CollectFromText runs one scan per attribute name, and the scans append to the same list, which
 * also tells them what is already known. The list is therefore ordered by attribute first, then by
 * position in the page.
 */
#include "TPageReferences.h"

#include <QFile>
#include <QSet>

namespace {

const char *const ReferenceAttributes[] = {"background", "src", "href"};

char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// The first position at or after from where pattern stands, ASCII case folded; -1 when none.
qsizetype FindNoCase(const QByteArray &text, const QByteArray &pattern, qsizetype from) {
  const qsizetype last = text.size() - pattern.size();
  for (qsizetype at = from; at <= last; ++at) {
    qsizetype i = 0;
    while (i < pattern.size() && FoldAscii(text.at(at + i)) == FoldAscii(pattern.at(i))) ++i;
    if (i == pattern.size()) return at;
  }
  return -1;
}

// The text with its ASCII letters in lower case: equal keys are equal names.
QString FoldedKey(const QString &text) {
  QString key = text;
  for (QChar &c : key)
    if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) c = QChar(c.unicode() + 32);
  return key;
}

// Blanks are the space and every control character below it.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

}  // namespace

// The name is matched as plain bytes: a scan for src also takes data-src=, but not srcset=, where
// no = follows the name. For src="a b.gif" the scan passes the name, the = and the quote, and the
// value a b.gif ends at the next quote.
int TPageReferences::ScanAttributeValues(const QByteArray &text, const QByteArray &name,
                                         QStringList &list) {
  if (text.isEmpty() || name.isEmpty()) return int(list.size());
  // A set beside the list keeps a page with very many values from taking quadratic time.
  QSet<QString> known;
  // Values from earlier scans count as known too, so a file named by both src and href is listed
  // once.
  for (const QString &item : list) known.insert(FoldedKey(item));
  const qsizetype length = text.size();
  qsizetype cursor = 0;
  for (;;) {
    const qsizetype found = FindNoCase(text, name, cursor);
    if (found < 0 || found == cursor || length - found < 7 + name.size()) break;
    qsizetype at = found + name.size();
    while (at < length && IsBlank(text.at(at))) ++at;
    if (at >= length || text.at(at) != '=') {
      cursor = at;
      continue;
    }
    ++at;
    while (at < length && IsBlank(text.at(at))) ++at;
    bool quoted = false;
    if (at < length && (text.at(at) == '"' || text.at(at) == '\'')) {
      quoted = true;
      ++at;
    } else if (at + 1 < length && text.at(at) == '\\' && text.at(at + 1) == '"') {
      quoted = true;
      at += 2;
    }
    qsizetype end = at;
    while (end < length) {
      const char c = text.at(end);
      // Either kind of quote ends a value, as does >, but a space ends only an unquoted one.
      if (c == '"' || c == '\'' || c == '>' || (!quoted && c == ' ')) break;
      // The closing \" of a value inside a script string: the backslash is not part of the value.
      if (c == '\\' && end + 1 < length && text.at(end + 1) == '"') break;
      ++end;
    }
    cursor = end;
    const qsizetype size = end - at;
    // The size is in bytes, before decoding. The cursor is already past the value, so a skipped
    // one is not met again.
    if (size < 1 || size > MaxValueLength) continue;
    const QByteArray value = text.mid(at, size);
    if (FindNoCase(value, QByteArrayLiteral("javascript:"), 0) >= 0) continue;
    const QString entry = QString::fromUtf8(value);
    if (known.contains(FoldedKey(entry))) continue;
    known.insert(FoldedKey(entry));
    list.append(entry);
  }
  return int(list.size());
}

int TPageReferences::CollectFromText(const QByteArray &text, QStringList &list) {
  for (const char *attribute : ReferenceAttributes)
    ScanAttributeValues(text, QByteArray(attribute), list);
  return int(list.size());
}

int TPageReferences::CollectPageReferences(const QString &path, QStringList &list) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return int(list.size());
  return CollectFromText(file.readAll(), list);
}
