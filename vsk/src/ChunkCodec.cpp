/*
 * Compresses and restores single chunks of up to 1 MiB, reusing one pair of zstd contexts and two
 * buffers made on first use. pack() returns an empty span when it has no smaller form to offer,
 * and unpack() recognises a raw chunk by its length alone. Calls share the contexts and buffers,
 * so one codec must not serve two threads at once.
 */
#include "ChunkCodec.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "vsk/vsk.h"

namespace vsk {

ChunkCodec::ChunkCodec() {
  compressor_ = ZSTD_createCCtx();
  decompressor_ = ZSTD_createDCtx();
  // Both free functions accept null, so this covers either creation failing. The destructor does
  // not run when a constructor throws.
  if (!compressor_ || !decompressor_) {
    ZSTD_freeCCtx(compressor_);
    ZSTD_freeDCtx(decompressor_);
    throw std::bad_alloc();
  }
  // A chunk never needs a larger window; a hostile frame must not make us allocate one.
  ZSTD_DCtx_setParameter(decompressor_, ZSTD_d_windowLogMax, 20);
}

ChunkCodec::~ChunkCodec() {
  ZSTD_freeCCtx(compressor_);
  ZSTD_freeDCtx(decompressor_);
}

bool ChunkCodec::isValidLevel(int method, int level) {
  switch (method) {
    case VSK_PACK_STORED: return level == 0;
    case VSK_PACK_DEFLATE: return level >= 1 && level <= 9;
    case VSK_PACK_ZSTD: return level >= 1 && level <= 19;
    default: return false;
  }
}

int ChunkCodec::standardLevel(int method) {
  switch (method) {
    case VSK_PACK_DEFLATE: return 6;
    case VSK_PACK_ZSTD: return 3;
    default: return 0;
  }
}

namespace {

size_t packedCapacity() {
  return std::max<size_t>(ZSTD_compressBound(ChunkCodec::kChunkSize), compressBound(ChunkCodec::kChunkSize));
}

}  // namespace

uint8_t *ChunkCodec::chunkBuffer() {
  if (!chunk_) chunk_.reset(new uint8_t[kChunkSize]);
  return chunk_.get();
}

std::span<const uint8_t> ChunkCodec::pack(int method, int level, const uint8_t *raw, size_t size) {
  if (size == 0 || size > kChunkSize || (method != VSK_PACK_ZSTD && method != VSK_PACK_DEFLATE)) return {};
  if (!packed_) packed_.reset(new uint8_t[packedCapacity()]);
  if (method == VSK_PACK_ZSTD) {
    ZSTD_CCtx_reset(compressor_, ZSTD_reset_session_and_parameters);
    ZSTD_CCtx_setParameter(compressor_, ZSTD_c_compressionLevel, level);
    // The frame's checksum lets a damaged chunk fail instead of unpacking to wrong bytes.
    ZSTD_CCtx_setParameter(compressor_, ZSTD_c_checksumFlag, 1);
    size_t n = ZSTD_compress2(compressor_, packed_.get(), packedCapacity(), raw, size);
    // Equality counts as no gain: a packed form of exactly size bytes would be copied as raw
    // content by unpack().
    if (ZSTD_isError(n) || n >= size) return {};
    return {packed_.get(), n};
  }
  uLongf n = packedCapacity();
  if (compress2(packed_.get(), &n, raw, size, level) != Z_OK || n >= size) return {};
  return {packed_.get(), n};
}

bool ChunkCodec::unpack(int method, const uint8_t *data, size_t size, size_t expected, uint8_t *out) {
  // With expected 1000, a size of 1000 is copied, 400 is unpacked and 1001 is refused.
  if (expected > kChunkSize || size > expected) return false;
  if (size == expected) {
    std::memcpy(out, data, size);
    return true;
  }
  if (method == VSK_PACK_ZSTD) {
    // The limit is the whole buffer, not expected, so out may be written past expected bytes
    // before the length check rejects the chunk.
    size_t n = ZSTD_decompressDCtx(decompressor_, out, kChunkSize, data, size);
    return !ZSTD_isError(n) && n == expected;
  }
  if (method == VSK_PACK_DEFLATE) {
    uLongf n = kChunkSize;
    return uncompress(out, &n, data, size) == Z_OK && n == expected;
  }
  return false;
}

}  // namespace vsk
