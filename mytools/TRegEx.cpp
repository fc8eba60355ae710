#include "TRegEx.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QStringList>
#include <QVariant>

#ifdef Q_OS_WIN
#include <QSettings>
#else
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <thread>
#endif

namespace {

const char* RootName(TRegEx::TRootKey root) {
  return root == TRegEx::HKEY_LOCAL_MACHINE_ROOT ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
}

// The key path split into its names; empty when a name could not be a file name.
QStringList KeyNames(const QString& keyPath) {
  QStringList names;
  for (const QString& name : keyPath.split(u'\\', Qt::SkipEmptyParts)) {
    if (name == u"." || name == u".." || name.contains(u'/') || name.contains(QChar(0)))
      return {};
    names << name;
  }
  return names;
}

QString AsciiUpper(QString text) {
  for (QChar& c : text)
    if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - 'a' + 'A');
  return text;
}

bool IsNumber(const QVariant& value) {
  return value.typeId() == QMetaType::UInt || value.typeId() == QMetaType::Int;
}

}  // namespace

#ifdef Q_OS_WIN

// The real registry, through QSettings' native format.
class TRegEx::TKeyAccess {
public:
  static std::unique_ptr<TKeyAccess> Open(TRootKey root, const QString& keyPath, bool create) {
    const QStringList names = KeyNames(keyPath);
    if (names.isEmpty()) return nullptr;
    const QString rootName = RootName(root);
    if (!create) {
      QSettings parent(rootName + '\\' + names.mid(0, names.size() - 1).join(u'\\'),
                       QSettings::NativeFormat);
      if (!parent.childGroups().contains(names.last(), Qt::CaseInsensitive)) return nullptr;
    }
    auto key = std::unique_ptr<TKeyAccess>(new TKeyAccess);
    key->m_settings = std::make_unique<QSettings>(rootName + '\\' + names.join(u'\\'),
                                                  QSettings::NativeFormat);
    if (key->m_settings->status() != QSettings::NoError) return nullptr;
    return key;
  }

  QString StoredName(const QString& name) const {
    if (m_settings->contains(name)) return name;
    for (const QString& key : m_settings->allKeys())
      if (AsciiUpper(key) == AsciiUpper(name)) return key;
    return {};
  }
  QVariant Value(const QString& storedName) const { return m_settings->value(storedName); }
  void SetValue(const QString& storedName, const QVariant& value) {
    m_settings->setValue(storedName, value);
  }
  void Remove(const QString& storedName) { m_settings->remove(storedName); }

  bool BeginUpdate() {
    if (m_updates++ == 0) m_settings->sync();
    return true;
  }
  bool EndUpdate() {
    if (m_updates == 0) return true;
    if (--m_updates > 0) return true;
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
  }

private:
  TKeyAccess() = default;
  std::unique_ptr<QSettings> m_settings;
  int m_updates = 0;
};

#else  // !Q_OS_WIN

