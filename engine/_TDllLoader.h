#pragma once

#include <string>

// Loads a shared library by its full path and releases it on destruction.
class _TDllLoader {
 public:
  // Throws std::runtime_error "Fails to load '<path>'" when the library cannot be loaded.
  explicit _TDllLoader(const std::string &path);
  virtual ~_TDllLoader();

  _TDllLoader(const _TDllLoader &) = delete;
  _TDllLoader &operator=(const _TDllLoader &) = delete;

  // The exported address of name, or null when the library lacks it.
  void *Resolve(const char *name) const;

  const std::string &Path() const { return FPath; }

 private:
  std::string FPath;
  void *FModule = nullptr;
};
