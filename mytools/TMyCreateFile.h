#pragma once

#include "TMyFileStream.h"

// Creates or truncates a file for reading and writing, for exclusive use.
class TMyCreateFile : public TMyFileStream {
 public:
  explicit TMyCreateFile(const QString &path);
};
