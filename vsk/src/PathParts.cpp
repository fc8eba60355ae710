#include "PathParts.h"

#include <array>

namespace vsk {

bool PathParts::split(std::string_view path, std::vector<std::string_view> &names) {
  names.clear();
  if (!path.empty() && path.front() == '\\') path.remove_prefix(1);
  if (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  if (path.empty()) return true;
  size_t start = 0;
  while (true) {
    size_t end = path.find('\\', start);
    std::string_view name = path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (name.empty() || names.size() >= kMaxDepth) return false;
    names.push_back(name);
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

namespace {

// The length of the UTF-8 sequence at the start of text that encodes one code point of at least
// two bytes, or 0 when it is not one: a stray or missing continuation byte, an overlong form, a
// surrogate or a code point above U+10FFFF.
size_t multiByteSequence(std::string_view text) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  size_t length;
  unsigned char low = 0x80, high = 0xbf;  // the range of the second byte
  if (lead >= 0xc2 && lead <= 0xdf) length = 2;
  else if (lead == 0xe0) length = 3, low = 0xa0;
  else if (lead == 0xed) length = 3, high = 0x9f;
  else if (lead >= 0xe1 && lead <= 0xef) length = 3;
  else if (lead == 0xf0) length = 4, low = 0x90;
  else if (lead == 0xf4) length = 4, high = 0x8f;
  else if (lead >= 0xf1 && lead <= 0xf3) length = 4;
  else return 0;
  if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (size_t i = 2; i < length; ++i)
    if (byte(i) < 0x80 || byte(i) > 0xbf) return 0;
  return length;
}

}  // namespace

bool PathParts::isValidName(std::string_view name) {
  if (name.empty() || name.size() > kMaxNameBytes || name == "." || name == "..") return false;
  // What each byte below 0x80 may be in a name: every name is checked as it is read, so one look-up
  // a byte.
  static constexpr auto kAsciiAllowed = [] {
    std::array<bool, 0x80> allowed{};
    for (int c = 0x20; c < 0x7f; ++c) allowed[c] = c != '\\' && c != '/' && c != ':';
    return allowed;
  }();
  for (size_t i = 0; i < name.size();) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c < 0x80) {
      if (!kAsciiAllowed[c]) return false;
      ++i;
      continue;
    }
    const size_t length = multiByteSequence(name.substr(i));
    if (length == 0) return false;
    i += length;
  }
  return true;
}

}  // namespace vsk
