#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

// One item link: two item paths, without direction.
struct __TFolderLink {
  QString First;
  QString Second;

  // Whether first or second equals itemPath (without regard to case).
  bool Involves(const QString &itemPath) const;
  // Second when first equals itemPath; else first when second equals it; else empty.
  QString OtherEnd(const QString &itemPath) const;
};

// The item links of the open document, read from the table file of the root folder. Paths
// compare as whole texts without regard to case (ASCII letters folded). Every path is indexed,
// so LinksOf, Contains and Add cost the same for ten links as for a hundred thousand. No link
// joins an item with itself, and no two links join the same two items.
class __TFolderLinks {
 public:
  static constexpr const char *TableFileName = "__folder_linktable.txt";
  static constexpr const char *Separator = "<::>";

  __TFolderLinks() = default;
  __TFolderLinks(const __TFolderLinks &) = delete;
  __TFolderLinks &operator=(const __TFolderLinks &) = delete;

  // Drops every link; the modified flag goes off.
  void Clear();
  int32_t Count() const { return FCount; }
  // The link at index, owned by the table; null outside it.
  const __TFolderLink *At(int32_t index) const;
  // False when the two paths are equal; otherwise true, the link appended unless the table
  // already joins the two.
  bool Add(const QString &first, const QString &second);
  // Whether some link joins the two paths, in either order.
  bool Contains(const QString &first, const QString &second) const;
  // Replaces indexes with the indexes, in table order, of the links that involve itemPath;
  // returns their number.
  int32_t LinksOf(const QString &itemPath, std::vector<int32_t> &indexes) const;
  // The number of links that involve itemPath, without listing them.
  int32_t CountLinksOf(const QString &itemPath) const;
  // Set by Add, cleared by loading; the viewer never writes the table back.
  bool Modified() const { return FModified; }

  // Replaces the table with the links of text, one per line (CR LF, CR or LF ends a line):
  // first path, "<::>", second path. Blanks and control characters around the line and each
  // path are ignored, and so is text after a second separator; a line without two paths is
  // skipped. Bytes are UTF-8. Returns Count.
  int32_t LoadFromText(QByteArrayView text);
  // The same for the whole file at path; -1 (and an empty table) when it cannot be read.
  int32_t LoadFromFile(const QString &path);
  // The same for a text handed over in pieces, as a stream gives it: BeginText empties the
  // table, AppendText reads the next piece (a line or a CR LF pair may straddle two pieces) and
  // EndText reads an unended last line and returns Count.
  void BeginText();
  void AppendText(QByteArrayView piece);
  int32_t EndText();

 private:
  // A path as a table file spells it: where its bytes lie in FSpellingBytes, their hash, the
  // decoded text (shared by every link that uses it) and the number of the path it names.
  struct TSpelling {
    size_t Offset, Size;
    size_t Hash;
    int32_t PathId;
    QString Path;
  };

  // The number standing for a path (folded), -1 for one no link involves.
  int32_t PathId(const QString &path) const;
  int32_t AddPathId(const QString &path);
  // The number of the spelling whose UTF-8 bytes are text; each spelling is decoded and folded
  // only once.
  int32_t SpellingOf(QByteArrayView text);
  void GrowSpellingSlots();
  bool AddLink(const QString &first, int32_t firstId, const QString &second, int32_t secondId);
  // Records the pair of path numbers; false when it was there already.
  bool InsertPair(quint64 key);
  bool HasPair(quint64 key) const;
  void Append(int32_t pathId, int32_t index);
  static quint64 PairKey(int32_t a, int32_t b);
  void ReadLine(QByteArrayView line);
  // Hands every complete line of text to ReadLine; an unended last line waits in FPartial for
  // the next piece of text.
  void ReadLines(QByteArrayView text);
  void ForgetSpellings();

  // Links are kept in blocks that never move, so that a link keeps its address while the table
  // grows.
  static constexpr int32_t LinkBlockBits = 12;
  static constexpr int32_t LinkBlockSize = 1 << LinkBlockBits;
  std::vector<std::unique_ptr<__TFolderLink[]>> FLinkBlocks;
  int32_t FCount = 0;
  // Per link: its two path numbers and, for each end, the next link of that path. The links of
  // one path form a chain in table order, so indexing allocates nothing per path.
  struct TLinkEnds {
    int32_t FirstId, SecondId;
    int32_t NextOfFirst = -1, NextOfSecond = -1;
  };
  struct TPathLinks {
    int32_t Head = -1, Tail = -1, Count = 0;
  };
  // Folded path -> its number; per number, the chain of the links that involve it.
  QHash<QString, int32_t> FPathIds;
  std::vector<TPathLinks> FLinksOfPath;
  std::vector<TLinkEnds> FEnds;
  // Spellings met while reading a table file: their bytes end to end, and an open-addressing
  // table of spelling numbers (-1 empty) by the bytes' hash, at most half full.
  std::vector<TSpelling> FSpellings;
  std::vector<char> FSpellingBytes;
  std::vector<int32_t> FSpellingSlots;
  // The joined pairs of path numbers, smaller number first, in an open-addressing table (a free
  // slot holds EmptyPair, which no pair of two numbers >= 0 can be), at most half full.
  static constexpr quint64 EmptyPair = ~quint64(0);
  std::vector<quint64> FPairSlots;
  size_t FPairCount = 0;
  // While a text is read in pieces: the unended line so far, and whether the last piece ended
  // in CR (the next one may begin with the LF of the pair).
  QByteArray FPartial;
  bool FAfterCR = false;
  bool FModified = false;
};
