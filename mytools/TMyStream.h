#pragma once

#include <QString>
#include <cstdint>

// An abstract byte stream with a 32-bit position. The Do* operations report failure by their
// results; the lower-case operations (read, write, CopyFrom, ...) check those results and raise
// EMyLocaleException, and are what callers use.
class TMyStream {
 public:
  enum SeekOrigin : std::uint8_t { FromBeginning = 0, FromCurrent = 1, FromEnd = 2 };

  TMyStream() = default;
  TMyStream(const TMyStream &) = delete;
  TMyStream &operator=(const TMyStream &) = delete;

  // Pushes buffered data to the medium.
  virtual bool DoFlush() { return true; }
  // Identifies the stream in error reports.
  virtual QString GetName() const = 0;
  // The number of bytes moved; 0 for a null buffer, a count below 1 or a failure.
  virtual std::int32_t DoRead(void *buffer, std::int32_t count) = 0;
  virtual std::int32_t DoWrite(const void *buffer, std::int32_t count) = 0;
  // -1 on failure.
  virtual std::int32_t DoSetSize(std::int32_t newSize) = 0;
  // Returns the new position. With FromEnd the offset counts backwards from the end:
  // seek(8, FromEnd) stands 8 bytes before it.
  virtual std::int32_t seek(std::int32_t offset, std::uint8_t origin) = 0;
  virtual ~TMyStream() = default;

  // Reads exactly count bytes or raises "TMyStream.ReadErr" (the bytes read so far stay in
  // buffer).
  void read(void *buffer, std::int32_t count);
  // Writes exactly count bytes or raises "TMyStream.WriteErr"; returns count.
  std::int32_t write(const void *buffer, std::int32_t count);
  std::int32_t position();
  std::int32_t size();
  std::int32_t remaining();
  // A 32-bit signed integer as 4 bytes, least significant first.
  std::int32_t ReadInt();
  void WriteInt(std::int32_t value);

  // Copies length bytes of source (from its position) to this stream; a negative length copies
  // the rest of source. Returns the count copied; 0 without touching anything when length is 0
  // or nothing remains. Raises "TMyStream.CopyStreamSizeErr" before moving anything when fewer
  // than length bytes remain.
  std::int32_t CopyFrom(TMyStream &source, std::int32_t length);
  std::int32_t CopyTo(TMyStream &destination, std::int32_t length) {
    return destination.CopyFrom(*this, length);
  }

  void SetSize(std::int32_t newSize);
  void flush();

 protected:
  // Copies count bytes (count > 0, known to remain in source) by a faster route than the
  // buffered passes; returns how many it moved, both positions advanced by that much. The rest
  // goes through the buffered passes, which report any failure.
  virtual std::int32_t FastCopyFrom(TMyStream &source, std::int32_t count);
};
