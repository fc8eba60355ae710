#include "TProgressLine.h"

#include <unistd.h>

#include <cstdio>

namespace {
constexpr int64_t KMiB = 1024 * 1024;
constexpr qint64 KIntervalMs = 200;
}  // namespace

TProgressLine::TProgressLine(const QString &what, int64_t totalFiles, int64_t totalBytes)
    : FEnabled(isatty(STDERR_FILENO) == 1),
      FWhat(what),
      FTotalFiles(totalFiles),
      FTotalBytes(totalBytes) {
  FSince.start();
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
  if (FEnabled && FSince.elapsed() >= KIntervalMs) {
    FSince.restart();
    Show();
  }
}

void TProgressLine::Show() {
  const QString line = QStringLiteral("\r\033[K%1: %2/%3 files, %4/%5 MiB")
                           .arg(FWhat)
                           .arg(FFiles)
                           .arg(FTotalFiles)
                           .arg(FBytes / KMiB)
                           .arg(FTotalBytes / KMiB);
  std::fputs(line.toLocal8Bit().constData(), stderr);
  std::fflush(stderr);
  FShown = true;
}
