/*
 * Collects what the engine enumerates: EntryCallback recovers its object from the context, filters
 * by attributes and kind, and appends name and hint to two parallel lists.
 */
#include "TFindEntries.h"

#include <new>

void TFindEntries::Clear() {
  FileNames.clear();
  FolderNames.clear();
  FileHints.clear();
  FolderHints.clear();
}

int32_t VSKCALL TFindEntries::EntryCallback(uint8_t isFolder, const char *name, const char *hint,
                                            int32_t attr, void *context) {
  auto *self = static_cast<TFindEntries *>(context);
  if (!self) return 0;
  // With Mask -5, attributes 4 share no bit and are skipped, while 5 shares bit 1 and passes.
  // Skipping returns 1, so the enumeration goes on.
  if (attr != 0 && (attr & self->Mask) == 0) return 1;
  const bool wanted = isFolder ? (self->Kinds & CollectFolders) : (self->Kinds & CollectFiles);
  if (!wanted) return 1;
  try {
    TList &names = isFolder ? self->FolderNames : self->FileNames;
    TList &hints = isFolder ? self->FolderHints : self->FileHints;
    names.push_back({QString::fromUtf8(name ? name : ""), attr});
    try {
      hints.push_back({QString::fromUtf8(hint ? hint : ""), 0});
    } catch (...) {
      names.pop_back();  // the two lists stay parallel
      throw;
    }
  } catch (...) {
    // Nothing may unwind through the engine's C frames.
    return 0;
  }
  return 1;
}
