#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "TVSK_DllWrapper.h"

// The engine as the viewer sees it: the viewer's own wrapper over the test build of the engine
// (OLV_ENGINE_PATH), so that a missing entry point is a failure value, never a null call.
class EngineLib : public TVSK_DllWrapper {
 public:
  static EngineLib &get();
  std::string lastError() const { return _error_getmsg(); }

 private:
  EngineLib();
};

// A fresh folder, removed with its contents at the end of the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;
  const std::string &path() const { return path_; }
  std::string file(const std::string &name) const { return path_ + "/" + name; }
  // Names of everything inside the folder, sorted.
  std::vector<std::string> list() const;

 private:
  std::string path_;
};

std::string readFileBytes(const std::string &path);
// What a shell command prints on its standard output.
std::string shellOutput(const std::string &command);
void writeFileBytes(const std::string &path, const std::string &bytes);
// Deterministic bytes that compress about as well as text does.
std::string textLikeBytes(size_t size, uint32_t seed);
// Deterministic bytes that do not compress.
std::string randomBytes(size_t size, uint32_t seed);
// A content callback of the engine's readers that appends every chunk to the std::string given
// as its context.
int32_t appendChunk(const void *data, int32_t size, void *context);
