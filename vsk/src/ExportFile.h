#pragma once

#include <cstddef>
#include <string>

#include "FileDescriptor.h"

namespace vsk {

// A file written under a temporary name beside its target and renamed over the target only by
// commit(); destroyed without commit, it removes the temporary file and leaves the target as it
// was.
class ExportFile {
 public:
  explicit ExportFile(std::string target);
  ~ExportFile();
  ExportFile(const ExportFile &) = delete;
  ExportFile &operator=(const ExportFile &) = delete;

  void write(const void *data, size_t size);
  void commit();

 private:
  std::string target_;
  std::string temporary_;
  FileDescriptor fd_;
  bool committed_ = false;
};

}  // namespace vsk
