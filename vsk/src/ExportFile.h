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

  // The bytes are in the file's pages when write() returns; data may be reused at once.
  void write(const void *data, size_t size);
  void commit();

 private:
  bool writeThroughPipe(const char *data, size_t size);
  void writeDirectly(const char *data, size_t size);

  std::string target_;
  std::string temporary_;
  FileDescriptor fd_;
  FileDescriptor pipeOut_;  // read end of the pipe that carries the bytes into fd_
  FileDescriptor pipeIn_;
  bool pipeFailed_ = false;
  bool committed_ = false;
};

}  // namespace vsk
