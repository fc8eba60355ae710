/*
 * Reads a text of path pairs, one link per line with "<::>" between the ends, and finds the links
 * of a path without scanning the table. Text goes in through BeginText, AppendText for each piece
 * and EndText; ReadLines cuts the lines, and SpellingOf and AddPathId turn each end into a text
 * number and a path number shared by spellings that differ only in ASCII case. EndText then builds
 * a sorted index, while links from Add go into separate lists, and queries read both. Some const
 * methods fill caches, so even readers on several threads need a lock.
 */
#include "__TFolderLinks.h"

#include <QFile>
#include <QHashFunctions>
#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Only A to Z change: "Q" becomes "q", but "É" and "é" stay different. FoldedHash and SamePath
// must fold alike, or equal paths would land in different slots.
char16_t FoldedUnit(char16_t u) { return u >= u'A' && u <= u'Z' ? char16_t(u + (u'a' - u'A')) : u; }

// The hash of a path with its ASCII letters folded: two paths equal without regard to case
// hash alike. The process's seed: no table can be written to make its paths collide.
size_t FoldedHash(const QString &path) {
  std::u16string folded(size_t(path.size()), u'\0');
  for (qsizetype i = 0; i < path.size(); ++i) folded[size_t(i)] = FoldedUnit(path[i].unicode());
  return qHashBits(folded.data(), folded.size() * sizeof(char16_t), QHashSeed::globalSeed());
}

bool SamePath(const QString &a, const QString &b) {
  // Folding works unit by unit and keeps the length, so paths of different sizes cannot be equal.
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i) {
    if (FoldedUnit(a[i].unicode()) != FoldedUnit(b[i].unicode())) return false;
  }
  return true;
}

