#pragma once

#include <QByteArray>
#include <QByteArrayView>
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
// joins an item with itself, and no two links join the same two items. A loaded table holds a
// few numbers per link: its texts are shared by every link that spells a path alike, the links
// handed out by At are made on first use, and the joined pairs that Contains and Add look up
// are indexed when one of them is first called. Not for use from two threads at once.
class __TFolderLinks {
 public:
  static constexpr const char *TableFileName = "__folder_linktable.txt";
  static constexpr const char *Separator = "<::>";

  __TFolderLinks() = default;
  __TFolderLinks(const __TFolderLinks &) = delete;
  __TFolderLinks &operator=(const __TFolderLinks &) = delete;

  // Drops every link; the modified flag goes off.
  void Clear();
  int32_t Count() const { return static_cast<int32_t>(FLinkTexts.size()); }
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
  // EndText reads an unended last line and returns Count. expectedSize, the text's size when
  // known, lets the table take its room once instead of growing step by step.
  void BeginText(qint64 expectedSize = 0);
  void AppendText(QByteArrayView piece);
  int32_t EndText();

 private:
  // Per link, the numbers of its two texts.
  struct TLinkTexts {
    int32_t First, Second;
  };
  // Per path: the text that first named it and the hash of its folded text.
  struct TPath {
    int32_t Text;
    size_t Hash;
  };
  // A slot of the open-addressing table of the spellings met while reading: the hash of the
  // spelling's bytes and where its record lies in FSpellingBytes (EmptySlot when free).
  struct TSpellingSlot {
    uint32_t Hash;
    uint32_t Offset;
  };
  static constexpr uint32_t EmptySlot = ~uint32_t(0);

  // The number of the path text names (folded), -1 for one no link involves.
  int32_t PathId(const QString &text) const;
  // The same, numbering the path of the text numbered textId when none is known yet.
  int32_t AddPathId(int32_t textId);
  // A new text; its number.
  int32_t AddText(const QString &text);
  // The text number of the spelling whose UTF-8 bytes are text; each spelling is decoded and
  // its path looked up only once. -1 when the spellings outgrow their table.
  int32_t SpellingOf(QByteArrayView text);
  void GrowSpellingSlots();
  int32_t PathOfLink(int32_t index, bool second) const {
    const TLinkTexts &link = FLinkTexts[size_t(index)];
    return FTextPath[size_t(second ? link.Second : link.First)];
  }
  // Calls visit with every link of the path, in table order, until it returns false.
  template <class Visit>
  void ForEachLinkOf(int32_t pathId, Visit &&visit) const;
  // Drops repeated pairs (keeping the first) and builds the index of the loaded links.
  void BuildIndex();
  void IndexLinksOfPaths();
  // Brings the joined pairs up to date with the links; Contains and Add need them.
  void IndexPairs() const;
  bool InsertPair(quint64 key) const;
  bool HasPair(quint64 key) const;
  static quint64 PairKey(int32_t a, int32_t b);
  void ReadLine(QByteArrayView line);
  // Hands every complete line of text to ReadLine; an unended last line waits in FPartial for
  // the next piece of text.
  void ReadLines(QByteArrayView text);
  void ForgetSpellings();

  // Texts of paths, each with the number of its path.
  std::vector<QString> FTexts;
  std::vector<int32_t> FTextPath;
  // Paths, found by their folded text in an open-addressing table of path numbers (-1 free),
  // at most half full.
  std::vector<TPath> FPaths;
  std::vector<int32_t> FPathSlots;
  // The links in table order.
  std::vector<TLinkTexts> FLinkTexts;
  // The links At hands out, made on first use in blocks that never move, so that a link keeps
  // its address while the table grows; per block, how many of its links are made.
  static constexpr int32_t LinkBlockBits = 8;
  static constexpr int32_t LinkBlockSize = 1 << LinkBlockBits;
  mutable std::vector<std::unique_ptr<__TFolderLink[]>> FLinkBlocks;
  mutable std::vector<int32_t> FLinkBlockMade;
  // The links of each path as loaded: FIndexLinks[FIndexStart[path]] up to
  // FIndexStart[path + 1], in table order. Paths numbered later, and links added after loading,
  // are kept per path in FAddedLinks.
  std::vector<int32_t> FIndexStart;
  std::vector<int32_t> FIndexLinks;
  std::vector<std::vector<int32_t>> FAddedLinks;
  // The joined pairs of path numbers, smaller number first, in an open-addressing table (a free
  // slot holds EmptyPair, which no pair of two numbers >= 0 can be), at most half full; it
  // holds the pairs of the first FPairedLinks links.
  static constexpr quint64 EmptyPair = ~quint64(0);
  mutable std::vector<quint64> FPairSlots;
  mutable size_t FPairCount = 0;
  mutable int32_t FPairedLinks = 0;
  // While a text is read: the spellings met (records of size, text number and bytes, end to end)
  // and their table; the unended line so far, and whether the last piece ended in CR (the next
  // one may begin with the LF of the pair).
  std::vector<char> FSpellingBytes;
  std::vector<TSpellingSlot> FSpellingSlots;
  size_t FSpellingCount = 0;
  QByteArray FPartial;
  bool FAfterCR = false;
  bool FModified = false;
};
