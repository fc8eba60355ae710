#include "TStartupWarmup.h"

#include <dlfcn.h>
#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "TEngineStartup.h"

namespace {

// The folder of the running program, before Qt can tell it.
std::string ProgramFolder() {
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return {};
  const std::string program(path, size_t(length));
  const size_t slash = program.rfind('/');
  return slash == std::string::npos ? std::string() : program.substr(0, slash + 1);
}

}  // namespace

TStartupWarmup::TStartupWarmup() {
  try {
    FThread = std::thread([this] { Run(); });
  } catch (...) {
    // No thread: the start-up simply does the work itself.
  }
}

TStartupWarmup::~TStartupWarmup() {
  if (FThread.joinable()) FThread.join();
  if (FEngine) ::dlclose(FEngine);
}

void TStartupWarmup::Run() {
  const std::string folder = ProgramFolder();
  if (!folder.empty())
    FEngine = ::dlopen((folder + TEngineStartup::EngineFileName).c_str(), RTLD_NOW | RTLD_LOCAL);
  ::FcInit();
}
