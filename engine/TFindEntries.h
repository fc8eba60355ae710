#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "vsk/vsk.h"

// The names, hints and attribute bits of one enumerated engine folder, in the order in which
// the engine reported them. Filled by EntryCallback through vsk_enum_entries.
class TFindEntries {
 public:
  // One collected text with the 32-bit value it carries (attribute bits for names, 0 for hints).
  struct TEntry {
    QString Text;
    int32_t Value = 0;
  };
  using TList = std::vector<TEntry>;

  static constexpr int32_t KeepAll = -1;
  static constexpr int32_t DropRemoved = ~int32_t(VSK_ATTR_REMOVED);  // -5
  static constexpr int32_t CollectFiles = 1;
  static constexpr int32_t CollectFolders = 2;

  TFindEntries() = default;
  virtual ~TFindEntries() = default;
  TFindEntries(const TFindEntries &) = delete;
  TFindEntries &operator=(const TFindEntries &) = delete;

  // Empties the four lists; the mask and the kinds stay.
  void Clear();

  // The entry callback handed to vsk_enum_entries, with a TFindEntries as its context. An entry
  // whose attribute bits are non-zero and share no bit with Mask is skipped. Returns 0 (stop)
  // only when the context is null or memory runs out; no exception leaves it.
  static int32_t VSKCALL EntryCallback(uint8_t isFolder, const char *name, const char *hint,
                                       int32_t attr, void *context);

  TList FileNames;
  TList FolderNames;
  // -1 keeps every entry; -5 drops those marked removed.
  int32_t Mask = DropRemoved;
  TList FileHints;    // parallel to FileNames
  TList FolderHints;  // parallel to FolderNames
  // Bit value 1 collects files, bit value 2 folders.
  int32_t Kinds = CollectFiles | CollectFolders;
};
