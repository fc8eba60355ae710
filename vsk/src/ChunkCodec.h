#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <zstd.h>

namespace vsk {

// Packs and unpacks one chunk of a file's content. A chunk whose packed form would not be
// smaller than the chunk is kept as it is; on reading, a stored length equal to the chunk's
// size therefore means "not packed".
class ChunkCodec {
 public:
  static constexpr size_t kChunkSize = size_t(1) << 20;

  ChunkCodec();
  ~ChunkCodec();
  ChunkCodec(const ChunkCodec &) = delete;
  ChunkCodec &operator=(const ChunkCodec &) = delete;

  // Packs size bytes of raw by method and level into out; false when the chunk stays unpacked.
  bool pack(int method, int level, const uint8_t *raw, size_t size, std::vector<uint8_t> &out);
  // Unpacks a chunk of expected bytes into out (room for kChunkSize bytes); false when the data
  // does not unpack to exactly that many bytes.
  bool unpack(int method, const uint8_t *data, size_t size, size_t expected, uint8_t *out);

  static bool isValidMethod(int method) { return method >= 0 && method <= 2; }
  // Whether level suits method: stored takes 0, deflate 1 to 9, zstd 1 to 19.
  static bool isValidLevel(int method, int level);
  static int standardLevel(int method);

 private:
  ZSTD_CCtx *compressor_ = nullptr;
  ZSTD_DCtx *decompressor_ = nullptr;
};

}  // namespace vsk
