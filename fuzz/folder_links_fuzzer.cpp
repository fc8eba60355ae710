// Feeds arbitrary bytes to the link table reader: any table must load to its end without a
// crash, a sanitizer finding or a hang, and the loaded table must keep its promises: no link
// joins an item with itself, no pair is joined twice, and every link is found from both ends.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "__TFolderLinks.h"

namespace {

QString FoldedAscii(QString text) {
  for (QChar &c : text) {
    if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) c = QChar(c.unicode() + 32);
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QByteArrayView text(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
  __TFolderLinks table;
  const int32_t count = table.LoadFromText(text);
  if (count != table.Count() || table.Modified()) abort();
  std::vector<int32_t> indexes;
  for (int32_t i = 0; i < count; ++i) {
    const __TFolderLink *link = table.At(i);
    if (!link || link->First.isEmpty() || link->Second.isEmpty()) abort();
    if (FoldedAscii(link->First) == FoldedAscii(link->Second)) abort();  // a self-link
    if (link->OtherEnd(link->First) != link->Second || link->OtherEnd(link->Second) != link->First)
      abort();
    if (!table.Contains(link->Second, link->First)) abort();
    if (table.Add(link->Second, link->First) && table.Count() != count) abort();
    for (const QString &end : {link->First, link->Second}) {
      table.LinksOf(end, indexes);
      bool found = false;
      for (size_t k = 0; k < indexes.size(); ++k) {
        if (k > 0 && indexes[k] <= indexes[k - 1]) abort();  // table order, no repeats
        found = found || indexes[k] == i;
      }
      if (!found || int32_t(indexes.size()) != table.CountLinksOf(end)) abort();
    }
  }
  if (table.At(count) != nullptr || table.At(-1) != nullptr) abort();
  return 0;
}
