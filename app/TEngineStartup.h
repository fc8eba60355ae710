#pragma once

#include <QString>

#include <functional>
#include <memory>

class TVSK_DllWrapper;

// How start-up binds the storage engine: the engine of the own package first, else the engine
// file beside the executable.
class TEngineStartup {
 public:
  // The engine file's name beside the executable.
  static constexpr const char *EngineFileName = "vsk.so";
  // Engines older than this version (major in the high 16 bits) are reported at start-up.
  static constexpr unsigned MinimumVersion = 0x20006;

  // A way to bind the engine of the running executable's own package; gives nothing when the
  // executable is no package or the user declined it.
  using TSelfViewerStart = std::function<std::unique_ptr<TVSK_DllWrapper>()>;

  // The engine file in folder, joined with exactly one separator.
  static QString EnginePath(const QString &folder);

  // Binds the engine: selfViewer first (when given), then the engine beside the executable in
  // folder. Throws std::runtime_error "Fails to load '<path>'" when that library cannot be
  // loaded, and "Fails to load required 'VSK.DLL' " when no engine results.
  static std::unique_ptr<TVSK_DllWrapper> LoadEngine(const QString &folder,
                                                     const TSelfViewerStart &selfViewer);

  static bool IsTooOld(const TVSK_DllWrapper &engine);
};
