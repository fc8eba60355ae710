#include "ExportFile.h"

#include <sodium.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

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
  // A short name of its own in the target's folder: a suffix on the target's name would pass the
  // file system's limit for a target name of 255 bytes.
  const size_t slash = target_.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
  for (int attempt = 0; attempt < 100 && !fd_.valid(); ++attempt) {
    char name[24];
    std::snprintf(name, sizeof name, ".~vsk%08x", randombytes_random());
    temporary_ = folder + name;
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
  if (!pipeFailed_ && writeThroughPipe(p, size)) return;
  pipeFailed_ = true;
  writeDirectly(p, size);
}

// Lends the buffer's pages to a pipe (vmsplice) and splices them into the file: the kernel copies
// them once, from its own mapping, which costs a fraction of write()'s copy from user memory.
// splice() into a regular file copies the bytes before it returns, so once the pipe is empty
// nothing refers to the buffer any more. False, with nothing written, where the kernel or the
// file system does not take this way.
bool ExportFile::writeThroughPipe(const char *data, size_t size) {
  if (!pipeOut_.valid()) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return false;
    pipeOut_.adopt(ends[0]);
    pipeIn_.adopt(ends[1]);
    ::fcntl(ends[1], F_SETPIPE_SZ, 1 << 20);  // fewer calls; the default size works too
  }
  bool first = true;
  while (size > 0) {
    iovec part{const_cast<char *>(data), size};
    ssize_t lent = ::vmsplice(pipeIn_.get(), &part, 1, 0);
    if (lent < 0) {
      if (errno == EINTR) continue;
      if (first && (errno == EINVAL || errno == ENOSYS || errno == EPERM)) return false;
      failWith("cannot write", target_, errno);
    }
    for (ssize_t left = lent; left > 0;) {
      ssize_t n = ::splice(pipeOut_.get(), nullptr, fd_.get(), nullptr, static_cast<size_t>(left), 0);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && first && left == lent && (errno == EINVAL || errno == ENOSYS)) {
        pipeOut_.reset();  // drops what the pipe still holds
        pipeIn_.reset();
        return false;
      }
      if (n <= 0) failWith("cannot write", target_, n < 0 ? errno : EIO);
      left -= n;
    }
    first = false;
    data += lent;
    size -= static_cast<size_t>(lent);
  }
  return true;
}

void ExportFile::writeDirectly(const char *p, size_t size) {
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
