// Feeds arbitrary bytes as a web page to the reference scanner: it must end without a crash, a
// sanitizer finding or a hang, and hand back only distinct values of 1 to 259 bytes that hold
// no "javascript:".
#include <QSet>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "TPageReferences.h"

namespace {

QString FoldAscii(QString text) {
  for (QChar &c : text)
    if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) c = QChar(c.unicode() + 32);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QByteArray page =
      QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
  QStringList list;
  const int count = TPageReferences::CollectFromText(page, list);
  if (count != list.size()) abort();
  QSet<QString> seen;
  for (const QString &value : list) {
    const QByteArray bytes = value.toUtf8();
    if (value.isEmpty() || bytes.size() > 3 * TPageReferences::MaxValueLength) abort();
    if (value.contains(QLatin1String("javascript:"), Qt::CaseInsensitive)) abort();
    if (seen.contains(FoldAscii(value))) abort();
    seen.insert(FoldAscii(value));
  }
  // One attribute name, taken from the input's first bytes, over the rest.
  if (size > 1) {
    const qsizetype nameLength = data[0] % 12;
    QStringList other;
    TPageReferences::ScanAttributeValues(page.mid(1 + nameLength), page.mid(1, nameLength), other);
  }
  return 0;
}
