#pragma once

#include <cstdint>

#include "TAutoBuffer.h"

class TMyStream;

// Random access to the bytes of a stream through one window of it; no system mapping is
// involved. Stepping back a little from the window's start stays inside the next window.
class __TFileMapping {
 public:
  // Window sizes below 16 raise the internal-failure signal. Seeks the stream to 0 and reads
  // the first window.
  __TFileMapping(TMyStream &stream, int windowSize);
  __TFileMapping(const __TFileMapping &) = delete;
  __TFileMapping &operator=(const __TFileMapping &) = delete;

  // An index outside the stream raises the internal-failure signal; a stream that shrank
  // meanwhile raises "TMyStream.ReadErr".
  unsigned char ByteAt(std::int32_t index);

  std::int32_t Size() const { return m_size; }
  std::int32_t WindowStart() const { return m_windowStart; }
  std::int32_t WindowCapacity() const { return m_windowCapacity; }

 private:
  TMyStream &m_stream;
  std::int32_t m_size;
  TAutoBytes m_window;
  std::int32_t m_windowStart = 0;
  std::int32_t m_windowCapacity;
};
