/*
 * Gives the engine tests one shared engine, scratch folders and helpers for making and comparing
 * bytes. The engine wrapper is built on the first call of EngineLib::get() and serves every later
 * call. Content travels from a generator through writeFileBytes into a file the engine can import,
 * and comes back through readFileBytes or appendChunk. The generators give the same bytes for the
 * same size and seed, so a test can make its expected content again.
 */
#include "EngineLib.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

EngineLib &EngineLib::get() {
  static EngineLib lib;
  return lib;
}

EngineLib::EngineLib() : TVSK_DllWrapper(OLV_ENGINE_PATH) {}

TempDir::TempDir() {
  const char *home = std::getenv("OLV_TEST_HOME");
  std::string base = home ? std::string(home) : std::filesystem::temp_directory_path().string();
  std::filesystem::create_directories(base);
  std::string pattern = base + "/vsktest-XXXXXX";
  // mkdtemp writes the final name over the X's in pattern, so path_ can be taken only afterwards.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Restores the owner's rights in case a test took them away, since the folder could not be
  // emptied without them. Errors are dropped because a destructor must not throw.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> TempDir::list() const {
  std::vector<std::string> names;
  for (const auto &item : std::filesystem::directory_iterator(path_)) names.push_back(item.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string readFileBytes(const std::string &path) {
  // A file that cannot be opened gives an empty string, not an error.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string shellOutput(const std::string &command) {
  std::string out;
  FILE *pipe = popen(command.c_str(), "r");
  char buffer[4096];
  size_t n;
  while (pipe && (n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  if (pipe) pclose(pipe);
  return out;
}

void writeFileBytes(const std::string &path, const std::string &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string textLikeBytes(size_t size, uint32_t seed) {
  static const char *const words[] = {"outline ", "item ", "note ", "the ", "of ", "attachment ", "search ",
                                      "viewer ", "document\n", "folder ", "and ", "a "};
  std::mt19937 random(seed);
  std::string text;
  text.reserve(size + 16);
  while (text.size() < size) text += words[random() % 12];
  // Cuts the last word where it passes the requested size.
  text.resize(size);
  return text;
}

std::string randomBytes(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (auto &c : bytes) c = static_cast<char>(random());
  return bytes;
}

int32_t appendChunk(const void *data, int32_t size, void *context) {
  static_cast<std::string *>(context)->append(static_cast<const char *>(data), static_cast<size_t>(size));
  return 1;
}
