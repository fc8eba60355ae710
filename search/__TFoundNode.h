#pragma once

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

class QTreeWidgetItem;

// One search hit: one item and what matched there. The item path, not the node, identifies the
// item later; the node is only valid while the outline that made the hit is unchanged.
struct __TFoundNode {
  using TRange = std::pair<int, int>;  // start, end (exclusive) in the note's displayed text

  __TFoundNode() = default;
  __TFoundNode(const __TFoundNode &other) { *this = other; }
  __TFoundNode &operator=(const __TFoundNode &other);
  virtual ~__TFoundNode() = default;

  void Clear();
  bool Empty() const { return !TitleMatched && Ranges.empty() && Files.isEmpty(); }
  // The note match at index, or (-1, -1) outside the list.
  TRange Range(int index) const;
  // Appends path to Files unless it is there already.
  void AddFile(const QString &path);

  QTreeWidgetItem *TreeNode = nullptr;  // not owned
  QString FoundPath;
  int TitleMatched = 0;
  TRange CurrentRange{-1, -1};
  std::vector<TRange> Ranges;
  QStringList Files;
  // Which file scope put files into Files (a file may match by both).
  bool FileNameMatched = false;
  bool FileBodyMatched = false;
};