namespace {

QString ConfigFolder() {
  QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
  if (base.isEmpty() || !QDir::isAbsolutePath(base)) base = QDir::homePath() + "/.config";
  return QDir::cleanPath(base) + "/HOLMVIK";
}

// --- The REGEDIT4-style file -----------------------------------------------------------------
// REGEDIT4
//
// [HKEY_CURRENT_USER\SOFTWARE\HOLMVIK\OLVVIEW]
// "Name"="text"           a string; \\ \" \n \r \t escaped
// "Count"=dword:0000002a  a 32-bit number
// "Blob"=hex:01,ff        bytes, kept as they are
// Strings are UTF-8. Lines that do not parse are skipped, so a damaged file reads as the values
// that can still be read, never as an error.

using TValueMap = QMap<QString, QVariant>;

QString Quote(const QString& text) {
  QString out = "\"";
  for (QChar c : text) {
    switch (c.unicode()) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  return out + '"';
}

// Reads a quoted text starting at pos (at the opening quote); pos ends after the closing quote.
bool Unquote(const QString& line, qsizetype& pos, QString& text) {
  if (pos >= line.size() || line[pos] != u'"') return false;
  text.clear();
  for (++pos; pos < line.size(); ++pos) {
    QChar c = line[pos];
    if (c == u'"') {
      ++pos;
      return true;
    }
    if (c == u'\\' && pos + 1 < line.size()) {
      QChar e = line[++pos];
      switch (e.unicode()) {
        case 'n': text += u'\n'; break;
        case 'r': text += u'\r'; break;
        case 't': text += u'\t'; break;
        default: text += e;
      }
    } else {
      text += c;
    }
  }
  return false;
}

bool ParseValue(const QString& data, QVariant& value) {
  if (data.startsWith(u'"')) {
    qsizetype pos = 0;
    QString text;
    if (!Unquote(data, pos, text) || !data.mid(pos).trimmed().isEmpty()) return false;
    value = text;
    return true;
  }
  if (data.startsWith(u"dword:", Qt::CaseInsensitive)) {
    const QString digits = data.mid(6).trimmed();
    bool ok = false;
    const uint number = digits.toUInt(&ok, 16);
    if (!ok || digits.isEmpty() || digits.size() > 8 || digits.startsWith(u'+') ||
        digits.startsWith(u'-'))
      return false;
    value = QVariant::fromValue<quint32>(number);
    return true;
  }
  if (data.startsWith(u"hex:", Qt::CaseInsensitive)) {
    QByteArray bytes;
    for (const QString& piece : data.mid(4).split(u',', Qt::SkipEmptyParts)) {
      bool ok = false;
      const uint byte = piece.trimmed().toUInt(&ok, 16);
      if (!ok || byte > 0xff) return false;
      bytes.append(char(byte));
    }
    value = bytes;
    return true;
  }
  return false;
}

TValueMap ParseRegFile(const QByteArray& content) {
  TValueMap values;
  const QStringList lines = QString::fromUtf8(content).split(u'\n');
  for (qsizetype i = 0; i < lines.size(); ++i) {
    QString line = lines[i].trimmed();
    // A hex value may go on over several lines, each but the last ending in "\".
    while (line.endsWith(u'\\') && !line.endsWith(u'"') && i + 1 < lines.size()) {
      line.chop(1);
      line += lines[++i].trimmed();
    }
    qsizetype pos = 0;
    QString name;
    if (!Unquote(line, pos, name) || name.isEmpty()) continue;
    while (pos < line.size() && line[pos].isSpace()) ++pos;
    if (pos >= line.size() || line[pos] != u'=') continue;
    QVariant value;
    if (ParseValue(line.mid(pos + 1).trimmed(), value)) values.insert(name, value);
  }
  return values;
}

QByteArray FormatRegFile(const QString& section, const TValueMap& values) {
  QString out = "REGEDIT4\n\n[" + section + "]\n";
  for (auto it = values.cbegin(); it != values.cend(); ++it) {
    const QVariant& value = it.value();
    QString data;
    switch (value.typeId()) {
      case QMetaType::UInt:
      case QMetaType::Int:
        data = QString::asprintf("dword:%08x", value.toUInt());
        break;
      case QMetaType::QByteArray: {
        QStringList bytes;
        for (char b : value.toByteArray()) bytes << QString::asprintf("%02x", uchar(b));
        data = "hex:" + bytes.join(u',');
        break;
      }
      default:
        data = Quote(value.toString());
    }
    out += Quote(it.key()) + '=' + data + '\n';
  }
  return out.toUtf8();
}

bool SameValues(const TValueMap& a, const TValueMap& b) {
  if (a.size() != b.size()) return false;
  for (auto i = a.cbegin(), j = b.cbegin(); i != a.cend(); ++i, ++j)
    if (i.key() != j.key() || i->typeId() != j->typeId() || *i != *j) return false;
  return true;
}

// --- POSIX file access --------------------------------------------------------------------------

class TFileHandle {
public:
  explicit TFileHandle(int fd = -1) : m_fd(fd) {}
  ~TFileHandle() { Close(); }
  TFileHandle(const TFileHandle&) = delete;
  TFileHandle& operator=(const TFileHandle&) = delete;
  int Get() const { return m_fd; }
  void Reset(int fd) {
    Close();
    m_fd = fd;
  }
  bool Close() {
    const bool ok = m_fd < 0 || ::close(m_fd) == 0;
    m_fd = -1;
    return ok;
  }

private:
  int m_fd;
};

int OpenFile(const QByteArray& path, int flags, mode_t mode = 0600) {
  int fd;
  do fd = ::open(path.constData(), flags | O_CLOEXEC, mode);
  while (fd < 0 && errno == EINTR);
  return fd;
}

bool ReadAll(int fd, QByteArray& content) {
  content.clear();
  char buffer[16384];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    content.append(buffer, got);
  }
}

bool WriteAll(int fd, const QByteArray& content) {
  for (qsizetype done = 0; done < content.size();) {
    const ssize_t put = ::write(fd, content.constData() + done, size_t(content.size() - done));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    done += put;
  }
  return true;
}

// Writers wait this long for another process's lock before giving up on their write.
constexpr auto kLockPatience = std::chrono::seconds(10);

// Takes the exclusive lock of fd; true also on a file system without flock, where writers go
// on unlocked rather than not at all.
bool LockFile(int fd) {
  const auto deadline = std::chrono::steady_clock::now() + kLockPatience;
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
}

}  // namespace

