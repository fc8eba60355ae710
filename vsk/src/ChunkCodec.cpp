#include "ChunkCodec.h"

#include <zlib.h>

#include <cstring>
#include <new>

#include "vsk/vsk.h"

namespace vsk {

ChunkCodec::ChunkCodec() {
  compressor_ = ZSTD_createCCtx();
  decompressor_ = ZSTD_createDCtx();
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

bool ChunkCodec::pack(int method, int level, const uint8_t *raw, size_t size, std::vector<uint8_t> &out) {
  if (size == 0) return false;
  if (method == VSK_PACK_ZSTD) {
    out.resize(ZSTD_compressBound(size));
    ZSTD_CCtx_reset(compressor_, ZSTD_reset_session_and_parameters);
    ZSTD_CCtx_setParameter(compressor_, ZSTD_c_compressionLevel, level);
    // The frame's checksum lets a damaged chunk fail instead of unpacking to wrong bytes.
    ZSTD_CCtx_setParameter(compressor_, ZSTD_c_checksumFlag, 1);
    size_t n = ZSTD_compress2(compressor_, out.data(), out.size(), raw, size);
    if (ZSTD_isError(n) || n >= size) return false;
    out.resize(n);
    return true;
  }
  if (method == VSK_PACK_DEFLATE) {
    uLongf n = compressBound(size);
    out.resize(n);
    if (compress2(out.data(), &n, raw, size, level) != Z_OK || n >= size) return false;
    out.resize(n);
    return true;
  }
  return false;
}

bool ChunkCodec::unpack(int method, const uint8_t *data, size_t size, size_t expected, uint8_t *out) {
  if (expected > kChunkSize || size > expected) return false;
  if (size == expected) {
    std::memcpy(out, data, size);
    return true;
  }
  if (method == VSK_PACK_ZSTD) {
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
