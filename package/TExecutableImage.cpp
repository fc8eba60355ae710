/*
 * Reads a file's ELF header and section table to learn where the program image ends and whether
 * symbols or debugging sections remain. Queries share no state: the file is opened through TFd and
 * its tables are loaded into a fresh TElf. TElf::Read must succeed before its fields are used; a
 * file it refuses yields -1 or false.
 */
#include "TExecutableImage.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// Reads exactly count bytes at offset; false on any shortfall.
bool ReadAt(int fd, void *buffer, size_t count, off_t offset) {
  auto *at = static_cast<char *>(buffer);
  while (count > 0) {
    const ssize_t got = ::pread(fd, at, count, offset);
    if (got < 0 && errno == EINTR) continue;
    // Zero means the file ended early, which counts as a shortfall just like an error.
    if (got <= 0) return false;
    at += got;
    count -= size_t(got);
    offset += got;
  }
  return true;
}

class TFd {
 public:
  explicit TFd(const std::string &path) : FFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~TFd() {
    if (FFd >= 0) ::close(FFd);
  }
  TFd(const TFd &) = delete;
  TFd &operator=(const TFd &) = delete;
  int Get() const { return FFd; }

 private:
  int FFd;
};

// The ELF header and the section headers of the file; false when it is no 64-bit ELF file
// whose tables lie inside it.
struct TElf {
  Elf64_Ehdr header{};
  std::vector<Elf64_Shdr> sections;
  std::int64_t fileSize = 0;

  bool Read(int fd) {
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return false;
    fileSize = status.st_size;
    if (!ReadAt(fd, &header, sizeof header, 0)) return false;
    // The entry size must match because the table is read straight into Elf64_Shdr records. The
    // cap of 4096 entries, 64 bytes each, keeps that allocation within 256 KiB whatever the header
    // claims.
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shnum > 4096)
      return false;
    const std::uint64_t tableEnd = header.e_shoff + std::uint64_t(header.e_shnum) * sizeof(Elf64_Shdr);
    if (header.e_shoff == 0 || tableEnd > std::uint64_t(fileSize)) return false;
    sections.resize(header.e_shnum);
    return header.e_shnum == 0 ||
           ReadAt(fd, sections.data(), sections.size() * sizeof(Elf64_Shdr), off_t(header.e_shoff));
  }
};

}  // namespace

std::int64_t TExecutableImage::ImageEnd(const std::string &path) {
  const TFd fd(path);
  TElf elf;
  if (!elf.Read(fd.Get())) return -1;
  std::uint64_t end = elf.header.e_shoff + std::uint64_t(elf.header.e_shnum) * sizeof(Elf64_Shdr);
  end = std::max<std::uint64_t>(end, elf.header.e_phoff +
                                         std::uint64_t(elf.header.e_phnum) * elf.header.e_phentsize);
  // An SHT_NOBITS section such as .bss states a size but occupies no file bytes; counting it could
  // push the end past appended data and hide it. With the tables ending at 2920 and a section of
  // 500 bytes at 4000, the end becomes 4500.
  for (const Elf64_Shdr &section : elf.sections)
    if (section.sh_type != SHT_NOBITS) end = std::max<std::uint64_t>(end, section.sh_offset + section.sh_size);
  return std::int64_t(end);
}

bool TExecutableImage::CarriesAppendedData(const std::string &path) {
  const std::int64_t end = ImageEnd(path);
  struct stat status {};
  // The first test turns ImageEnd's -1 into false.
  return end > 0 && ::stat(path.c_str(), &status) == 0 && status.st_size > end;
}

bool TExecutableImage::HasDebugInfo(const std::string &path) {
  const TFd fd(path);
  TElf elf;
  if (!elf.Read(fd.Get())) return false;
  for (const Elf64_Shdr &section : elf.sections) {
    // Dynamic symbols have their own type, SHT_DYNSYM, so a stripped library is not reported for
    // them.
    if (section.sh_type == SHT_SYMTAB) return true;
    if (section.sh_type != SHT_PROGBITS || elf.header.e_shstrndx >= elf.sections.size()) continue;
    const Elf64_Shdr &names = elf.sections[elf.header.e_shstrndx];
    char name[8] = {};
    if (section.sh_name + sizeof name <= names.sh_size &&
        ReadAt(fd.Get(), name, sizeof name, off_t(names.sh_offset + section.sh_name)) &&
        std::strncmp(name, ".debug_", 7) == 0)
      return true;
  }
  return false;
}