// A key's file. Its values are a snapshot taken at the first read and renewed by every update,
// which holds flock on the key's folder from reading the file to replacing it.
class TRegEx::TKeyAccess {
public:
  static std::unique_ptr<TKeyAccess> Open(TRootKey root, const QString& keyPath, bool create) {
    const QString path = KeyFilePath(root, keyPath);
    if (path.isEmpty()) return nullptr;
    QFileInfo info(path);
    if (!info.exists()) {
      if (!create || !CreateKeyFile(path)) return nullptr;
      info.refresh();
    }
    if (!info.isFile()) return nullptr;

    auto key = std::unique_ptr<TKeyAccess>(new TKeyAccess);
    // Saving replaces a symbolic link's target, not the link.
    key->m_path = info.isSymLink() ? info.canonicalFilePath() : path;
    if (key->m_path.isEmpty()) return nullptr;
    // The key's own path, taken back from the file's name so that its case is always the same.
    key->m_section = path.mid(ConfigFolder().size() + 1).chopped(4).replace(u'/', u'\\');
    key->m_create = create;
    return key;
  }

  ~TKeyAccess() { Unlock(); }

  QString StoredName(const QString& name) const {
    Load();
    if (m_values.contains(name)) return name;
    const QString upper = AsciiUpper(name);
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it)
      if (AsciiUpper(it.key()) == upper) return it.key();
    return {};
  }
  QVariant Value(const QString& storedName) const {
    Load();
    return m_values.value(storedName);
  }
  void SetValue(const QString& storedName, const QVariant& value) {
    m_values.insert(storedName, value);
  }
  void Remove(const QString& storedName) { m_values.remove(storedName); }

  bool BeginUpdate() {
    if (m_updates > 0) {
      ++m_updates;
      return true;
    }
    if (!LockAndRead()) return false;
    m_updates = 1;
    m_readValues = m_values;
    return true;
  }

  bool EndUpdate() {
    if (m_updates == 0) return true;
    if (--m_updates > 0) return true;
    // An update that leaves every value as it found it saves nothing.
    const bool saved = SameValues(m_values, m_readValues) || Save();
    m_readValues.clear();
    if (!saved) ReadBack();
    Unlock();
    return saved;
  }

