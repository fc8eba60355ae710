#pragma once

#include <QString>

class __TViewerOptions;

// The search settings of one search step, read afresh from the options store (or, for
// olvtool, set by its command line).
struct TSearchSettings {
  QString Text;  // the search text: the first entry of the find history
  bool Outline = true;
  bool Notes = true;
  bool FileName = true;
  bool FileBody = true;
  bool LinkedFile = true;
  bool SubItemsOnly = false;
  bool CaseSensitive = false;
  bool Wrap = false;
  bool FoundList = true;
  bool Below = true;
  bool ShowRemovedEntries = false;
  bool ShowDefaultFile = false;

  static TSearchSettings FromOptions(const __TViewerOptions &options);
  // Sub-item searches always run downward.
  bool Downward() const { return Below || SubItemsOnly; }
};
