#pragma once

#include <QString>
#include <cstddef>

// A file being written under a temporary name beside its target and renamed over the target only
// when complete. Until then it is removed on destruction and when the tool is interrupted, so
// a failed or interrupted write never leaves a file behind nor damages the target.
//
// The file is written either by someone else under Path() (the engine writing a document), or
// by the tool itself through Create() and Write(); then it has no name at all until Commit()
// where the file system allows it, so that not even kill -9 leaves a part of it behind.
class TPendingFile {
 public:
  // Picks an unused name beside target; nothing is created yet.
  explicit TPendingFile(const QString &target);
  ~TPendingFile();
  TPendingFile(const TPendingFile &) = delete;
  TPendingFile &operator=(const TPendingFile &) = delete;

  const QString &Path() const { return FPath; }
  // Makes the file for Write(). Throws EOlvToolError naming the target.
  void Create();
  // Appends to the file made by Create(). Throws EOlvToolError naming the target.
  void Write(const char *data, size_t size);
  // The modification (and access) time of the file made by Create().
  void SetModified(qint64 secondsSinceEpoch);
  // Renames the file over the target. Throws EOlvToolError when that fails (the file is removed).
  void Commit();
  // Removes whatever was written.
  void Discard();

  // Removes the pending file when SIGINT, SIGTERM, SIGHUP or SIGPIPE (a reader that went away)
  // ends the tool.
  static void InstallSignalCleanup();
  // One scratch file and its folder that an interruption removes as well; empty texts forget
  // them.
  static void SetScratch(const QString &file, const QString &folder);

 private:
  [[noreturn]] void Fail(const QString &what, int error);

  QString FTarget;
  QString FPath;
  int FFile = -1;         // the descriptor of Create()
  bool FUnnamed = false;  // the file of Create() has no name yet
  bool FDone = false;
};
