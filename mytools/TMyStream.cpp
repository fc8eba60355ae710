/*
 * Builds checked stream operations on top of the Do* calls and seek that a concrete stream
 * supplies. A short transfer or a failed resize or flush becomes an exception carrying the
 * stream's name or sizes where they help. Size and position are derived purely from seek, so
 * nothing is cached here. Copying offers the job to FastCopyFrom first and moves whatever is left
 * through read and write, which do the error checking.
 */
#include "TMyStream.h"

#include <QByteArray>
#include <memory>

#include "EMyLocaleException.h"

namespace {

constexpr const char *ReadWriteComments =
    "This error should not occur in general, unless the file system,or removeable disk,or network "
    "connections meet troubles, also maybe other error occurs.";

// One buffer of this size moves the data of a copy between streams without a faster route.
constexpr std::int32_t CopyPassSize = 32768;

// The returned array is a temporary that lives until the end of the full expression, so
// constData() stays valid for the whole raising call.
QByteArray NameOf(const TMyStream &stream) {
  return stream.GetName().toUtf8();
}

}  // namespace

void TMyStream::read(void *buffer, std::int32_t count) {
  // A count of 0 passes, since DoRead then returns 0; a negative count also gets 0 back, which
  // differs, and raises.
  if (DoRead(buffer, count) != count) {
    MyTools::RaiseLocaleException("TMyStream.ReadErr", "Fails to read data from stream!",
                                  "TMyStream::read()", ReadWriteComments,
                                  "AvailableSize = %d\nRequiredSize = %d\nStreamName = %s", size(),
                                  count, NameOf(*this).constData());
  }
}

std::int32_t TMyStream::write(const void *buffer, std::int32_t count) {
  if (DoWrite(buffer, count) != count) {
    MyTools::RaiseLocaleException("TMyStream.WriteErr", "Fails to write data to stream!",
                                  "TMyStream::write()", ReadWriteComments,
                                  "CurStreamSize = %d\nWritingSize = %d\nStreamName = %s", size(),
                                  count, NameOf(*this).constData());
  }
  return count;
}

std::int32_t TMyStream::position() {
  return seek(0, FromCurrent);
}

std::int32_t TMyStream::size() {
  // Measuring moves the position to the end, so the old one is saved first and restored before
  // returning.
  const std::int32_t current = seek(0, FromCurrent);
  const std::int32_t end = seek(0, FromEnd);
  seek(current, FromBeginning);
  return end;
}

std::int32_t TMyStream::remaining() {
  return size() - position();
}

std::int32_t TMyStream::ReadInt() {
  unsigned char bytes[4];
  read(bytes, 4);
  // Each byte is widened to unsigned before shifting, so a high top byte cannot overflow a signed
  // int: FE FF FF FF gives 0xFFFFFFFE, which is -2.
  return static_cast<std::int32_t>(
      static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
      static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24);
}

void TMyStream::WriteInt(std::int32_t value) {
  const std::uint32_t v = static_cast<std::uint32_t>(value);
  const unsigned char bytes[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                  static_cast<unsigned char>(v >> 16),
                                  static_cast<unsigned char>(v >> 24)};
  write(bytes, 4);
}

std::int32_t TMyStream::CopyFrom(TMyStream &source, std::int32_t length) {
  const std::int32_t available = source.remaining();
  // This test comes before the shortage check: asking for 10 bytes with 4 left raises, but with
  // none left returns 0.
  if (length == 0 || available <= 0) return 0;
  std::int32_t count = available;
  if (length > 0) {
    if (available < length) {
      MyTools::RaiseLocaleException(
          "TMyStream.CopyStreamSizeErr", "Fails to copy stream due to stream size!",
          "TMyStream::CopyFrom(TMyStream&src,int len)", "",
          "AvailableSize = %d\nRequiredSize = %d\nSrcStreamName = %s\nDestStreamName = %s",
          available, length, NameOf(source).constData(), NameOf(*this).constData());
    }
    count = length;
  }

  // With 70000 bytes to copy and no fast route, the passes are 32768, 32768 and 4464.
  std::int32_t left = count - FastCopyFrom(source, count);
  if (left <= 0) return count;
  auto buffer = std::make_unique<char[]>(CopyPassSize);
  while (left > 0) {
    const std::int32_t pass = left < CopyPassSize ? left : CopyPassSize;
    source.read(buffer.get(), pass);
    write(buffer.get(), pass);
    left -= pass;
  }
  return count;
}

std::int32_t TMyStream::FastCopyFrom(TMyStream & /*source*/, std::int32_t /*count*/) {
  // Reporting nothing moved sends the whole copy through the buffered passes.
  return 0;
}

void TMyStream::SetSize(std::int32_t newSize) {
  if (DoSetSize(newSize) < 0) {
    MyTools::RaiseLocaleException("TMyStream.SetSizeErr", "Fails to change stream size!",
                                  "TMyStream::SetSize()",
                                  "It's very possible the stream size expand out of disk/storage "
                                  "space.",
                                  "CurStreamSize = %d\nNewSize = %d\nStreamName = %s", size(),
                                  newSize, NameOf(*this).constData());
  }
}

void TMyStream::flush() {
  // A stream that keeps the default DoFlush never raises here.
  if (!DoFlush())
    throw EMyLocaleException("TMyStream.FlushErr", "Fails to flush stream !", "TMyStream::flush()",
                             QString(), QString());
}
