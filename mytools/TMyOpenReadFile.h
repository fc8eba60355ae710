#pragma once

#include "TMyFileStream.h"

// Opens an existing file for reading, letting others read it too.
class TMyOpenReadFile : public TMyFileStream {
 public:
  explicit TMyOpenReadFile(const QString &path);
};
