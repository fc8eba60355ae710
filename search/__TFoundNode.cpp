/*
 * Copies, empties and reads one search hit, and adds files to it without duplicates.
 */
#include "__TFoundNode.h"

// The copy constructor calls this too, so a new field must be added here.
__TFoundNode &__TFoundNode::operator=(const __TFoundNode &other) {
  // Without this, Clear would wipe the source of a self-assignment.
  if (this == &other) return *this;
  Clear();
  TreeNode = other.TreeNode;
  FoundPath = other.FoundPath;
  TitleMatched = other.TitleMatched;
  CurrentRange = other.CurrentRange;
  Ranges = other.Ranges;
  Files = other.Files;
  FileNameMatched = other.FileNameMatched;
  FileBodyMatched = other.FileBodyMatched;
  return *this;
}

void __TFoundNode::Clear() {
  TreeNode = nullptr;
  FoundPath.clear();
  TitleMatched = 0;
  CurrentRange = {-1, -1};
  Ranges.clear();
  Files.clear();
  FileNameMatched = false;
  FileBodyMatched = false;
}

__TFoundNode::TRange __TFoundNode::Range(int index) const {
  // With two ranges, index 2 or -1 gives {-1, -1}.
  if (index < 0 || static_cast<size_t>(index) >= Ranges.size()) return {-1, -1};
  return Ranges[static_cast<size_t>(index)];
}

void __TFoundNode::AddFile(const QString &path) {
  // Paths that differ only in case both stay.
  if (!Files.contains(path)) Files << path;
}
