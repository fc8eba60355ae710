#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <thread>

class TVSK_DllWrapper;

// Work the start-up needs later, begun on a second processor while Qt starts and the window is
// built: reading the font configuration, loading the engine library beside an installed or
// built program (the engine binding's own load then only counts a reference; a self-viewing
// executable loads nothing beside itself) and, when the command line names a
// document to view, opening it and listing its folders for the outline to take over
// (TOutlinePreload). All of it may run on any thread; if any of it fails nothing is lost, the
// start-up does the work itself as before.
class TStartupWarmup {
 public:
  // parameters: the program's command line without the program.
  explicit TStartupWarmup(const QStringList &parameters);
  // Once the application object exists: loads the image plugins (the first picture read would
  // load them all) and fills Qt's font list, on a second thread as well.
  void ApplicationReady();
  // Waits for the work, closes a prepared document nobody took, then gives back the reference
  // to the engine library.
  ~TStartupWarmup();
  TStartupWarmup(const TStartupWarmup &) = delete;
  TStartupWarmup &operator=(const TStartupWarmup &) = delete;

 private:
  void Run();

  QString FDocument;  // the document the command line names for viewing
  std::unique_ptr<TVSK_DllWrapper> FDll;  // the engine binding of the preparation
  std::thread FThread;
  std::thread FQtThread;
  void *FEngine = nullptr;
};
