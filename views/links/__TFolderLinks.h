#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QSet>
#include <QString>
#include <cstdint>
#include <deque>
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
  int32_t Count() const { return static_cast<int32_t>(FLinks.size()); }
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

 private:
  // A path as a table file spells it: the text and the number of the path it names.
  struct TSpelling {
    QString Path;
    int32_t Id;
  };

  // The number standing for a path (folded), -1 for one no link involves.
  int32_t PathId(const QString &path) const;
  int32_t AddPathId(const QString &path);
  // The path spelled by the UTF-8 bytes text; each spelling is decoded and folded only once,
  // and every link that uses it shares its text.
  const TSpelling &SpellingOf(QByteArrayView text);
  bool AddLink(const QString &first, int32_t firstId, const QString &second, int32_t secondId);
  void Append(int32_t pathId, int32_t index);
  static quint64 PairKey(int32_t a, int32_t b);
  void ReadLine(QByteArrayView line);
  // Hands every complete line of text to ReadLine; an unended last line waits in partial
  // for the next piece of text, unless last is set. afterCR: the previous piece ended in CR.
  void ReadLines(QByteArrayView text, bool last, QByteArray &partial, bool &afterCR);

  // A deque: links keep their addresses while the table grows.
  std::deque<__TFolderLink> FLinks;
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
  // Spellings met while reading a table file, by their bytes.
  QHash<QByteArray, int32_t> FSpellingIds;
  std::vector<TSpelling> FSpellings;
  // The joined pairs of path numbers, smaller number first.
  QSet<quint64> FPairs;
  bool FModified = false;
};
