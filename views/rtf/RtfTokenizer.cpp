#include "RtfTokenizer.h"

#include <cstring>
#include <limits>

namespace {

bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The bytes that end a run of text.
struct TStopBytes {
  bool stop[256] = {};
  constexpr TStopBytes() {
    for (unsigned char c : {'{', '}', '\\', '\r', '\n', '\0'}) stop[c] = true;
  }
};
constexpr TStopBytes kStopBytes;

// Passes over plain bytes eight at a time; stops at or before the first byte that ends a run
// (the caller goes on byte by byte from there).
size_t SkipPlainBytes(const char *data, size_t pos, size_t size) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHighs = 0x8080808080808080ull;
  // The high bit of each byte of x equal to c; a false mark can only follow a true one.
  const auto marks = [](uint64_t x, unsigned char c) {
    const uint64_t y = x ^ (kOnes * c);
    return (y - kOnes) & ~y & kHighs;
  };
  while (pos + 8 <= size) {
    uint64_t x;
    std::memcpy(&x, data + pos, 8);
    const uint64_t m = marks(x, '{') | marks(x, '}') | marks(x, '\\') | marks(x, '\r') |
                       marks(x, '\n') | marks(x, 0);
    if (m != 0) return pos + static_cast<size_t>(__builtin_ctzll(m) / 8);
    pos += 8;
  }
#endif
  return pos;
}

}  // namespace

int TRtfTokenizer::HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

TRtfTokenizer::Token TRtfTokenizer::Next() {
  const size_t size = m_Data.size();
  while (m_Pos < size) {
    const char c = m_Data[m_Pos];
    switch (c) {
      case '{':
        ++m_Pos;
        return {Kind::GroupOpen, {}, 0, false};
      case '}':
        ++m_Pos;
        return {Kind::GroupClose, {}, 0, false};
      case '\\':
        return ReadControl();
      case '\r':
      case '\n':
      case '\0':
        ++m_Pos;  // line ends and NULs carry no text in RTF
        continue;
      default: {
        const size_t start = m_Pos;
        const char *data = m_Data.data();
        m_Pos = SkipPlainBytes(data, m_Pos, size);
        while (m_Pos < size && !kStopBytes.stop[static_cast<unsigned char>(data[m_Pos])]) ++m_Pos;
        return {Kind::Text, m_Data.substr(start, m_Pos - start), 0, false};
      }
    }
  }
  return {};
}

TRtfTokenizer::Token TRtfTokenizer::ReadControl() {
  const size_t size = m_Data.size();
  ++m_Pos;  // the backslash
  if (m_Pos >= size) return {};
  const char c = m_Data[m_Pos];

  if (c == '\'') {
    ++m_Pos;
    int value = 0;
    int digits = 0;
    while (digits < 2 && m_Pos < size && HexValue(m_Data[m_Pos]) >= 0) {
      value = value * 16 + HexValue(m_Data[m_Pos]);
      ++m_Pos;
      ++digits;
    }
    // A "\'" without a hex digit means nothing; it is passed on as an unknown symbol.
    if (digits == 0) return {Kind::ControlSymbol, {}, '\'', true};
    return {Kind::HexByte, {}, value, true};
  }

  if (!IsLetter(c)) {
    ++m_Pos;
    // "\" before a line end is a paragraph mark, like \par.
    if (c == '\r' || c == '\n') return {Kind::ControlWord, "par", 0, false};
    return {Kind::ControlSymbol, {}, static_cast<unsigned char>(c), true};
  }

  const size_t start = m_Pos;
  while (m_Pos < size && IsLetter(m_Data[m_Pos])) ++m_Pos;
  std::string_view name = m_Data.substr(start, m_Pos - start);
  if (name.size() > kMaxNameLength) name = name.substr(0, kMaxNameLength);

  Token token{Kind::ControlWord, name, 0, false};
  bool negative = false;
  if (m_Pos < size && m_Data[m_Pos] == '-' && m_Pos + 1 < size && IsDigit(m_Data[m_Pos + 1])) {
    negative = true;
    ++m_Pos;
  }
  if (m_Pos < size && IsDigit(m_Data[m_Pos])) {
    // Any number of digits is read; the value saturates instead of overflowing.
    constexpr int64_t kLimit = std::numeric_limits<int32_t>::max();
    int64_t value = 0;
    while (m_Pos < size && IsDigit(m_Data[m_Pos])) {
      value = value * 10 + (m_Data[m_Pos] - '0');
      if (value > kLimit) value = kLimit;
      ++m_Pos;
    }
    token.hasParam = true;
    token.param = static_cast<int32_t>(negative ? -value : value);
  }
  if (m_Pos < size && m_Data[m_Pos] == ' ') ++m_Pos;  // the delimiting space belongs to the word

  if (name == "bin") {
    // The data is taken as it stands, braces and backslashes included, up to the end of input.
    const size_t want = token.param > 0 ? static_cast<size_t>(token.param) : 0;
    const size_t length = want < size - m_Pos ? want : size - m_Pos;
    token.kind = Kind::Binary;
    token.text = m_Data.substr(m_Pos, length);
    m_Pos += length;
  }
  return token;
}
