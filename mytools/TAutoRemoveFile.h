#pragma once

#include <QString>

// Deletes a file (or an empty folder) when destroyed; a failed deletion is ignored. With
// clearReadOnly a write-protected file is made writable first.
class TAutoRemoveFile {
 public:
  explicit TAutoRemoveFile(const QString &path, bool clearReadOnly = true)
      : m_path(path), m_clearReadOnly(clearReadOnly) {}
  virtual ~TAutoRemoveFile();
  TAutoRemoveFile(const TAutoRemoveFile &) = delete;
  TAutoRemoveFile &operator=(const TAutoRemoveFile &) = delete;

  const QString &Path() const { return m_path; }

 private:
  QString m_path;
  bool m_clearReadOnly;
};
