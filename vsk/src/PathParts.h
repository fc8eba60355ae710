#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vsk {

// Engine paths: names joined by "\", with an optional leading and trailing "\"; "\" alone is
// the root folder.
class PathParts {
 public:
  // Deepest folder nesting the engine reads or writes; deeper paths are refused so that no
  // caller walking a hostile document recurses without end.
  static constexpr size_t kMaxDepth = 256;
  static constexpr size_t kMaxNameBytes = 255;
  static constexpr size_t kMaxHintBytes = 65536;

  // The names of path in order; false when a name inside the path is empty or the path is too
  // deep.
  static bool split(std::string_view path, std::vector<std::string_view> &names);
  // A plain name, the only kind written or read: 1 to 255 bytes of valid UTF-8, no "\", "/" or
  // ":", no control character (NUL included), not "." or "..".
  static bool isValidName(std::string_view name);
};

}  // namespace vsk
