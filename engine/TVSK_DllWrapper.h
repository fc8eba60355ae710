#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>

#include "TFindEntries.h"
#include "_TDllLoader.h"
#include "vsk/vsk.h"

// The one object through which the viewer calls the engine. Every entry point of the engine is
// bound once, by name, at construction; a name the library lacks leaves its slot null.
//
// Each entry point has a call method of the same name. A call through a null slot never jumps
// to a null address: it returns the engine's own failure value instead: handle 0; -1 for counts,
// sizes, indexes and exports; null for objects; 0 for actions, yes/no answers, attribute bits and
// vsk_enum_entries; an empty text; nothing for void.
// Texts the engine returns are never null through these methods and must be copied at once.
class TVSK_DllWrapper : public _TDllLoader {
 public:
#define OLV_VSK_ENTRY_INDEX(name, result, params) e_##name,
  enum TEntryIndex : int { VSK_ENTRY_POINTS(OLV_VSK_ENTRY_INDEX) EntryCount };
#undef OLV_VSK_ENTRY_INDEX

  // Throws what _TDllLoader throws; then no wrapper exists.
  explicit TVSK_DllWrapper(const std::string &path);

  static const char *EntryName(int index);
  // The bound address of entry point index, null when unbound or out of range.
  void *Slot(int index) const;

  // Enumerates the sub-folders of path into entries: every folder when showRemoved, else those
  // not marked removed. -1 when the engine reports failure (entries then hold what was
  // collected so far), else the number of folder names collected.
  int32_t EnumFolders(vsk_handle doc, const char *path, TFindEntries *entries, bool showRemoved,
                      int32_t flags) const;

#define OLV_VSK_CALL(name, result, params)                                             \
  template <typename... A>                                                             \
  result name(A &&...args) const {                                                     \
    return Invoke<result>(e_##name, reinterpret_cast<vsk_fn_##name>(FSlots[e_##name]), \
                          std::forward<A>(args)...);                                   \
  }
  VSK_ENTRY_POINTS(OLV_VSK_CALL)
#undef OLV_VSK_CALL

 private:
  // The failure value of a numeric entry point.
  static int32_t NumberFailure(TEntryIndex index);

  template <typename R, typename Fn, typename... A>
  static R Invoke(TEntryIndex index, Fn fn, A &&...args) {
    if constexpr (std::is_void_v<R>) {
      if (fn) fn(std::forward<A>(args)...);
    } else if constexpr (std::is_same_v<R, const char *>) {
      const char *text = fn ? fn(std::forward<A>(args)...) : nullptr;
      return text ? text : "";
    } else if constexpr (std::is_pointer_v<R>) {
      return fn ? fn(std::forward<A>(args)...) : nullptr;
    } else if constexpr (std::is_same_v<R, vsk_handle>) {
      return fn ? fn(std::forward<A>(args)...) : 0;
    } else {
      return fn ? fn(std::forward<A>(args)...) : NumberFailure(index);
    }
  }

  void *FSlots[EntryCount] = {};
};
