#include "RtfTokenizer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Plain bytes of every kind around the ones that end a run: high bytes, 0x01 (which a borrow
// from a NUL before it could make look like a NUL) and letters.
std::string Plain(size_t size) {
  static const char kBytes[] = {'a', '\x01', '\x80', 'z', '\xff', ' ', '\x7f', '0', '\x81'};
  std::string plain;
  for (size_t i = 0; i < size; ++i) plain += kBytes[i % sizeof kBytes];
  return plain;
}

}  // namespace

// A run of text ends at the first byte that ends runs, wherever it falls among the bytes the
// tokenizer passes over several at a time, and whatever follows it.
TEST(RtfTokenizerTest, TextEndsAtTheFirstStopByte) {
  for (const char stop : {'{', '}', '\\', '\r', '\n', '\0'}) {
    for (size_t before = 1; before <= 40; ++before) {
      for (const std::string &after : {std::string("\x01\x01}"), std::string("x{"), std::string()}) {
        std::string data = Plain(before);
        data += stop;
        data += after;
        TRtfTokenizer tokenizer(data);
        const TRtfTokenizer::Token token = tokenizer.Next();
        ASSERT_EQ(token.kind, TRtfTokenizer::Kind::Text) << int(stop) << " " << before;
        EXPECT_EQ(std::string(token.text), Plain(before)) << int(stop) << " " << before;
        EXPECT_EQ(tokenizer.Position(), before) << int(stop) << " " << before;
      }
    }
  }
  // Without any stop byte the run takes the rest of the input.
  for (size_t size = 1; size <= 40; ++size) {
    const std::string data = Plain(size);
    TRtfTokenizer tokenizer(data);
    EXPECT_EQ(std::string(tokenizer.Next().text), data) << size;
    EXPECT_EQ(tokenizer.Next().kind, TRtfTokenizer::Kind::End) << size;
  }
}
