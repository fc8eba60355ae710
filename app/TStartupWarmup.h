#pragma once

#include <thread>

// Work the start-up needs later, begun on a second processor while Qt starts and the window is
// built: loading the engine library beside the program (the engine binding's own load then only
// counts a reference) and reading the font configuration. Both may run on any thread; if either
// fails nothing is lost, the start-up does the work itself as before.
class TStartupWarmup {
 public:
  TStartupWarmup();
  // Once the application object exists: loads the image plugins (the first picture read would
  // load them all) and fills Qt's font list, on a second thread as well.
  void ApplicationReady();
  // Waits for the work, then gives back the reference to the engine library.
  ~TStartupWarmup();
  TStartupWarmup(const TStartupWarmup &) = delete;
  TStartupWarmup &operator=(const TStartupWarmup &) = delete;

 private:
  void Run();

  std::thread FThread;
  std::thread FQtThread;
  void *FEngine = nullptr;
};
