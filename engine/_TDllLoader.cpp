#include "_TDllLoader.h"

#include <dlfcn.h>

#include <stdexcept>

_TDllLoader::_TDllLoader(const std::string &path) : FPath(path) {
  // RTLD_LOCAL keeps the engine's symbols out of the global namespace, so two engines (one
  // beside the executable, one extracted from a package) never resolve into each other.
  // A name without a slash would make dlopen search the library path; it means a file of the
  // current folder here, never some other library of that name.
  const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
  FModule = path.empty() ? nullptr : dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!FModule) throw std::runtime_error("Fails to load '" + path + "'");
}

_TDllLoader::~_TDllLoader() {
  if (FModule) dlclose(FModule);
}

void *_TDllLoader::Resolve(const char *name) const {
  if (!FModule || !name) return nullptr;
  return dlsym(FModule, name);
}
