#include "TStartupWarmup.h"

#include <dlfcn.h>

#include <QBuffer>
#include <QFontDatabase>
#include <QImageReader>
#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <climits>
#include <string>


#include "TCommandLine.h"
#include "TEngineStartup.h"
#include "TExecutableImage.h"
#include "TOutlinePreload.h"
#include "TVSK_DllWrapper.h"

namespace {

// The running program's file, before Qt can tell it.
std::string ProgramPath() {
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  return length > 0 ? std::string(path, size_t(length)) : std::string();
}

// The folder of the running program when it is an installed or built viewer, whose engine lies
// beside it; empty for a self-viewing executable (its folder is wherever it was saved, and its
// engine is inside it) and when the program cannot be found.
std::string EngineFolder() {
  const std::string program = ProgramPath();
  const size_t slash = program.rfind('/');
  if (slash == std::string::npos || TExecutableImage::CarriesAppendedData(program)) return {};
  return program.substr(0, slash + 1);
}

}  // namespace

TStartupWarmup::TStartupWarmup(const QStringList &parameters) {
  const TCommandLine line = TCommandLine::Parse(parameters);
  if (line.mode == TCommandLine::ViewMode && !line.documentPath.isEmpty()) {
    FDocument = line.documentPath;
    TOutlinePreload::Announce(FDocument);
  }
  try {
    FThread = std::thread([this] { Run(); });
  } catch (...) {
    // No thread: the start-up simply does the work itself.
    if (!FDocument.isEmpty()) TOutlinePreload::Prepare(nullptr);
  }
}

void TStartupWarmup::ApplicationReady() {
  try {
    FQtThread = std::thread([] {
      // Asking whether some plugin reads "png" makes Qt load every image plugin; Qt hands the
      // plugins to the main thread, and a reader there waits for a plugin being loaded here.
      QByteArray nothing;
      QBuffer buffer(&nothing);
      buffer.open(QIODevice::ReadOnly);
      QImageReader reader(&buffer, "png");
      (void)reader.canRead();
      (void)QFontDatabase::families();
    });
  } catch (...) {
  }
}

TStartupWarmup::~TStartupWarmup() {
  if (FQtThread.joinable()) FQtThread.join();
  if (FThread.joinable()) FThread.join();
  if (std::optional<TOutlinePreload::TPrepared> left = TOutlinePreload::Take();
      left && left->Document != 0 && FDll)
    FDll->vsk_close(left->Document);
  FDll.reset();
  if (FEngine) ::dlclose(FEngine);
}

void TStartupWarmup::Run() {
  ::FcInit();
  const std::string folder = EngineFolder();
  if (!folder.empty())
    FEngine = ::dlopen((folder + TEngineStartup::EngineFileName).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (FDocument.isEmpty()) return;
  if (FEngine) {
    try {
      FDll = std::make_unique<TVSK_DllWrapper>(folder + TEngineStartup::EngineFileName);
    } catch (...) {
      // The outline then finds no preparation and opens the document itself.
    }
  }
  // The engine keeps its last error per thread: a failure here leaves the viewer's untouched.
  TOutlinePreload::Prepare(FDll.get());
}