// Without the unsigned cast, bytes from 0x80 up could be negative where char is signed, and UTF-8
// letters would count as blanks.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// The place of the first "<::>" in text, or -1.
qsizetype FindSeparator(QByteArrayView text) {
  const char *const begin = text.data();
  const char *p = begin;
  // Reading up to p[3] stays inside the text: with 4 bytes only place 0 is tried, with 3 or fewer
  // none.
  const char *const last = begin + text.size() - 3;  // the last place a separator can begin
  while (p < last) {
    const void *found = std::memchr(p, '<', size_t(last - p));
    if (!found) return -1;
    p = static_cast<const char *>(found);
    if (p[1] == ':' && p[2] == ':' && p[3] == '>') return p - begin;
    // Going on one byte later finds the separator in "<<::>" at place 1.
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

// ReadLine and Add refuse a link from a path to itself, so at most one end matches and the order
// of the tests does not matter.
QString __TFolderLink::OtherEnd(const QString &itemPath) const {
  if (SamePath(First, itemPath)) return Second;
  if (SamePath(Second, itemPath)) return First;
  return QString();
}

// This frees the blocks that At hands out addresses from, so link pointers held elsewhere end
// here.
void __TFolderLinks::Clear() {
  // Swapped out rather than cleared: a big table gives its memory back.
  std::vector<QString>().swap(FTexts);
  std::vector<int32_t>().swap(FTextPath);
  std::vector<TPath>().swap(FPaths);
  std::vector<int32_t>().swap(FPathSlots);
  std::vector<TLinkTexts>().swap(FLinkTexts);
  std::vector<std::unique_ptr<__TFolderLink[]>>().swap(FLinkBlocks);
  std::vector<int32_t>().swap(FLinkBlockMade);
  std::vector<int32_t>().swap(FIndexStart);
  std::vector<int32_t>().swap(FIndexLinks);
  std::vector<std::vector<int32_t>>().swap(FAddedLinks);
  std::vector<quint64>().swap(FPairSlots);
  FPairCount = 0;
  FPairedLinks = 0;
  ForgetSpellings();
  FPartial.clear();
  FAfterCR = false;
  FModified = false;
}

void __TFolderLinks::ForgetSpellings() {
  std::vector<char>().swap(FSpellingBytes);
  std::vector<TSpellingSlot>().swap(FSpellingSlots);
  FSpellingCount = 0;
}

// Links are made on demand in blocks of their own. Growing FLinkBlocks moves only the pointers to
// the blocks, so a returned address holds until Clear, also while links are added. The block size
// must be a power of two: with 16 links a block, index 37 would be block 2, place 5.
const __TFolderLink *__TFolderLinks::At(int32_t index) const {
  if (index < 0 || index >= Count()) return nullptr;
  const size_t block = size_t(index >> LinkBlockBits);
  if (FLinkBlocks.size() <= block) {
    FLinkBlocks.resize(block + 1);
    FLinkBlockMade.resize(block + 1, 0);
  }
  if (!FLinkBlocks[block]) FLinkBlocks[block] = std::make_unique<__TFolderLink[]>(LinkBlockSize);
  const int32_t at = index & (LinkBlockSize - 1);
  // The counter says how many links at the front of the block are filled. Asking for place 5 fills
  // 0 to 5 at once, asking again fills nothing, and links added later are filled when first
  // needed.
  for (int32_t &made = FLinkBlockMade[block]; made <= at; ++made) {
    const TLinkTexts &texts = FLinkTexts[(block << LinkBlockBits) + size_t(made)];
    __TFolderLink &link = FLinkBlocks[block][size_t(made)];
    link.First = FTexts[size_t(texts.First)];
    link.Second = FTexts[size_t(texts.Second)];
  }
  return &FLinkBlocks[block][size_t(at)];
}

int32_t __TFolderLinks::PathId(const QString &text) const {
  if (FPathSlots.empty()) return -1;
  const size_t hash = FoldedHash(text);
  // The slot count starts at 1024 and only doubles, so size minus one works as a mask.
  const size_t mask = FPathSlots.size() - 1;
  // The search steps to the next slot until an empty one, which it surely meets because AddPathId
  // keeps at least half of them free.
  for (size_t slot = hash & mask; FPathSlots[slot] >= 0; slot = (slot + 1) & mask) {
    const TPath &path = FPaths[size_t(FPathSlots[slot])];
    if (path.Hash == hash && SamePath(FTexts[size_t(path.Text)], text)) return FPathSlots[slot];
  }
  return -1;
}

// Gives the number of the path that the text spells, making a new one only when no spelling of it
// is known. The text must already be in FTexts: a path keeps just the number of its first
// spelling.
int32_t __TFolderLinks::AddPathId(int32_t textId) {
  const QString &text = FTexts[size_t(textId)];
  const size_t hash = FoldedHash(text);
  if (FPathSlots.empty()) FPathSlots.assign(1024, -1);
  size_t mask = FPathSlots.size() - 1;
  size_t slot = hash & mask;
  for (; FPathSlots[slot] >= 0; slot = (slot + 1) & mask) {
    const TPath &path = FPaths[size_t(FPathSlots[slot])];
    if (path.Hash == hash && SamePath(FTexts[size_t(path.Text)], text)) return FPathSlots[slot];
  }
  const int32_t fresh = static_cast<int32_t>(FPaths.size());
  FPaths.push_back(TPath{textId, hash});
  FPathSlots[slot] = fresh;
  // The 513th path in 1024 slots doubles them to 2048. The numbers are put back by their stored
  // hashes, with no comparison since the paths all differ.
  if (FPaths.size() * 2 > FPathSlots.size()) {
    FPathSlots.assign(FPathSlots.size() * 2, -1);
    mask = FPathSlots.size() - 1;
    for (size_t id = 0; id < FPaths.size(); ++id) {
      for (slot = FPaths[id].Hash & mask; FPathSlots[slot] >= 0; slot = (slot + 1) & mask) {
      }
      FPathSlots[slot] = static_cast<int32_t>(id);
    }
  }
  return fresh;
}

int32_t __TFolderLinks::AddText(const QString &text) {
  const int32_t id = static_cast<int32_t>(FTexts.size());
  FTexts.push_back(text);
  // FTextPath runs parallel to FTexts. Each call makes a new text number, even for a known text;
  // only the path number is shared.
  FTextPath.push_back(AddPathId(id));
  return id;
}

quint64 __TFolderLinks::PairKey(int32_t a, int32_t b) {
  // Ordering the ends makes the key the same both ways: (7, 3) and (3, 7) both give 3 in the upper
  // half and 7 in the lower.
  if (a > b) std::swap(a, b);
  return (quint64(quint32(a)) << 32) | quint32(b);
}

namespace {

// The slot where a pair's search begins in a table of mask + 1 slots.
size_t PairSlot(quint64 key, size_t mask) {
  // The low half of the product depends on the larger path number alone; the upper bits, used
  // here, mix in both ends.
  return size_t((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}

}  // namespace

bool __TFolderLinks::HasPair(quint64 key) const {
  if (FPairSlots.empty()) return false;
  const size_t mask = FPairSlots.size() - 1;
  // InsertPair leaves at least half of the slots empty, so this loop ends.
  for (size_t slot = PairSlot(key, mask);; slot = (slot + 1) & mask) {
    if (FPairSlots[slot] == key) return true;
    if (FPairSlots[slot] == EmptyPair) return false;
  }
}

bool __TFolderLinks::InsertPair(quint64 key) const {
  // Room is made before the search: the first pair gets 1024 slots, and the 513th doubles them.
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

// Takes in the links not yet paired, so a loaded table pays for this only when first needed. It
// must not run between BeginText and EndText, because BuildIndex may drop links and renumber the
// rest.
void __TFolderLinks::IndexPairs() const {
  for (; FPairedLinks < Count(); ++FPairedLinks)
    InsertPair(PairKey(PathOfLink(FPairedLinks, false), PathOfLink(FPairedLinks, true)));
}

bool __TFolderLinks::Add(const QString &first, const QString &second) {
  if (SamePath(first, second)) return false;
  // A pair already there, in either order, counts as success and leaves FModified alone.
  if (Contains(first, second)) return true;
  const int32_t one = AddText(first);
  const int32_t other = AddText(second);
  const int32_t index = Count();
  FLinkTexts.push_back(TLinkTexts{one, other});
  // Either text may have brought a new path number, so the lists grow only after both AddText
  // calls.
  if (FAddedLinks.size() < FPaths.size()) FAddedLinks.resize(FPaths.size());
  FAddedLinks[size_t(FTextPath[size_t(one)])].push_back(index);
  FAddedLinks[size_t(FTextPath[size_t(other)])].push_back(index);
  // When one of the paths was new, Contains returned before pairing, and this may have the whole
  // table to take in; otherwise it is just the new link.
  IndexPairs();
  FModified = true;
  return true;
}

bool __TFolderLinks::Contains(const QString &first, const QString &second) const {
  const int32_t firstId = PathId(first);
  const int32_t secondId = PathId(second);
  // A path the table does not know answers the question without building the pair table.
  if (firstId < 0 || secondId < 0 || firstId == secondId) return false;
  IndexPairs();
  return HasPair(PairKey(firstId, secondId));
}

template <class Visit>
void __TFolderLinks::ForEachLinkOf(int32_t pathId, Visit &&visit) const {
  // The index has one entry more than there were paths when it was built. With 3 paths it has 4,
  // so path 2 passes and path 3, made later by Add, is found only in the added lists.
  if (size_t(pathId) + 1 < FIndexStart.size()) {
    for (int32_t k = FIndexStart[size_t(pathId)]; k < FIndexStart[size_t(pathId) + 1]; ++k)
      if (!visit(FIndexLinks[size_t(k)])) return;
  }
  // Added links have higher numbers than indexed ones, so visiting them second keeps table order.
  if (size_t(pathId) < FAddedLinks.size()) {
    for (const int32_t index : FAddedLinks[size_t(pathId)])
      if (!visit(index)) return;
  }
}

int32_t __TFolderLinks::LinksOf(const QString &itemPath, std::vector<int32_t> &indexes) const {
  indexes.clear();
  const int32_t id = PathId(itemPath);
  if (id < 0) return 0;
  indexes.reserve(size_t(CountLinksOf(itemPath)));
  ForEachLinkOf(id, [&indexes](int32_t index) {
    indexes.push_back(index);
    return true;
  });
  return static_cast<int32_t>(indexes.size());
}

int32_t __TFolderLinks::CountLinksOf(const QString &itemPath) const {
  const int32_t id = PathId(itemPath);
  if (id < 0) return 0;
  int32_t count = 0;
  // The difference of two neighbouring starts is the count: 2 and 5 mean three links, with no walk
  // over them.
  if (size_t(id) + 1 < FIndexStart.size())
    count += FIndexStart[size_t(id) + 1] - FIndexStart[size_t(id)];
  if (size_t(id) < FAddedLinks.size())
    count += static_cast<int32_t>(FAddedLinks[size_t(id)].size());
  return count;
}

void __TFolderLinks::BuildIndex() {
  IndexLinksOfPaths();
  // Repeated pairs: each pair is looked for in the links of its smaller path number, which come
  // in table order; a pair met again there is dropped.
  const size_t paths = FPaths.size();
  // seenIn[q] == p means the pair p, q was already met. A mark left by an earlier p never equals
  // the present one, so nothing is reset between paths. With links (1, 2) and (2, 1), path 1 marks
  // 2 at the first link and drops the second.
  std::vector<int32_t> seenIn(paths, -1);
  std::vector<char> repeated;
  for (size_t p = 0; p < paths; ++p) {
    for (int32_t k = FIndexStart[p]; k < FIndexStart[p + 1]; ++k) {
      const int32_t i = FIndexLinks[size_t(k)];
      const int32_t one = PathOfLink(i, false), other = PathOfLink(i, true);
      // Every link is listed under both ends; this lets it be judged only once.
      if (std::min(one, other) != int32_t(p)) continue;
      const size_t larger = size_t(std::max(one, other));
      if (seenIn[larger] != int32_t(p)) {
        seenIn[larger] = int32_t(p);
        continue;
      }
      // Made at the first repeat only, so an empty vector afterwards means there is nothing to
      // drop.
      if (repeated.empty()) repeated.assign(FLinkTexts.size(), 0);
      repeated[size_t(i)] = 1;
    }
  }
  if (repeated.empty()) return;
  size_t kept = 0;
  // The first link of each pair stays and the order is kept; the texts of dropped links remain in
  // FTexts.
  for (size_t i = 0; i < FLinkTexts.size(); ++i)
    if (!repeated[i]) FLinkTexts[kept++] = FLinkTexts[i];
  FLinkTexts.resize(kept);
  // Dropping links shifted the numbers of those behind them, so the index is built anew.
  IndexLinksOfPaths();
}

void __TFolderLinks::IndexLinksOfPaths() {
  // A counting sort by path number of both ends of every link, stable, so that each path's
  // links keep table order.
  const size_t paths = FPaths.size();
  FIndexStart.assign(paths + 1, 0);
  for (size_t i = 0; i < FLinkTexts.size(); ++i) {
    // Counting one place further on lets the sums below become starts: counts 2, 1, 3 are stored
    // as 0, 2, 1, 3 and add up to 0, 2, 3, 6, so path 1 has the one place from 2 to 3.
    ++FIndexStart[size_t(PathOfLink(int32_t(i), false)) + 1];
    ++FIndexStart[size_t(PathOfLink(int32_t(i), true)) + 1];
  }
  for (size_t p = 1; p <= paths; ++p) FIndexStart[p] += FIndexStart[p - 1];
  FIndexLinks.resize(FLinkTexts.size() * 2);
  // The write places move on as links are put in, so they are a copy; the starts must stay as they
  // are.
  std::vector<int32_t> next(FIndexStart.begin(), FIndexStart.end() - 1);
  for (size_t i = 0; i < FLinkTexts.size(); ++i) {
    FIndexLinks[size_t(next[size_t(PathOfLink(int32_t(i), false))]++)] = int32_t(i);
    FIndexLinks[size_t(next[size_t(PathOfLink(int32_t(i), true))]++)] = int32_t(i);
  }
}

// A line without separator, with a blank end or with the same path twice is passed over silently.
// From "a <::> b <::> c" the link a, b is made and the rest ignored.
void __TFolderLinks::ReadLine(QByteArrayView line) {
  line = Trimmed(line);
  const qsizetype separator = FindSeparator(line);
  if (separator < 0) return;
  const QByteArrayView first = Trimmed(line.first(separator));
  // FindSeparator spells the separator out by itself, so a change of Separator must be made there
  // as well.
  QByteArrayView rest = line.sliced(separator + qsizetype(qstrlen(Separator)));
  const qsizetype next = FindSeparator(rest);
  if (next >= 0) rest = rest.first(next);
  const QByteArrayView second = Trimmed(rest);
  if (first.isEmpty() || second.isEmpty()) return;
  const int32_t one = SpellingOf(first);
  const int32_t other = one < 0 ? -1 : SpellingOf(second);
  if (other < 0 || FTextPath[size_t(one)] == FTextPath[size_t(other)]) return;
  // Repeated pairs are let in here; BuildIndex takes them out once all lines are read.
  FLinkTexts.push_back(TLinkTexts{one, other});
}

// Gives the same text number to equal bytes, so a path repeated on many lines is decoded and
// stored once. "A" and "a" get two text numbers here but one path number.
int32_t __TFolderLinks::SpellingOf(QByteArrayView text) {
  const size_t fullHash = qHashBits(text.data(), size_t(text.size()), QHashSeed::globalSeed());
  const uint32_t hash = uint32_t(fullHash ^ (fullHash >> 32));
  if (FSpellingSlots.empty()) FSpellingSlots.assign(1024, TSpellingSlot{0, EmptySlot});
  const size_t mask = FSpellingSlots.size() - 1;
  size_t slot = hash & mask;
  for (; FSpellingSlots[slot].Offset != EmptySlot; slot = (slot + 1) & mask) {
    if (FSpellingSlots[slot].Hash != hash) continue;
    const char *record = FSpellingBytes.data() + FSpellingSlots[slot].Offset;
    uint32_t size;
    int32_t textId;
    // Records follow each other at any byte offset, so the numbers are copied out rather than read
    // through a possibly misaligned pointer.
    std::memcpy(&size, record, sizeof size);
    std::memcpy(&textId, record + sizeof size, sizeof textId);
    if (size == size_t(text.size()) && std::memcmp(record + 8, text.data(), size) == 0)
      return textId;
  }
  // A record: the size, the text number and the bytes. Offsets are 32-bit; no table the engine
  // holds (under 2 GiB) comes near.
  const size_t offset = FSpellingBytes.size();
  // The test comes before AddText, so a refused spelling leaves nothing behind.
  if (offset + 8 + size_t(text.size()) >= EmptySlot) return -1;
  const int32_t textId = AddText(QString::fromUtf8(text));
  const uint32_t size = uint32_t(text.size());
  FSpellingBytes.resize(offset + 8 + size);
  std::memcpy(FSpellingBytes.data() + offset, &size, sizeof size);
  std::memcpy(FSpellingBytes.data() + offset + sizeof size, &textId, sizeof textId);
  std::memcpy(FSpellingBytes.data() + offset + 8, text.data(), size);
  FSpellingSlots[slot] = TSpellingSlot{hash, uint32_t(offset)};
  // The slots grow only after the new record is entered, because growing would make the found slot
  // number wrong.
  if (++FSpellingCount * 2 > FSpellingSlots.size()) GrowSpellingSlots();
  return textId;
}

void __TFolderLinks::GrowSpellingSlots() {
  std::vector<TSpellingSlot> old(FSpellingSlots.size() * 2, TSpellingSlot{0, EmptySlot});
  old.swap(FSpellingSlots);
  const size_t mask = FSpellingSlots.size() - 1;
  for (const TSpellingSlot &moved : old) {
    if (moved.Offset == EmptySlot) continue;
    size_t slot = moved.Hash & mask;
    while (FSpellingSlots[slot].Offset != EmptySlot) slot = (slot + 1) & mask;
    FSpellingSlots[slot] = moved;
  }
}

// Cuts text into lines ending in CR, LF or CR LF. What must outlast a piece is kept in FPartial,
// the unfinished line, and FAfterCR, so pieces may be cut anywhere.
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
    // No line end is left: the tail waits for the next piece or for EndText.
    if (lineEnd == end) {
      FPartial.append(p, end - p);
      break;
    }
    // A line lying whole in the piece is read in place; only one that began in an earlier piece is
    // put together in FPartial.
    if (FPartial.isEmpty()) {
      ReadLine(QByteArrayView(p, lineEnd - p));
    } else {
      FPartial.append(p, lineEnd - p);
      ReadLine(FPartial);
      FPartial.clear();
    }
    p = lineEnd + 1;
    // With the CR as the last byte it is not yet known whether an LF follows, so the flag leaves
    // that to the next piece.
    if (*lineEnd == '\r') {
      if (p == end)
        FAfterCR = true;
      else if (*p == '\n')
        ++p;
    }
  }
}

void __TFolderLinks::BeginText(qint64 expectedSize) {
  Clear();
  // Room for a link per 32 bytes, a little more than a table of short paths needs; room that is
  // never written costs no memory.
  constexpr qint64 BytesPerLink = 32, MostLinks = qint64(1) << 24;
  // The size is only a hint: 64000 bytes reserve 2001 links, and zero or a negative size reserves
  // nothing.
  if (expectedSize > 0)
    FLinkTexts.reserve(size_t(std::min(expectedSize / BytesPerLink + 1, MostLinks)));
}

void __TFolderLinks::AppendText(QByteArrayView piece) { ReadLines(piece); }

int32_t __TFolderLinks::EndText() {
  // The last line may have no line end, so it must be read before the spellings go and the index
  // is built.
  if (!FPartial.isEmpty()) ReadLine(FPartial);
  FPartial.clear();
  FAfterCR = false;
  // Spellings serve one reading only.
  ForgetSpellings();
  BuildIndex();
  FModified = false;
  return Count();
}

int32_t __TFolderLinks::LoadFromText(QByteArrayView text) {
  BeginText(text.size());
  AppendText(text);
  return EndText();
}

// The old links are gone even when the file cannot be opened; both failures leave an empty table
// and give -1.
int32_t __TFolderLinks::LoadFromFile(const QString &path) {
  Clear();
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return -1;
  // Read piece by piece into one buffer: a table of many megabytes is never held whole.
  constexpr qint64 PieceSize = 256 * 1024;
  QByteArray buffer(PieceSize, Qt::Uninitialized);
  BeginText(file.size());
  for (;;) {
    // A short read does no harm, since the line state carries over between pieces; only 0 ends the
    // loop.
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
