#pragma once

#include <QString>

namespace MyTools {

// The per-user private temporary folder "<system temp>/olvview-<uid>/" (mode 0700, ours, not a
// symbolic link), created when missing; always ends in "/". Should that name be taken by
// something else, a fresh private folder made for this process stands in. Empty when no
// private folder can be had.
QString TempFolder();

// This process's own folder inside the private temporary folder, "run-<pid>/", for copies that
// keep their document names (a page and the pictures it names, attachments being viewed): two
// viewers showing an "index.html" each must not write over or remove each other's copies.
// Created when missing, together with the removal of the folders of processes that have ended;
// always ends in "/"; empty when it cannot be had.
QString InstanceTempFolder();
// Removes this process's folders (on disk and in memory) when nothing is left in them.
void RemoveInstanceTempFolder();

// The per-user private folder "$XDG_RUNTIME_DIR/olvview/" when the runtime folder is ours,
// closed to others and on a memory file system (tmpfs or ramfs, asked with statfs); created
// when missing. Empty when there is no such place: a copy would then reach a disk.
QString MemoryTempFolder();
// This process's "run-<pid>/" inside MemoryTempFolder(), for copies of decrypted content that
// another program must open by name. Empty when there is no memory folder.
QString MemoryInstanceTempFolder();

// Removes what viewers that ended without cleaning up (killed, crashed) left in the private
// temporary folders: "run-<pid>" folders whose process is gone, and "~zq*.TMP" files that no
// running viewer holds (see TTempFile). Only entries owned by this user are looked at; one
// reading of each folder, cheap enough for every start.
void RemoveLeftovers();
// Lets go of the hold on a name made by TTempFile; TAutoRemoveFile calls it once the file is
// gone. Unknown names are ignored.
void ReleaseTempName(const QString &path);
// Unlinks every name this process made and still holds; safe to call from a signal handler, for
// a program that ends on a signal without running its destructors.
void RemoveHeldTempNamesOnSignal();

}  // namespace MyTools

// Makes unique, empty temporary files: prefix (at most 3 characters) + hex number + ".TMP".
// Destroying it deletes nothing; a TAutoRemoveFile does that. The process holds a shared lock
// (flock) on every file it made until the file is removed or the process ends, which is how a
// later viewer tells a live viewer's file (an extracted engine) from a dead one's.
class TTempFile {
 public:
  // folder empty: the private temporary folder. absolute: folder is used as given; otherwise it
  // is taken below the private temporary folder. prefix empty: "~zq".
  explicit TTempFile(const QString &folder = QString(), const QString &prefix = QString(),
                     bool absolute = false);
  virtual ~TTempFile() = default;

  const QString &GetFolder() const { return m_folder; }
  const QString &GetPrefix() const { return m_prefix; }
  const QString &GetName() const { return m_name; }

  // Creates a new empty file (O_CREAT | O_EXCL, never through a symbolic link) and returns its
  // path. A missing folder is created (one level) first; when even then no name can be made
  // the internal-failure signal is raised. When the folder exists but refuses the file, the
  // name is empty.
  const QString &GetTempName();

 private:
  bool TryCreate();

  QString m_folder;
  QString m_prefix;
  QString m_name;
};
