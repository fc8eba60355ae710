#pragma once

#include "TMyStream.h"

// A stream over an operating-system file descriptor, closed by the destructor. Share modes are
// advisory flock() locks: opening without a share flag takes the file for exclusive use, and an
// open that another holder's lock forbids fails like any other open.
class TMyFileStream : public TMyStream {
 public:
  enum OpenFlags : std::uint32_t {
    // Read and write, created or truncated to zero length; Read and Write are then ignored.
    Create = 0x1,
    Read = 0x2,   // without Create the file must exist
    Write = 0x4,  // without Create the file must exist
    ShareRead = 0x20000,
    ShareWrite = 0x40000,
  };

  // Raises "TMyFileStream.OpenFileErr" when the file cannot be opened (a folder included);
  // no descriptor is left behind then.
  TMyFileStream(const QString &path, std::uint32_t flags);
  ~TMyFileStream() override;

  // Writes what the system holds for the file through to the disk (fsync).
  bool DoFlush() override;
  // Closes the descriptor now and says whether the system accepted every write; the stream
  // cannot be used afterwards. A second call returns true.
  bool Close();
  QString GetName() const override { return m_name; }
  std::int32_t DoRead(void *buffer, std::int32_t count) override;
  std::int32_t DoWrite(const void *buffer, std::int32_t count) override;
  // Cuts or extends the file to newSize; the position moves to newSize only when that is not
  // beyond it. Returns the position afterwards, -1 on failure.
  std::int32_t DoSetSize(std::int32_t newSize) override;
  // Raises "TMyFileStream.SeekErr" when the system refuses the move or the new position does
  // not fit in 32 bits; an origin other than 0, 1 or 2 raises the internal-failure signal.
  std::int32_t seek(std::int32_t offset, std::uint8_t origin) override;

  int Handle() const { return m_handle; }

 protected:
  std::int32_t FastCopyFrom(TMyStream &source, std::int32_t count) override;

 private:
  // The file's size for error reports, without moving the position (0 when unknown).
  std::int32_t SizeForReport() const;

  int m_handle = -1;
  QString m_name;
};
