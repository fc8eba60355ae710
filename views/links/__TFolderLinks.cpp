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
  FEnds.clear();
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
  FEnds.push_back(TLinkEnds{firstId, secondId});
  FPairs.insert(pair);
  Append(firstId, index);
  Append(secondId, index);
  FModified = true;
  return true;
}

void __TFolderLinks::Append(int32_t pathId, int32_t index) {
  TPathLinks &links = FLinksOfPath[size_t(pathId)];
  if (links.Tail < 0) {
    links.Head = index;
  } else {
    TLinkEnds &tail = FEnds[size_t(links.Tail)];
    (tail.FirstId == pathId ? tail.NextOfFirst : tail.NextOfSecond) = index;
  }
  links.Tail = index;
  ++links.Count;
}

bool __TFolderLinks::Contains(const QString &first, const QString &second) const {
  const int32_t firstId = PathId(first);
  const int32_t secondId = PathId(second);
  return firstId >= 0 && secondId >= 0 && FPairs.contains(PairKey(firstId, secondId));
}

int32_t __TFolderLinks::LinksOf(const QString &itemPath, std::vector<int32_t> &indexes) const {
  indexes.clear();
  const int32_t id = PathId(itemPath);
  if (id < 0) return 0;
  indexes.reserve(size_t(FLinksOfPath[size_t(id)].Count));
  for (int32_t index = FLinksOfPath[size_t(id)].Head; index >= 0;) {
    indexes.push_back(index);
    const TLinkEnds &ends = FEnds[size_t(index)];
    index = ends.FirstId == id ? ends.NextOfFirst : ends.NextOfSecond;
  }
  return static_cast<int32_t>(indexes.size());
}

int32_t __TFolderLinks::CountLinksOf(const QString &itemPath) const {
  const int32_t id = PathId(itemPath);
  return id < 0 ? 0 : FLinksOfPath[size_t(id)].Count;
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

void __TFolderLinks::ReadLines(QByteArrayView text, bool last, QByteArray &partial,
                               bool &afterCR) {
  const char *p = text.data();
  const char *const end = p + text.size();
  if (afterCR && p < end && *p == '\n') ++p;  // the LF of a CR LF split between two pieces
  afterCR = false;
  // The next CR and LF at or after p, each searched again only once p has passed it.
  auto next = [end](const char *from, char c) {
    const void *found = from < end ? std::memchr(from, c, size_t(end - from)) : nullptr;
    return found ? static_cast<const char *>(found) : end;
  };
  const char *cr = next(p, '\r');
  const char *lf = next(p, '\n');
  while (p < end) {
    if (cr < p) cr = next(p, '\r');
    if (lf < p) lf = next(p, '\n');
    const char *lineEnd = cr < lf ? cr : lf;
    if (lineEnd == end) {
      partial.append(p, end - p);
      break;
    }
    if (partial.isEmpty()) {
      ReadLine(QByteArrayView(p, lineEnd - p));
    } else {
      partial.append(p, lineEnd - p);
      ReadLine(partial);
      partial.clear();
    }
    p = lineEnd + 1;
    if (*lineEnd == '\r') {
      if (p == end)
        afterCR = true;
      else if (*p == '\n')
        ++p;
    }
  }
  if (last && !partial.isEmpty()) {
    ReadLine(partial);
    partial.clear();
  }
}

int32_t __TFolderLinks::LoadFromText(QByteArrayView text) {
  Clear();
  QByteArray partial;
  bool afterCR = false;
  ReadLines(text, true, partial, afterCR);
  // Spellings serve one reading only.
  FSpellingIds.clear();
  FSpellings.clear();
  FModified = false;
  return Count();
}

int32_t __TFolderLinks::LoadFromFile(const QString &path) {
  Clear();
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return -1;
  // Read piece by piece into one buffer: a table of many megabytes is never held whole.
  constexpr qint64 PieceSize = 256 * 1024;
  QByteArray buffer(PieceSize, Qt::Uninitialized);
  QByteArray partial;
  bool afterCR = false;
  for (;;) {
    const qint64 count = file.read(buffer.data(), PieceSize);
    if (count < 0) {
      Clear();
      return -1;
    }
    ReadLines(QByteArrayView(buffer.constData(), count), count == 0, partial, afterCR);
    if (count == 0) break;
  }
  FSpellingIds.clear();
  FSpellings.clear();
  FModified = false;
  return Count();
}
