#include "Adler32.h"

#include <zlib.h>

#include <memory>

#include "TMyStream.h"

namespace Adler32 {

void Adler32Update(std::uint8_t byte, std::uint32_t &sum) { Adler32Block(&byte, 1, sum); }

void Adler32Block(const void *bytes, std::int32_t count, std::uint32_t &sum) {
  if (!bytes || count <= 0) return;
  sum = static_cast<std::uint32_t>(
      adler32(sum, static_cast<const Bytef *>(bytes), static_cast<uInt>(count)));
}

void Adler32Stream(TMyStream &stream, std::int32_t count, std::uint32_t &sum) {
  if (count <= 0) return;
  auto buffer = std::make_unique<unsigned char[]>(BlockSize);
  while (count > 0) {
    const std::int32_t block = count < BlockSize ? count : BlockSize;
    stream.read(buffer.get(), block);
    Adler32Block(buffer.get(), block, sum);
    count -= block;
  }
}

}  // namespace Adler32
