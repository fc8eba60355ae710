#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Splits RTF bytes into tokens. It never allocates and never looks back, so a note of any size
// is read in one pass with constant memory; the meaning of tokens is the reader's business.
class TRtfTokenizer {
 public:
  enum class Kind {
    End,            // no more input
    GroupOpen,      // "{"
    GroupClose,     // "}"
    ControlWord,    // "\name" with an optional numeric parameter
    ControlSymbol,  // "\" followed by one non-letter (not "'")
    HexByte,        // "\'hh": one byte
    Text,           // a run of plain bytes (line ends excluded)
    Binary,         // the data of "\binN"
  };

  struct Token {
    Kind kind = Kind::End;
    std::string_view text;  // ControlWord: the name; Text, Binary: the bytes
    int32_t param = 0;      // ControlWord: the parameter; ControlSymbol, HexByte: the byte
    bool hasParam = false;
  };

  // Longer control word names are cut to this length (and so are never known words).
  static constexpr size_t kMaxNameLength = 32;

  explicit TRtfTokenizer(std::string_view data) : m_Data(data) {}

  Token Next();
  size_t Position() const { return m_Pos; }
  // The value of one hex digit of "\'hh", or -1 for any other character.
  static int HexValue(char c);

 private:
  Token ReadControl();

  std::string_view m_Data;
  size_t m_Pos = 0;
};