private:
  TKeyAccess() = default;

  // The snapshot is taken at the first read, so that a key opened only to write parses the file
  // once, under the lock. A file that went away meanwhile reads as an empty key.
  void Load() const {
    if (m_loaded) return;
    m_loaded = true;
    TFileHandle file(OpenFile(QFile::encodeName(m_path), O_RDONLY));
    if (file.Get() < 0) return;
    struct stat state {};
    const bool known = ::fstat(file.Get(), &state) == 0;
    if (known && ParsedFiles().Find(m_path, state, m_values)) return;
    QByteArray content;
    if (!ReadAll(file.Get(), content)) return;
    m_values = ParseRegFile(content);
    if (known) ParsedFiles().Keep(m_path, state, m_values);
  }

  // The values of the key files parsed so far in this process, each with the identity of the
  // file it came from. Every save replaces a key's file (a new inode), so a file with the same
  // inode, size and change time holds the same values: the options, read one by one, are
  // parsed once per change instead of once per value.
  class TParsedFiles {
   public:
    bool Find(const QString& path, const struct stat& state, TValueMap& values) {
      const std::lock_guard<std::mutex> guard(FMutex);
      const auto found = FFiles.constFind(path);
      if (found == FFiles.cend() || !found->Same(state)) return false;
      values = found->Values;
      return true;
    }
    void Forget(const QString& path) {
      const std::lock_guard<std::mutex> guard(FMutex);
      FFiles.remove(path);
    }
    void Keep(const QString& path, const struct stat& state, const TValueMap& values) {
      const std::lock_guard<std::mutex> guard(FMutex);
      FFiles.insert(path, TParsed{state.st_dev, state.st_ino, state.st_size, state.st_mtim,
                                  state.st_ctim, values});
    }

   private:
    struct TParsed {
      dev_t Device;
      ino_t Inode;
      off_t Size;
      timespec Modified, Changed;
      TValueMap Values;
      bool Same(const struct stat& state) const {
        return Device == state.st_dev && Inode == state.st_ino && Size == state.st_size &&
               Modified.tv_sec == state.st_mtim.tv_sec && Modified.tv_nsec == state.st_mtim.tv_nsec &&
               Changed.tv_sec == state.st_ctim.tv_sec && Changed.tv_nsec == state.st_ctim.tv_nsec;
      }
    };
    std::mutex FMutex;
    QHash<QString, TParsed> FFiles;
  };
  static TParsedFiles& ParsedFiles() {
    static TParsedFiles files;
    return files;
  }

  static bool CreateKeyFile(const QString& path) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
    QFile::setPermissions(ConfigFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Another process may create it at the same moment; whichever wins, the key exists.
    TFileHandle file(OpenFile(QFile::encodeName(path), O_WRONLY | O_CREAT | O_EXCL));
    if (file.Get() < 0) return errno == EEXIST;
    const QString section = path.mid(ConfigFolder().size() + 1).chopped(4).replace(u'/', u'\\');
    if (!WriteAll(file.Get(), FormatRegFile(section, {})) || !file.Close()) {
      ::unlink(QFile::encodeName(path).constData());
      return false;
    }
    return true;
  }

  // Locks the key's folder and reads the key's file. The lock is on the folder because a save
  // replaces the file: a lock on the file would stay behind on the replaced one.
  bool LockAndRead() {
    const QFileInfo info(m_path);
    m_lock.Reset(OpenFile(QFile::encodeName(info.absolutePath()), O_RDONLY | O_DIRECTORY));
    if (m_lock.Get() < 0 || !LockFile(m_lock.Get())) {
      m_lock.Close();
      return false;
    }
    TFileHandle file(OpenFile(QFile::encodeName(m_path), O_RDONLY));
    QByteArray content;
    // A key deleted meanwhile is empty to a writer that may create it, and gone to the others.
    const bool read = file.Get() >= 0 ? ReadAll(file.Get(), content) : errno == ENOENT && m_create;
    if (!read) {
      m_lock.Close();
      return false;
    }
    m_values = ParseRegFile(content);
    m_loaded = true;
    return true;
  }

  // Writes a complete new file beside the key's file and renames it over it. There is no fsync:
  // the rename is atomic, and ext4 writes a file's data before a rename that replaces another
  // file, so after a crash the key holds the old values or the new ones, never a damaged file;
  // an fsync per write would make every option a disk flush.
  bool Save() {
    // A new file may get the inode of one replaced moments ago, within one clock tick.
    ParsedFiles().Forget(m_path);
    const QByteArray content = FormatRegFile(m_section, m_values);
    const QFileInfo info(m_path);
    RemoveLeftovers(info);
    QByteArray temp = QFile::encodeName(info.absolutePath() + "/." + info.fileName() + ".XXXXXX");
    TFileHandle file(::mkostemp(temp.data(), O_CLOEXEC));
    if (file.Get() < 0) return false;
    const bool written = WriteAll(file.Get(), content);
    if (!file.Close() || !written ||
        ::rename(temp.constData(), QFile::encodeName(m_path).constData()) != 0) {
      ::unlink(temp.constData());
      return false;
    }
    return true;
  }

  // A writer that died between writing its new file and renaming it left that file behind. Only
  // the holder of the key's lock writes one, so under the lock any such file is a leftover.
  static void RemoveLeftovers(const QFileInfo& info) {
    QDir folder = info.absoluteDir();
    const QStringList leftovers = folder.entryList({'.' + info.fileName() + ".??????"},
                                                   QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : leftovers) folder.remove(name);
  }

  // After a failed save the snapshot goes back to what the file holds.
  void ReadBack() {
    m_loaded = false;
    Load();
  }

  void Unlock() {
    m_updates = 0;
    m_lock.Close();
  }

  QString m_path;
  QString m_section;
  bool m_create = false;
  mutable bool m_loaded = false;
  mutable TValueMap m_values;
  TValueMap m_readValues;  // the values as the update read them
  TFileHandle m_lock;
  int m_updates = 0;
};

