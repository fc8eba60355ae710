#include "__TFolderLinks.h"

#include <QFile>
#include <cstring>

namespace {

char16_t FoldedUnit(char16_t u) { return u >= u'A' && u <= u'Z' ? char16_t(u + (u'a' - u'A')) : u; }

// The key under which a path is indexed: ASCII letters folded, nothing else changed, so that
// two paths share a key exactly when they are equal without regard to case.
QString FoldedPath(const QString &path) {
  QString folded = path;
  for (QChar &c : folded) c = QChar(FoldedUnit(c.unicode()));
  return folded;
}

bool SamePath(const QString &a, const QString &b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i) {
    if (FoldedUnit(a[i].unicode()) != FoldedUnit(b[i].unicode())) return false;
  }
  return true;
}

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

QByteArrayView Trimmed(QByteArrayView text) {
  qsizetype begin = 0, end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.sliced(begin, end - begin);
}

}  // namespace

bool __TFolderLink::Involves(const QString &itemPath) const {
  return SamePath(First, itemPath) || SamePath(Second, itemPath);
}

QString __TFolderLink::OtherEnd(const QString &itemPath) const {
  if (SamePath(First, itemPath)) return Second;
  if (SamePath(Second, itemPath)) return First;
  return QString();
}

void __TFolderLinks::Clear() {
  FLinks.clear();
  FPathIds.clear();
  FLinksOfPath.clear();
  FSpellingIds.clear();
  FSpellings.clear();
  FPairs.clear();
  FModified = false;
}

const __TFolderLink *__TFolderLinks::At(int32_t index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return &FLinks[size_t(index)];
}

int32_t __TFolderLinks::PathId(const QString &path) const {
  return FPathIds.value(FoldedPath(path), -1);
}

int32_t __TFolderLinks::AddPathId(const QString &path) {
  QString key = FoldedPath(path);
  if (const auto it = FPathIds.constFind(key); it != FPathIds.cend()) return it.value();
  const int32_t fresh = static_cast<int32_t>(FLinksOfPath.size());
  FPathIds.insert(std::move(key), fresh);
  FLinksOfPath.emplace_back();
  return fresh;
}

quint64 __TFolderLinks::PairKey(int32_t a, int32_t b) {
  if (a > b) std::swap(a, b);
  return (quint64(quint32(a)) << 32) | quint32(b);
}

bool __TFolderLinks::Add(const QString &first, const QString &second) {
  if (SamePath(first, second)) return false;
  return AddLink(first, AddPathId(first), second, AddPathId(second));
}

bool __TFolderLinks::AddLink(const QString &first, int32_t firstId, const QString &second,
                             int32_t secondId) {
  if (firstId == secondId) return false;
  const quint64 pair = PairKey(firstId, secondId);
  if (FPairs.contains(pair)) return true;
  const int32_t index = Count();
  FLinks.push_back(__TFolderLink{first, second});
  FPairs.insert(pair);
  FLinksOfPath[size_t(firstId)].push_back(index);
  FLinksOfPath[size_t(secondId)].push_back(index);
  FModified = true;
  return true;
}

bool __TFolderLinks::Contains(const QString &first, const QString &second) const {
  const int32_t firstId = PathId(first);
  const int32_t secondId = PathId(second);
  return firstId >= 0 && secondId >= 0 && FPairs.contains(PairKey(firstId, secondId));
}

int32_t __TFolderLinks::LinksOf(const QString &itemPath, std::vector<int32_t> &indexes) const {
  indexes.clear();
  const int32_t id = PathId(itemPath);
  if (id >= 0) indexes = FLinksOfPath[size_t(id)];
  return static_cast<int32_t>(indexes.size());
}

int32_t __TFolderLinks::CountLinksOf(const QString &itemPath) const {
  const int32_t id = PathId(itemPath);
  return id < 0 ? 0 : static_cast<int32_t>(FLinksOfPath[size_t(id)].size());
}

void __TFolderLinks::ReadLine(QByteArrayView line) {
  line = Trimmed(line);
  const qsizetype separator = line.indexOf(QByteArrayView(Separator));
  if (separator < 0) return;
  const QByteArrayView first = Trimmed(line.first(separator));
  QByteArrayView rest = line.sliced(separator + qsizetype(qstrlen(Separator)));
  const qsizetype next = rest.indexOf(QByteArrayView(Separator));
  if (next >= 0) rest = rest.first(next);
  const QByteArrayView second = Trimmed(rest);
  if (first.isEmpty() || second.isEmpty()) return;
  // Copies: a new spelling may move the ones before it.
  const TSpelling one = SpellingOf(first);
  const TSpelling other = SpellingOf(second);
  AddLink(one.Path, one.Id, other.Path, other.Id);
}

const __TFolderLinks::TSpelling &__TFolderLinks::SpellingOf(QByteArrayView text) {
  const QByteArray key = QByteArray::fromRawData(text.data(), text.size());
  if (const auto it = FSpellingIds.constFind(key); it != FSpellingIds.cend())
    return FSpellings[size_t(it.value())];
  const QString path = QString::fromUtf8(text);
  FSpellingIds.insert(text.toByteArray(), static_cast<int32_t>(FSpellings.size()));
  FSpellings.push_back(TSpelling{path, AddPathId(path)});
  return FSpellings.back();
}

int32_t __TFolderLinks::LoadFromText(QByteArrayView text) {
  Clear();
  const char *p = text.data();
  const char *const end = p + text.size();
  // The next CR and LF at or after p, each searched again only once p has passed it.
  auto next = [end](const char *from, char c) {
    const void *found = std::memchr(from, c, size_t(end - from));
    return found ? static_cast<const char *>(found) : end;
  };
  const char *cr = p < end ? next(p, '\r') : end;
  const char *lf = p < end ? next(p, '\n') : end;
  while (p < end) {
    if (cr < p) cr = next(p, '\r');
    if (lf < p) lf = next(p, '\n');
    const char *lineEnd = cr < lf ? cr : lf;
    ReadLine(QByteArrayView(p, lineEnd - p));
    if (lineEnd == end) break;
    p = lineEnd + 1;
    if (*lineEnd == '\r' && p < end && *p == '\n') ++p;
  }
  // Spellings serve one reading only.
  FSpellingIds.clear();
  FSpellings.clear();
  FModified = false;
  return Count();
}

int32_t __TFolderLinks::LoadFromFile(const QString &path) {
  Clear();
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return -1;
  const qint64 size = file.size();
  if (size == 0) return 0;
  // Mapped rather than read: a table of many megabytes is not copied once more.
  if (const uchar *mapped = file.map(0, size)) {
    const int32_t count =
        LoadFromText(QByteArrayView(reinterpret_cast<const char *>(mapped), qsizetype(size)));
    file.unmap(const_cast<uchar *>(mapped));
    return count;
  }
  const QByteArray content = file.readAll();
  if (file.error() != QFileDevice::NoError) return -1;
  return LoadFromText(content);
}
