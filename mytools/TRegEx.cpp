#include "TRegEx.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <QVariant>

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

#ifndef Q_OS_WIN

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

bool ReadRegFile(QIODevice& device, QSettings::SettingsMap& map) {
  const QString text = QString::fromUtf8(device.readAll());
  const QStringList lines = text.split(u'\n');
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
    if (ParseValue(line.mid(pos + 1).trimmed(), value)) map.insert(name, value);
  }
  return true;
}

// The key's own path for the file's section line, taken back from the file's name.
QString SectionOfFile(const QIODevice& device) {
  const auto* file = qobject_cast<const QFileDevice*>(&device);
  if (!file) return {};
  QString path = file->fileName();
  const qsizetype at = path.indexOf(u"/HKEY_");
  if (at < 0) return {};
  path = path.mid(at + 1);
  if (path.endsWith(u".reg")) path.chop(4);
  return path.replace(u'/', u'\\');
}

bool WriteRegFile(QIODevice& device, const QSettings::SettingsMap& map) {
  QString out = "REGEDIT4\n\n";
  const QString section = SectionOfFile(device);
  if (!section.isEmpty()) out += '[' + section + "]\n";
  for (auto it = map.cbegin(); it != map.cend(); ++it) {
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
  const QByteArray bytes = out.toUtf8();
  return device.write(bytes) == bytes.size();
}

QSettings::Format RegistryFormat() {
  static const QSettings::Format format = QSettings::registerFormat("reg", ReadRegFile, WriteRegFile);
  return format;
}

#endif  // !Q_OS_WIN

bool IsNumber(const QVariant& value) {
  return value.typeId() == QMetaType::UInt || value.typeId() == QMetaType::Int;
}

}  // namespace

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

TRegEx::TRegEx(TRootKey root, const QString& keyPath, bool create) {
#ifdef Q_OS_WIN
  const QStringList names = KeyNames(keyPath);
  if (names.isEmpty()) return;
  const QString native = QString(RootName(root)) + '\\' + names.join(u'\\');
  if (!create) {
    QSettings parent(QString(RootName(root)) + '\\' + names.mid(0, names.size() - 1).join(u'\\'),
                     QSettings::NativeFormat);
    if (!parent.childGroups().contains(names.last(), Qt::CaseInsensitive)) return;
  }
  m_settings = std::make_unique<QSettings>(native, QSettings::NativeFormat);
  m_failed = m_settings->status() != QSettings::NoError;
#else
  const QString path = KeyFilePath(root, keyPath);
  if (path.isEmpty()) return;
  const QFileInfo info(path);
  if (!info.exists()) {
    if (!create) return;
    if (!QDir().mkpath(info.absolutePath())) return;
    QFile::setPermissions(ConfigFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Another process may create it at the same moment; whichever wins, the key exists.
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
      const QByteArray header = "REGEDIT4\n\n[" + QString(RootName(root)).toUtf8() + '\\' +
                                KeyNames(keyPath).join(u'\\').toUtf8() + "]\n";
      file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
      const bool written = file.write(header) == header.size();
      file.close();
      if (!written) {
        file.remove();
        return;
      }
    }
  }
  if (!QFileInfo(path).isFile()) return;
  m_settings = std::make_unique<QSettings>(path, RegistryFormat());
  m_failed = m_settings->status() != QSettings::NoError;
#endif
}

TRegEx::~TRegEx() = default;

TRegEx_HKCU::TRegEx_HKCU(const QString& keyPath, bool create)
    : TRegEx(HKEY_CURRENT_USER_ROOT, keyPath, create) {}

// The name the value is stored under: the given one, or one that differs from it only in case.
QString TRegEx::StoredName(const QString& name) const {
  if (m_settings->contains(name)) return name;
  for (const QString& key : m_settings->allKeys())
    if (AsciiUpper(key) == AsciiUpper(name))
      return key;
  return {};
}

bool TRegEx::ValueExists(const QString& name) const {
  if (m_failed || name.isEmpty()) return false;
  return !StoredName(name).isEmpty();
}

int TRegEx::ReadInteger(const QString& name, int defaultValue) const {
  if (m_failed || name.isEmpty()) return defaultValue;
  const QString stored = StoredName(name);
  if (stored.isEmpty()) return defaultValue;
  const QVariant value = m_settings->value(stored);
  if (!IsNumber(value))
    throw ERegistryException("Invalid data type for '" + name.toStdString() + "'");
  return int(value.toUInt());
}

bool TRegEx::ReadBool(const QString& name, bool defaultValue) const {
  return ReadInteger(name, defaultValue ? 1 : 0) != 0;
}

QString TRegEx::ReadString(const QString& name, const QString& defaultValue) const {
  if (m_failed || name.isEmpty()) return defaultValue;
  const QString stored = StoredName(name);
  if (stored.isEmpty()) return defaultValue;
  const QVariant value = m_settings->value(stored);
  if (value.typeId() != QMetaType::QString)
    throw ERegistryException("Invalid data type for '" + name.toStdString() + "'");
  return value.toString();
}

bool TRegEx::Write(const QString& name, const QVariant& value) {
  if (m_failed || name.isEmpty()) return false;
  // Take in what other processes wrote since the key was opened, so the name resolves against
  // the current file; sync() below merges again under the file lock.
  m_settings->sync();
  QString stored = StoredName(name);
  if (stored.isEmpty()) stored = name;
  m_settings->setValue(stored, value);
  m_settings->sync();
  return m_settings->status() == QSettings::NoError;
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
  if (m_failed || name.isEmpty()) return false;
  m_settings->sync();
  const QString stored = StoredName(name);
  if (stored.isEmpty()) return true;
  m_settings->remove(stored);
  m_settings->sync();
  return m_settings->status() == QSettings::NoError;
}
