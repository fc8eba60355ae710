#include "FindTextInFile.h"

#include "TMyOpenReadFile.h"

#include <QFileInfo>

#include <cstring>
#include <fcntl.h>
#include <memory>

namespace {

// Bytes read per step. The scan reads the file once, front to back, in big steps; the bytes
// of a step are searched with memmem, after ASCII folding when case does not matter.
constexpr std::int32_t ScanStep = 4 << 20;


void FoldAscii(char* data, size_t length) {
  // Branch-free so the compiler can vectorise it.
  for (size_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(data[i]);
    data[i] = static_cast<char>(c + ((static_cast<unsigned char>(c - 'A') < 26) << 5));
  }
}

}  // namespace

namespace MyTools {

std::int32_t FindTextInFile(const QString& path, const QByteArray& text, bool caseSensitive) {
  if (path.isEmpty() || text.isEmpty() || !QFileInfo(path).isFile()) return -1;
  TMyOpenReadFile file(path);
  const std::int32_t size = file.size();
  const std::int32_t length = static_cast<std::int32_t>(text.size());
  if (length > size) return -1;
  ::posix_fadvise(file.Handle(), 0, 0, POSIX_FADV_SEQUENTIAL);

  QByteArray needle = text;
  if (!caseSensitive) FoldAscii(needle.data(), static_cast<size_t>(needle.size()));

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
    if (!caseSensitive) FoldAscii(buffer.get() + kept, static_cast<size_t>(want));
    const size_t filled = static_cast<size_t>(kept + want);
    const void* hit = ::memmem(buffer.get(), filled, needle.constData(), static_cast<size_t>(length));
    if (hit) return bufferStart + static_cast<std::int32_t>(static_cast<const char*>(hit) - buffer.get());
    offset += want;
    const std::int32_t nextKept = std::min<std::int32_t>(carry, static_cast<std::int32_t>(filled));
    std::memmove(buffer.get(), buffer.get() + filled - nextKept, static_cast<size_t>(nextKept));
    bufferStart = offset - nextKept;
    kept = nextKept;
  }
  return -1;
}

std::int32_t FindTextInFile(const QString& path, const QString& text, bool caseSensitive) {
  return FindTextInFile(path, text.toUtf8(), caseSensitive);
}

}  // namespace MyTools
