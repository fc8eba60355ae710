#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "__TSelfViewerInfo.h"

class TVSK_DllWrapper;

// Starts the viewer from its own package: recognises the package in the running executable,
// verifies the viewer and engine pieces when asked to, takes the engine out of the package and
// loads it. The main window owns one for the run; it keeps an engine held in memory alive.
class TSelfViewer {
 public:
  // Where the engine piece goes to be loaded. A file in the private temporary folder, unless
  // that folder's file system forbids running code from it (mounted noexec, where dlopen
  // fails): then an anonymous in-memory file.
  enum TEngineHome { AutoHome, TempFileHome, InMemoryHome };

  TSelfViewer() = default;
  ~TSelfViewer();
  TSelfViewer(const TSelfViewer &) = delete;
  TSelfViewer &operator=(const TSelfViewer &) = delete;

  // The engine loaded from programPath's own package, or none: when programPath is no package,
  // or when a checksum differs and the user does not answer Yes to go on (info is then reset).
  // info holds the package's information afterwards. An extracted engine file is handed to
  // addRunTempFile before it is written, so the run removes it after unloading the engine.
  // Raises the stream errors of a failed extraction and "Fails to load '<path>'".
  std::unique_ptr<TVSK_DllWrapper> StartAsSelfViewer(
      const QString &programPath, bool verifyChecksums, __TSelfViewerInfo &info,
      const std::function<void(const QString &)> &addRunTempFile, TEngineHome home = AutoHome);

  // Whether the engine of the last start lives in memory rather than in a file.
  bool EngineInMemory() const { return FMemoryFile >= 0; }
  // True when code in the private temporary folder cannot be run (noexec mount).
  static bool TempFolderForbidsCode();

 private:
  QString ExtractToMemory(const QString &programPath, const __TSelfViewerSection &engine);
  void CloseMemoryFile();

  int FMemoryFile = -1;
};
