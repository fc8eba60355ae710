/*
 * Counts finished files and bytes and redraws one status line on standard error; Step does the
 * counting and decides when Show runs, and the destructor erases a line that was drawn.
 */
#include "TProgressLine.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace {
constexpr int64_t KMiB = 1024 * 1024;
constexpr qint64 KIntervalMs = 200;
constexpr qint64 KQuietMs = 1000;
}  // namespace

TProgressLine::TProgressLine(const QString &what, int64_t totalFiles, int64_t totalBytes)
    : FEnabled(isatty(STDERR_FILENO) == 1),
      FWhat(what),
      FTotalFiles(totalFiles),
      FTotalBytes(totalBytes) {
  FSince.start();
  FStart.start();
}

TProgressLine::~TProgressLine() {
  if (FShown) {
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
  }
}

void TProgressLine::Step(int64_t bytes) {
  ++FFiles;
  FBytes += bytes;
  // Both timers must agree: nothing appears in the first 1000 ms, and redraws are at least 200 ms
  // apart.
  if (FEnabled && FSince.elapsed() >= KIntervalMs && FStart.elapsed() >= KQuietMs) {
    FSince.restart();
    Show();
  }
}

void TProgressLine::Show() {
  // At least 1 ms is assumed, so the rate never divides by zero.
  const double seconds = std::max<qint64>(FStart.elapsed(), 1) / 1000.0;
  const QString line = QStringLiteral("\r\033[K%1: %2/%3 files, %4/%5 MiB, %6 MiB/s")
                           .arg(FWhat)
                           .arg(FFiles)
                           .arg(FTotalFiles)
                           .arg(FBytes / KMiB)
                           .arg(FTotalBytes / KMiB)
                           .arg(double(FBytes) / KMiB / seconds, 0, 'f', 1);
  std::fputs(line.toLocal8Bit().constData(), stderr);
  std::fflush(stderr);
  FShown = true;
}
