#include "__TFolderLinks.h"

#include <QFile>
#include <QHashFunctions>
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

// The place of the first "<::>" in text, or -1.
qsizetype FindSeparator(QByteArrayView text) {
  const char *const begin = text.data();
  const char *p = begin;
  const char *const last = begin + text.size() - 3;  // the last place a separator can begin
  while (p < last) {
    const void *found = std::memchr(p, '<', size_t(last - p));
    if (!found) return -1;
    p = static_cast<const char *>(found);
    if (p[1] == ':' && p[2] == ':' && p[3] == '>') return p - begin;
    ++p;
  }
  return -1;
}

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
  FLinkBlocks.clear();
  FCount = 0;
  FEnds.clear();
  FPathIds.clear();
  FLinksOfPath.clear();
  ForgetSpellings();
  FPairSlots.clear();
  FPairCount = 0;
  FPartial.clear();
  FAfterCR = false;
  FModified = false;
}

void __TFolderLinks::ForgetSpellings() {
  // Swapped out rather than cleared: a big table's spellings give their memory back.
  std::vector<TSpelling>().swap(FSpellings);
  std::vector<char>().swap(FSpellingBytes);
  std::vector<int32_t>().swap(FSpellingSlots);
}

const __TFolderLink *__TFolderLinks::At(int32_t index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return &FLinkBlocks[size_t(index >> LinkBlockBits)][size_t(index & (LinkBlockSize - 1))];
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

namespace {

// The slot where a pair's search begins in a table of mask + 1 slots.
size_t PairSlot(quint64 key, size_t mask) {
  return size_t((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}

}  // namespace

bool __TFolderLinks::HasPair(quint64 key) const {
  if (FPairSlots.empty()) return false;
  const size_t mask = FPairSlots.size() - 1;
  for (size_t slot = PairSlot(key, mask);; slot = (slot + 1) & mask) {
    if (FPairSlots[slot] == key) return true;
    if (FPairSlots[slot] == EmptyPair) return false;
  }
}

bool __TFolderLinks::InsertPair(quint64 key) {
  if ((FPairCount + 1) * 2 > FPairSlots.size()) {
    std::vector<quint64> old(std::max<size_t>(1024, FPairSlots.size() * 2), EmptyPair);
    old.swap(FPairSlots);
    const size_t mask = FPairSlots.size() - 1;
    for (const quint64 moved : old) {
      if (moved == EmptyPair) continue;
      size_t slot = PairSlot(moved, mask);
      while (FPairSlots[slot] != EmptyPair) slot = (slot + 1) & mask;
      FPairSlots[slot] = moved;
    }
  }
  const size_t mask = FPairSlots.size() - 1;
  size_t slot = PairSlot(key, mask);
  for (; FPairSlots[slot] != EmptyPair; slot = (slot + 1) & mask) {
    if (FPairSlots[slot] == key) return false;
  }
  FPairSlots[slot] = key;
  ++FPairCount;
  return true;
}

bool __TFolderLinks::Add(const QString &first, const QString &second) {
  if (SamePath(first, second)) return false;
  return AddLink(first, AddPathId(first), second, AddPathId(second));
}

bool __TFolderLinks::AddLink(const QString &first, int32_t firstId, const QString &second,
                             int32_t secondId) {
  if (firstId == secondId) return false;
  if (!InsertPair(PairKey(firstId, secondId))) return true;
  const int32_t index = FCount;
  if ((index & (LinkBlockSize - 1)) == 0)
    FLinkBlocks.push_back(std::make_unique<__TFolderLink[]>(size_t(LinkBlockSize)));
  __TFolderLink &link = FLinkBlocks.back()[size_t(index & (LinkBlockSize - 1))];
  link.First = first;
  link.Second = second;
  FEnds.push_back(TLinkEnds{firstId, secondId});
  ++FCount;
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
  return firstId >= 0 && secondId >= 0 && HasPair(PairKey(firstId, secondId));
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
  const qsizetype separator = FindSeparator(line);
  if (separator < 0) return;
  const QByteArrayView first = Trimmed(line.first(separator));
  QByteArrayView rest = line.sliced(separator + qsizetype(qstrlen(Separator)));
  const qsizetype next = FindSeparator(rest);
  if (next >= 0) rest = rest.first(next);
  const QByteArrayView second = Trimmed(rest);
  if (first.isEmpty() || second.isEmpty()) return;
  const int32_t one = SpellingOf(first);
  const int32_t other = SpellingOf(second);
  const TSpelling &a = FSpellings[size_t(one)];
  const TSpelling &b = FSpellings[size_t(other)];
  AddLink(a.Path, a.PathId, b.Path, b.PathId);
}

int32_t __TFolderLinks::SpellingOf(QByteArrayView text) {
  // The process's seed: a table cannot be written to make its spellings collide.
  const size_t hash = qHashBits(text.data(), size_t(text.size()), QHashSeed::globalSeed());
  if (FSpellingSlots.empty()) FSpellingSlots.assign(1024, -1);
  const size_t mask = FSpellingSlots.size() - 1;
  size_t slot = hash & mask;
  for (; FSpellingSlots[slot] >= 0; slot = (slot + 1) & mask) {
    const TSpelling &known = FSpellings[size_t(FSpellingSlots[slot])];
    if (known.Hash == hash && known.Size == size_t(text.size()) &&
        std::memcmp(FSpellingBytes.data() + known.Offset, text.data(), known.Size) == 0)
      return FSpellingSlots[slot];
  }
  const int32_t id = static_cast<int32_t>(FSpellings.size());
  const QString path = QString::fromUtf8(text);
  FSpellings.push_back(TSpelling{FSpellingBytes.size(), size_t(text.size()), hash,
                                 AddPathId(path), path});
  FSpellingBytes.insert(FSpellingBytes.end(), text.begin(), text.end());
  FSpellingSlots[slot] = id;
  if (FSpellings.size() * 2 > FSpellingSlots.size()) GrowSpellingSlots();
  return id;
}

void __TFolderLinks::GrowSpellingSlots() {
  FSpellingSlots.assign(FSpellingSlots.size() * 2, -1);
  const size_t mask = FSpellingSlots.size() - 1;
  for (size_t id = 0; id < FSpellings.size(); ++id) {
    size_t slot = FSpellings[id].Hash & mask;
    while (FSpellingSlots[slot] >= 0) slot = (slot + 1) & mask;
    FSpellingSlots[slot] = static_cast<int32_t>(id);
  }
}

void __TFolderLinks::ReadLines(QByteArrayView text) {
  const char *p = text.data();
  const char *const end = p + text.size();
  if (FAfterCR && p < end && *p == '\n') ++p;  // the LF of a CR LF split between two pieces
  if (p < end) FAfterCR = false;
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
      FPartial.append(p, end - p);
      break;
    }
    if (FPartial.isEmpty()) {
      ReadLine(QByteArrayView(p, lineEnd - p));
    } else {
      FPartial.append(p, lineEnd - p);
      ReadLine(FPartial);
      FPartial.clear();
    }
    p = lineEnd + 1;
    if (*lineEnd == '\r') {
      if (p == end)
        FAfterCR = true;
      else if (*p == '\n')
        ++p;
    }
  }
}

void __TFolderLinks::BeginText() { Clear(); }

void __TFolderLinks::AppendText(QByteArrayView piece) { ReadLines(piece); }

int32_t __TFolderLinks::EndText() {
  if (!FPartial.isEmpty()) ReadLine(FPartial);
  FPartial.clear();
  FAfterCR = false;
  // Spellings serve one reading only.
  ForgetSpellings();
  FModified = false;
  return Count();
}

int32_t __TFolderLinks::LoadFromText(QByteArrayView text) {
  BeginText();
  AppendText(text);
  return EndText();
}

int32_t __TFolderLinks::LoadFromFile(const QString &path) {
  Clear();
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return -1;
  // Read piece by piece into one buffer: a table of many megabytes is never held whole.
  constexpr qint64 PieceSize = 256 * 1024;
  QByteArray buffer(PieceSize, Qt::Uninitialized);
  BeginText();
  for (;;) {
    const qint64 count = file.read(buffer.data(), PieceSize);
    if (count < 0) {
      Clear();
      return -1;
    }
    if (count == 0) break;
    AppendText(QByteArrayView(buffer.constData(), count));
  }
  return EndText();
}
