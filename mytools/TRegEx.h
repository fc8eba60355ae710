#pragma once

#include <QString>

#include <memory>
#include <stdexcept>

class QVariant;

// The registry error: a stored value read as another type than the one it is stored with.
class ERegistryException : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// One registry key, open for the lifetime of the object, with typed values and defaults in place
// of errors. On Linux a key is a REGEDIT4-style text file below $XDG_CONFIG_HOME/HOLMVIK/ that
// keeps each value's type (string or 32-bit number); key paths and value names compare without
// regard to case, as in the registry. The values are read once, at the object's first read. A
// write takes the key's lock, reads the file afresh and replaces it by a complete new file, so
// writers in several processes never lose each other's values and a reader never sees a
// half-written file.
class TRegEx {
public:
  enum TRootKey { HKEY_CURRENT_USER_ROOT, HKEY_LOCAL_MACHINE_ROOT };

  // Opens keyPath (for example "\SOFTWARE\HOLMVIK\OLVVIEW") below root; with create, a missing
  // key is created. Failed() tells whether the key could not be opened.
  TRegEx(TRootKey root, const QString& keyPath, bool create);
  virtual ~TRegEx();
  TRegEx(const TRegEx&) = delete;
  TRegEx& operator=(const TRegEx&) = delete;

  bool Failed() const { return m_failed; }

  bool ValueExists(const QString& name) const;

  // The default when the key failed or the value is missing; a value stored with another type
  // throws ERegistryException. A flag is a 32-bit number, non-zero for on.
  bool ReadBool(const QString& name, bool defaultValue) const;
  int ReadInteger(const QString& name, int defaultValue) const;
  QString ReadString(const QString& name, const QString& defaultValue) const;

  // False, and nothing written, when the key failed or the store could not be saved.
  bool WriteBool(const QString& name, bool value);
  bool WriteInteger(const QString& name, int value);
  bool WriteString(const QString& name, const QString& value);

  // True also when there was no such value; false when the key failed or saving failed.
  bool DeleteValue(const QString& name);

  // Several writes as one: BeginUpdate takes the key's lock and reads the key afresh, so the
  // reads that follow see the key as it stands under the lock; the writes and deletions until
  // EndUpdate are saved together, in one replacement of the file. Other writers wait meanwhile,
  // readers never do. Both are false when the key failed; EndUpdate is false when saving failed,
  // and then none of the update's writes is stored. Updates nest; the outermost one saves. The
  // destructor ends an update left open.
  bool BeginUpdate();
  bool EndUpdate();

  // The file that holds a key (Linux); empty when the key path cannot name a file.
  static QString KeyFilePath(TRootKey root, const QString& keyPath);

private:
  class TKeyAccess;

  bool Write(const QString& name, const QVariant& value);

  std::unique_ptr<TKeyAccess> m_key;
  bool m_failed = true;
};

// A key below HKEY_CURRENT_USER. Readers of the viewer's options open it with create false,
// writers with create true; each makes its own short-lived object.
class TRegEx_HKCU : public TRegEx {
public:
  TRegEx_HKCU(const QString& keyPath, bool create);
};
