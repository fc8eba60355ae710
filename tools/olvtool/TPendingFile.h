#pragma once

#include <QString>

// A file being written under a temporary name beside its target and renamed over the target only
// when complete. Until then it is removed on destruction and when the tool is interrupted, so
// a failed or interrupted write never leaves a file behind nor damages the target.
class TPendingFile {
 public:
  // Picks an unused name beside target; nothing is created yet.
  explicit TPendingFile(const QString &target);
  ~TPendingFile();
  TPendingFile(const TPendingFile &) = delete;
  TPendingFile &operator=(const TPendingFile &) = delete;

  const QString &Path() const { return FPath; }
  // Renames the file over the target. Throws EOlvToolError when that fails (the file is removed).
  void Commit();
  // Removes whatever was written.
  void Discard();

  // Removes the pending file when SIGINT, SIGTERM or SIGHUP ends the tool.
  static void InstallSignalCleanup();
  // One scratch file and its folder that an interruption removes as well; empty texts forget
  // them.
  static void SetScratch(const QString &file, const QString &folder);

 private:
  QString FTarget;
  QString FPath;
  bool FDone = false;
};
