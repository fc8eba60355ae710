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

  // The engine loaded from programPath's own package, or none when programPath is a plain
  // viewer. info holds the package's information afterwards. The package's web module, when
  // it carries one, is extracted beside the engine (WebModulePath). Extracted files are handed
  // to addRunTempFile before they are written, so the run removes them after unloading.
  // A package never falls back to files beside it: raises std::runtime_error when the program
  // carries a package that cannot be read or whose pieces lie outside it, and when a checksum
  // differs and the user does not answer Yes to go on (info is then reset). Raises the stream
  // errors of a failed extraction and "Fails to load '<path>'".
  std::unique_ptr<TVSK_DllWrapper> StartAsSelfViewer(
      const QString &programPath, bool verifyChecksums, __TSelfViewerInfo &info,
      const std::function<void(const QString &)> &addRunTempFile, TEngineHome home = AutoHome);

  // Whether the engine of the last start lives in memory rather than in a file.
  bool EngineInMemory() const { return FMemoryFile >= 0; }
  // Whether the last start was from a package, and its web module: the extracted file, or
  // empty when the package carries none (WebModuleError then says why).
  bool StartedFromPackage() const { return FFromPackage; }
  const QString &WebModulePath() const { return FWebModulePath; }
  const QString &WebModuleError() const { return FWebModuleError; }
  // True when code in the private temporary folder cannot be run (noexec mount).
  static bool TempFolderForbidsCode();

 private:
  // The piece extracted where home says: a new run file, or an anonymous in-memory file
  // (kept open in memoryFile).
  QString Extract(const QString &programPath, const __TSelfViewerSection &piece, TEngineHome home,
                  const char *memoryName, int &memoryFile,
                  const std::function<void(const QString &)> &addRunTempFile);
  void ExtractWebModule(const QString &programPath, const __TSelfViewerInfo &info,
                        bool verifyChecksums, TEngineHome home,
                        const std::function<void(const QString &)> &addRunTempFile);
  void CloseMemoryFiles();

  int FMemoryFile = -1;
  int FModuleMemoryFile = -1;
  bool FFromPackage = false;
  QString FWebModulePath;
  QString FWebModuleError;
};
