#pragma once

#include <QByteArray>
#include <cstdint>

namespace MyTools {

enum class TStoredRead { Read, TooLarge, Failed };

// Reads a file stored in a document whole into memory through the engine's chunk reader; no copy
// of it ever reaches a file. The size the document gives is checked against maxBytes before
// anything is read, and the reading stops as soon as more than maxBytes arrive all the same (a
// damaged document can misstate it). size, when given, receives the size the document gives.
// data is empty unless the result is Read. An engine without the chunk reader fails.
// TEngine is the engine wrapper: a template, so that this library needs no engine headers.
template <class TEngine, class THandle>
TStoredRead ReadStoredFile(const TEngine &dll, THandle file, qint64 maxBytes, QByteArray &data,
                           qint64 *size = nullptr) {
  struct TSink {
    QByteArray &Data;
    qint64 Max;
    bool Over;
  };
  data.clear();
  const qint64 stored = file != 0 ? dll.vsk_file_getsize(file, 0) : -1;
  if (size) *size = stored;
  if (stored < 0) return TStoredRead::Failed;
  if (stored > maxBytes) return TStoredRead::TooLarge;
  data.reserve(qsizetype(stored));
  TSink sink{data, maxBytes, false};
  const auto take = [](const void *chunk, int32_t count, void *context) -> int32_t {
    auto &into = *static_cast<TSink *>(context);
    if (count < 0 || into.Data.size() + qint64(count) > into.Max) {
      into.Over = true;
      return 0;
    }
    into.Data.append(static_cast<const char *>(chunk), count);
    return 1;
  };
  const int32_t read = dll.vsk_file_readchunks(file, take, &sink);
  if (sink.Over || read < 0) {
    data.clear();
    return sink.Over ? TStoredRead::TooLarge : TStoredRead::Failed;
  }
  return TStoredRead::Read;
}

}  // namespace MyTools
