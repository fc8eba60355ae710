#include "ExportFile.h"

#include <sodium.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>

#include "EngineError.h"

namespace vsk {
namespace {

[[noreturn]] void failWith(const std::string &what, const std::string &path, int error) {
  throw EngineError(ErrorId::Io, what + " " + path + ": " + std::strerror(error), path,
                    std::strerror(error));
}

}  // namespace

ExportFile::ExportFile(std::string target) : target_(std::move(target)) {
  if (target_.empty() || target_.back() == '/')
    throw EngineError(ErrorId::InvalidArgument, "not a file name: " + target_, target_);
  for (int attempt = 0; attempt < 100 && !fd_.valid(); ++attempt) {
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".~vsk%08x", randombytes_random());
    temporary_ = target_ + suffix;
    fd_.adopt(::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
    if (!fd_.valid() && errno != EEXIST) failWith("cannot write", target_, errno);
  }
  if (!fd_.valid()) failWith("cannot write", target_, EEXIST);
}

ExportFile::~ExportFile() {
  if (!committed_) {
    fd_.reset();
    ::unlink(temporary_.c_str());
  }
}

void ExportFile::write(const void *data, size_t size) {
  auto *p = static_cast<const char *>(data);
  while (size > 0) {
    ssize_t n = ::write(fd_.get(), p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      failWith("cannot write", target_, errno);
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
}

void ExportFile::commit() {
  if (!fd_.reset()) failWith("cannot write", target_, errno);
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) failWith("cannot write", target_, errno);
  committed_ = true;
}

}  // namespace vsk
