/*
 * Serves single bytes of a stream from one buffered window. The constructor takes the stream's
 * size once and loads the window from offset 0. ByteAt checks each index against that stored size,
 * then answers from the buffer or seeks and refills it around the index.
 */
#include "__TFileMapping.h"

#include <algorithm>

#include "EMyLocaleException.h"
#include "TMyStream.h"

namespace {

int CheckedWindowSize(int windowSize) {
  if (windowSize < 16) MyTools::RaiseInternalFailure();
  return windowSize;
}

}  // namespace

__TFileMapping::__TFileMapping(TMyStream &stream, int windowSize)
    : m_stream(stream),
      m_size(
          (CheckedWindowSize(windowSize), stream.seek(0, TMyStream::FromBeginning), stream.size())),
      m_window(windowSize, 32),
      m_windowCapacity(m_window.Capacity()) {
  m_stream.read(m_window.Data(), std::min(m_size, m_windowCapacity));
}

unsigned char __TFileMapping::ByteAt(std::int32_t index) {
  if (index < 0 || index >= m_size) MyTools::RaiseInternalFailure();
  if (index >= m_windowStart && index - m_windowStart < m_windowCapacity)
    return static_cast<unsigned char>(m_window.Data()[index - m_windowStart]);

  // Keeps a quarter of the window behind the index: with capacity 32768, index 60000 loads from
  // 51808.
  std::int32_t start = index - m_windowCapacity / 4;
  if (index < m_windowStart) {
    start = std::max(start, 0);
  } else if (start > m_size - m_windowCapacity) {
    // Near the end the window is pinned so that its last byte is the stream's last.
    start = m_size - m_windowCapacity;
  }
  m_stream.seek(start, TMyStream::FromBeginning);
  m_stream.read(m_window.Data(), std::min(m_size, m_windowCapacity));
  m_windowStart = start;
  if (index < m_windowStart || index - m_windowStart >= m_windowCapacity)
    MyTools::RaiseInternalFailure();
  return static_cast<unsigned char>(m_window.Data()[index - m_windowStart]);
}
