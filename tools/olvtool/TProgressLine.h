#pragma once

#include <QElapsedTimer>
#include <QString>
#include <cstdint>

// One self-overwriting line on standard error that tells how far a long operation is. It shows
// only when standard error is a terminal, at most a few times a second, and is wiped at the end.
class TProgressLine {
 public:
  TProgressLine(const QString &what, int64_t totalFiles, int64_t totalBytes);
  ~TProgressLine();
  TProgressLine(const TProgressLine &) = delete;
  TProgressLine &operator=(const TProgressLine &) = delete;

  void Step(int64_t bytes);

 private:
  void Show();

  bool FEnabled = false;
  bool FShown = false;
  QString FWhat;
  int64_t FTotalFiles = 0, FTotalBytes = 0, FFiles = 0, FBytes = 0;
  QElapsedTimer FSince;
};
