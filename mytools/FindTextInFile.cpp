#include "FindTextInFile.h"

#include <QFileInfo>
#include <cstring>

#include "TMyOpenReadFile.h"
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <fcntl.h>

#include <memory>

namespace {

// Bytes read per step. The scan reads the file once, front to back, in big steps.
constexpr std::int32_t ScanStep = 4 << 20;

bool IsAsciiLetter(unsigned char c) {
  return static_cast<unsigned char>((c | 0x20) - 'a') < 26;
}

unsigned char FoldAscii(unsigned char c) {
  return IsAsciiLetter(c) ? (c | 0x20) : c;
}

// Whether data matches the folded needle, ASCII letters without regard to case.
bool EqualFolded(const char *data, const char *folded, size_t length) {
  for (size_t i = 0; i < length; ++i)
    if (FoldAscii(static_cast<unsigned char>(data[i])) != static_cast<unsigned char>(folded[i]))
      return false;
  return true;
}

// The first place in [data, data + size) where the needle matches without regard to case of
// the ASCII letters, or null. Candidates are the places where the needle's first and last byte
// both match (a letter ORed with 0x20 meets only its other case); only those are compared in
// full. needle is already folded.
const char *FindFolded(const char *data, size_t size, const QByteArray &needle) {
  const size_t length = static_cast<size_t>(needle.size());
  if (length > size) return nullptr;
  const char *folded = needle.constData();
  const unsigned char first = static_cast<unsigned char>(folded[0]);
  const unsigned char last = static_cast<unsigned char>(folded[length - 1]);
  const unsigned char firstOr = IsAsciiLetter(first) ? 0x20 : 0;
  const unsigned char lastOr = IsAsciiLetter(last) ? 0x20 : 0;
  const size_t starts = size - length + 1;  // candidate start offsets
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i firstVec = _mm_set1_epi8(static_cast<char>(first));
  const __m128i lastVec = _mm_set1_epi8(static_cast<char>(last));
  const __m128i firstOrVec = _mm_set1_epi8(static_cast<char>(firstOr));
  const __m128i lastOrVec = _mm_set1_epi8(static_cast<char>(lastOr));
  for (; i + 16 <= starts; i += 16) {
    const __m128i head =
        _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i)), firstOrVec);
    const __m128i tail = _mm_or_si128(
        _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i + length - 1)), lastOrVec);
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_and_si128(_mm_cmpeq_epi8(head, firstVec), _mm_cmpeq_epi8(tail, lastVec))));
    while (mask != 0) {
      const size_t at = i + static_cast<size_t>(__builtin_ctz(mask));
      if (EqualFolded(data + at, folded, length)) return data + at;
      mask &= mask - 1;
    }
  }
#endif
  for (; i < starts; ++i) {
    if ((static_cast<unsigned char>(data[i]) | firstOr) == first &&
        EqualFolded(data + i, folded, length))
      return data + i;
  }
  return nullptr;
}

// The first place in [data, data + size) where needle matches byte for byte, or null: the same
// filter on the first and last byte as above, which passes over text several times faster than
// memmem does.
const char *FindExact(const char *data, size_t size, const char *needle, size_t length) {
  if (length == 0 || length > size) return nullptr;
  const unsigned char first = static_cast<unsigned char>(needle[0]);
  const unsigned char last = static_cast<unsigned char>(needle[length - 1]);
  const size_t starts = size - length + 1;
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i firstVec = _mm_set1_epi8(static_cast<char>(first));
  const __m128i lastVec = _mm_set1_epi8(static_cast<char>(last));
  for (; i + 16 <= starts; i += 16) {
    const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i));
    const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i + length - 1));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_and_si128(_mm_cmpeq_epi8(head, firstVec), _mm_cmpeq_epi8(tail, lastVec))));
    while (mask != 0) {
      const size_t at = i + static_cast<size_t>(__builtin_ctz(mask));
      if (std::memcmp(data + at, needle, length) == 0) return data + at;
      mask &= mask - 1;
    }
  }
#endif
  for (; i < starts; ++i) {
    if (static_cast<unsigned char>(data[i]) == first &&
        std::memcmp(data + i, needle, length) == 0)
      return data + i;
  }
  return nullptr;
}

}  // namespace

namespace MyTools {

std::int32_t FindTextInFile(const QString &path, const QByteArray &text, bool caseSensitive) {
  if (path.isEmpty() || text.isEmpty() || !QFileInfo(path).isFile()) return -1;
  TMyOpenReadFile file(path);
  const std::int32_t size = file.size();
  const std::int32_t length = static_cast<std::int32_t>(text.size());
  if (length > size) return -1;
  ::posix_fadvise(file.Handle(), 0, 0, POSIX_FADV_SEQUENTIAL);

  QByteArray needle = text;
  if (!caseSensitive)
    for (char &c : needle) c = static_cast<char>(::FoldAscii(static_cast<unsigned char>(c)));

  // Each step keeps the last length-1 bytes of the one before, so a match across the border
  // is found.
  const std::int32_t carry = length - 1;
  auto buffer = std::make_unique<char[]>(static_cast<size_t>(ScanStep) + carry);
  std::int32_t kept = 0;         // bytes carried in front of the new ones
  std::int32_t bufferStart = 0;  // file offset of buffer[0]
  file.seek(0, TMyStream::FromBeginning);
  for (std::int32_t offset = 0; offset < size;) {
    const std::int32_t want = std::min(ScanStep, size - offset);
    file.read(buffer.get() + kept, want);
    const size_t filled = static_cast<size_t>(kept + want);
    const void *hit = caseSensitive ? FindExact(buffer.get(), filled, needle.constData(),
                                                static_cast<size_t>(length))
                                    : FindFolded(buffer.get(), filled, needle);
    if (hit)
      return bufferStart + static_cast<std::int32_t>(static_cast<const char *>(hit) - buffer.get());
    offset += want;
    const std::int32_t nextKept = std::min<std::int32_t>(carry, static_cast<std::int32_t>(filled));
    std::memmove(buffer.get(), buffer.get() + filled - nextKept, static_cast<size_t>(nextKept));
    bufferStart = offset - nextKept;
    kept = nextKept;
  }
  return -1;
}

const char *FindBytes(const char *data, size_t size, const QByteArray &needle, bool caseSensitive) {
  if (needle.isEmpty() || static_cast<size_t>(needle.size()) > size) return nullptr;
  if (caseSensitive)
    return FindExact(data, size, needle.constData(), static_cast<size_t>(needle.size()));
  return FindFolded(data, size, needle);
}

QByteArray FoldAscii(const QByteArray &text) {
  QByteArray folded = text;
  for (char &c : folded) c = static_cast<char>(::FoldAscii(static_cast<unsigned char>(c)));
  return folded;
}

std::int32_t FindTextInFile(const QString &path, const QString &text, bool caseSensitive) {
  return FindTextInFile(path, text.toUtf8(), caseSensitive);
}

}  // namespace MyTools
