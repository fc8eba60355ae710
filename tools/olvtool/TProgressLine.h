#pragma once

#include <QElapsedTimer>
#include <QString>
#include <cstdint>

// One self-overwriting line on standard error that tells how far a long operation is: files and
// bytes done and the rate. It shows only when standard error is a terminal and the operation has
// run for a second (a short one stays quiet), at most a few times a second, and is wiped at the
// end.
class TProgressLine {
 public:
  TProgressLine(const QString &what, int64_t totalFiles, int64_t totalBytes);
  ~TProgressLine();
  TProgressLine(const TProgressLine &) = delete;
  TProgressLine &operator=(const TProgressLine &) = delete;

  void Step(int64_t bytes);
  // Whether standard error is a terminal, where the line and summaries belong.
  bool OnTerminal() const { return FEnabled; }

 private:
  void Show();

  bool FEnabled = false;
  bool FShown = false;
  QString FWhat;
  int64_t FTotalFiles = 0, FTotalBytes = 0, FFiles = 0, FBytes = 0;
  QElapsedTimer FSince;  // since the line was last shown
  QElapsedTimer FStart;
};
