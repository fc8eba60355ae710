#pragma once

#include <cstdint>
#include <string>

// What the running program's own file holds, read from its ELF headers: how far the program
// image reaches, whether bytes follow it (a package, intact or not, is a program with its
// pieces appended), and whether it still carries debugging information. Plain POSIX, so that
// start-up can ask before Qt exists.
class TExecutableImage {
 public:
  // The end of the ELF image (the furthest of its headers and sections); -1 when the file is
  // no 64-bit ELF file or cannot be read.
  static std::int64_t ImageEnd(const std::string &path);
  // True when the file is an ELF program followed by bytes of its own: a package, whether its
  // trailer is intact or not.
  static bool CarriesAppendedData(const std::string &path);
  // True when the ELF file holds a symbol table or debugging sections that a package does not
  // need.
  static bool HasDebugInfo(const std::string &path);
};
