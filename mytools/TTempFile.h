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
// Removes this process's folder when nothing is left in it.
void RemoveInstanceTempFolder();

}  // namespace MyTools

// Makes unique, empty temporary files: prefix (at most 3 characters) + hex number + ".TMP".
// Destroying it deletes nothing; a TAutoRemoveFile does that.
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
