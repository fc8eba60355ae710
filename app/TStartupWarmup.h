#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <thread>

// Work the start-up needs later, begun on a second processor while Qt starts and the window is
// built: reading the font configuration, loading the engine library beside the program (the
// engine binding's own load then only counts a reference) and, when the command line names a
// document to view, one read-only look into it, which readies the engine's libraries and brings
// the document's first pages into memory. All of it may run on any thread; if any of it fails
// nothing is lost, the start-up does the work itself as before.
class TStartupWarmup {
 public:
  // parameters: the program's command line without the program.
  explicit TStartupWarmup(const QStringList &parameters);
  // Once the application object exists: loads the image plugins (the first picture read would
  // load them all) and fills Qt's font list, on a second thread as well.
  void ApplicationReady();
  // Waits for the work, then gives back the reference to the engine library.
  ~TStartupWarmup();
  TStartupWarmup(const TStartupWarmup &) = delete;
  TStartupWarmup &operator=(const TStartupWarmup &) = delete;

 private:
  void Run();

  QByteArray FDocument;  // the document the command line names for viewing
  std::thread FThread;
  std::thread FQtThread;
  void *FEngine = nullptr;
};
