#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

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

  // Packs size bytes of raw by method and level; returns the packed bytes, held by the codec until
  // its next pack(), or an empty span when the chunk stays unpacked.
  std::span<const uint8_t> pack(int method, int level, const uint8_t *raw, size_t size);
  // Unpacks a chunk of expected bytes into out (room for kChunkSize bytes); false when the data
  // does not unpack to exactly that many bytes.
  bool unpack(int method, const uint8_t *data, size_t size, size_t expected, uint8_t *out);

  static bool isValidMethod(int method) { return method >= 0 && method <= 2; }
  // Whether level suits method: stored takes 0, deflate 1 to 9, zstd 1 to 19.
  static bool isValidLevel(int method, int level);
  static int standardLevel(int method);

  // Room for one chunk (kChunkSize bytes), owned by the codec and not initialised: import and
  // export read and unpack into it, so no chunk costs an allocation or a fill with zeros.
  uint8_t *chunkBuffer();

 private:
  ZSTD_CCtx *compressor_ = nullptr;
  ZSTD_DCtx *decompressor_ = nullptr;
  std::unique_ptr<uint8_t[]> chunk_;
  std::unique_ptr<uint8_t[]> packed_;
};

}  // namespace vsk
