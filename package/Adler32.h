#pragma once

#include <cstdint>

class TMyStream;

// The package checksum: Adler-32 with both sums starting at 0 (zlib's adler32 started from 0,
// not from 1). Each call folds bytes into a running sum that the caller holds and sets to 0
// first.
namespace Adler32 {

// Bytes are read from streams in blocks of this size.
constexpr std::int32_t BlockSize = 131072;

void Adler32Update(std::uint8_t byte, std::uint32_t &sum);
void Adler32Block(const void *bytes, std::int32_t count, std::uint32_t &sum);
// Reads count bytes from the stream's position (raising the stream's read error when fewer
// remain) and folds them in.
void Adler32Stream(TMyStream &stream, std::int32_t count, std::uint32_t &sum);

}  // namespace Adler32
