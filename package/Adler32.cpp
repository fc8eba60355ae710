#include "Adler32.h"

#include <zlib.h>

#include <cstddef>
#include <memory>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define OLV_ADLER32_AVX2 1
#endif

#include "TMyStream.h"

namespace {

constexpr std::uint32_t Base = 65521;
// The most bytes whose sums fit in 32 bits before they must be reduced (as in zlib).
constexpr std::size_t MaxRun = 5552;

#if OLV_ADLER32_AVX2
// The sum 32 bytes at a time: s1 gains the bytes, s2 gains each byte weighted by how many
// times it is still added (32 down to 1 within a block), plus 32 times s1 as it stood before
// each block. Bytes that do not fill a block are left to zlib.
__attribute__((target("avx2"))) std::uint32_t HorizontalSum(__m256i v) {
  __m128i sum = _mm_add_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
  sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(1, 0, 3, 2)));
  sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(2, 3, 0, 1)));
  return static_cast<std::uint32_t>(_mm_cvtsi128_si32(sum));
}

__attribute__((target("avx2"))) std::uint32_t Adler32Avx2(std::uint32_t adler,
                                                         const unsigned char *bytes,
                                                         std::size_t &count) {
  constexpr std::size_t Block = 32;
  std::uint32_t s1 = adler & 0xffff, s2 = adler >> 16;
  std::size_t blocks = count / Block;
  count -= blocks * Block;
  const __m256i weights =
      _mm256_set_epi8(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                      22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i ones = _mm256_set1_epi16(1);
  while (blocks > 0) {
    std::size_t run = MaxRun / Block;
    if (run > blocks) run = blocks;
    blocks -= run;
    __m256i before = _mm256_set_epi32(0, 0, 0, 0, 0, 0, 0, int(s1 * run));
    __m256i sum1 = zero;
    __m256i sum2 = _mm256_set_epi32(0, 0, 0, 0, 0, 0, 0, int(s2));
    for (std::size_t i = 0; i < run; ++i) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(bytes));
      before = _mm256_add_epi32(before, sum1);
      sum1 = _mm256_add_epi32(sum1, _mm256_sad_epu8(v, zero));
      sum2 = _mm256_add_epi32(sum2, _mm256_madd_epi16(_mm256_maddubs_epi16(v, weights), ones));
      bytes += Block;
    }
    sum2 = _mm256_add_epi32(sum2, _mm256_slli_epi32(before, 5));
    s1 = (s1 + HorizontalSum(sum1)) % Base;
    s2 = HorizontalSum(sum2) % Base;
  }
  return (s2 << 16) | s1;
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

}  // namespace

namespace Adler32 {

void Adler32Update(std::uint8_t byte, std::uint32_t &sum) { Adler32Block(&byte, 1, sum); }

void Adler32Block(const void *bytes, std::int32_t count, std::uint32_t &sum) {
  if (!bytes || count <= 0) return;
  const auto *data = static_cast<const unsigned char *>(bytes);
  std::size_t left = static_cast<std::size_t>(count);
#if OLV_ADLER32_AVX2
  // zlib's loop is the reference; this one gives the same sums several times faster.
  if (HasAvx2()) {
    const std::size_t whole = left;
    sum = Adler32Avx2(sum, data, left);
    data += whole - left;
  }
#endif
  if (left > 0)
    sum = static_cast<std::uint32_t>(adler32(sum, data, static_cast<uInt>(left)));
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