#endif  // !Q_OS_WIN

QString TRegEx::KeyFilePath(TRootKey root, const QString& keyPath) {
#ifdef Q_OS_WIN
  Q_UNUSED(root);
  Q_UNUSED(keyPath);
  return {};
#else
  const QStringList names = KeyNames(keyPath);
  if (names.isEmpty()) return {};
  return ConfigFolder() + '/' + RootName(root) + '/' + AsciiUpper(names.join(u'/')) + ".reg";
#endif
}

TRegEx::TRegEx(TRootKey root, const QString& keyPath, bool create)
    : m_key(TKeyAccess::Open(root, keyPath, create)), m_failed(!m_key) {}

TRegEx::~TRegEx() {
  if (m_key) m_key->EndUpdate();
}

TRegEx_HKCU::TRegEx_HKCU(const QString& keyPath, bool create)
    : TRegEx(HKEY_CURRENT_USER_ROOT, keyPath, create) {}

bool TRegEx::ValueExists(const QString& name) const {
  if (m_failed || name.isEmpty()) return false;
  return !m_key->StoredName(name).isEmpty();
}

int TRegEx::ReadInteger(const QString& name, int defaultValue) const {
  if (m_failed || name.isEmpty()) return defaultValue;
  const QString stored = m_key->StoredName(name);
  if (stored.isEmpty()) return defaultValue;
  const QVariant value = m_key->Value(stored);
  if (!IsNumber(value))
    throw ERegistryException("Invalid data type for '" + name.toStdString() + "'");
  return int(value.toUInt());
}

bool TRegEx::ReadBool(const QString& name, bool defaultValue) const {
  return ReadInteger(name, defaultValue ? 1 : 0) != 0;
}

QString TRegEx::ReadString(const QString& name, const QString& defaultValue) const {
  if (m_failed || name.isEmpty()) return defaultValue;
  const QString stored = m_key->StoredName(name);
  if (stored.isEmpty()) return defaultValue;
  const QVariant value = m_key->Value(stored);
  if (value.typeId() != QMetaType::QString)
    throw ERegistryException("Invalid data type for '" + name.toStdString() + "'");
  return value.toString();
}

bool TRegEx::BeginUpdate() { return !m_failed && m_key->BeginUpdate(); }

bool TRegEx::EndUpdate() { return !m_failed && m_key->EndUpdate(); }

bool TRegEx::Write(const QString& name, const QVariant& value) {
  if (m_failed || name.isEmpty() || !m_key->BeginUpdate()) return false;
  // The name resolves against the key as it stands under the lock.
  const QString stored = m_key->StoredName(name);
  m_key->SetValue(stored.isEmpty() ? name : stored, value);
  return m_key->EndUpdate();
}

bool TRegEx::WriteInteger(const QString& name, int value) {
#ifdef Q_OS_WIN
  return Write(name, QVariant(value));
#else
  return Write(name, QVariant::fromValue<quint32>(quint32(value)));
#endif
}

bool TRegEx::WriteBool(const QString& name, bool value) { return WriteInteger(name, value ? 1 : 0); }

bool TRegEx::WriteString(const QString& name, const QString& value) {
  return Write(name, QVariant(value));
}

bool TRegEx::DeleteValue(const QString& name) {
  if (m_failed || name.isEmpty() || !m_key->BeginUpdate()) return false;
  const QString stored = m_key->StoredName(name);
  if (!stored.isEmpty()) m_key->Remove(stored);
  return m_key->EndUpdate();
}
