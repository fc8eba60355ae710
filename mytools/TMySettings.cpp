/*
 * Keeps settings as raw text lines and parses them afresh on each lookup, so comments and unknown
 * lines survive a load and save. The typed readers and writers build a full key with MakeKey and
 * go through the virtual GetValue and SetValue, which both search with FindPair. Loading from a
 * stream or a text replaces the whole list; saving joins it again with the same line break.
 */
#include "TMySettings.h"

#include "EMyLocaleException.h"
#include "TMyStream.h"
#include "TextUtils.h"

#include <QByteArray>

namespace {

const char* const kLineBreak = "\r\n";

}  // namespace

TMySettings::TMySettings() = default;
TMySettings::~TMySettings() = default;

// Only the first "=" splits the line, and blanks after it belong to the value: "  a.b  = x=y"
// gives key "a.b" and value " x=y". On false, key and value are left untouched.
bool TMySettings::ParseLine(const QString& line, QString& key, QString& value) {
  qsizetype start = 0;
  while (start < line.size() && line[start].unicode() <= ' ') ++start;
  if (start == line.size()) return false;
  const QChar first = line[start];
  if (first == u'#' || first == u';' || first == u'=') return false;
  const qsizetype equals = line.indexOf(u'=', start);
  if (equals < 0) return false;
  qsizetype end = equals;
  while (end > start && line[end - 1].unicode() <= ' ') --end;
  key = line.mid(start, end - start);
  value = line.mid(equals + 1);
  return true;
}

void TMySettings::FormatLine(const QString& fullKey, const QString& value, QString& line) {
  QString key = fullKey;
  MyTools::RemoveChars(key, MyTools::csAll);
  if (key.isEmpty()) MyTools::RaiseInternalFailure();
  line = key + "\t\t=" + value;
}

bool TMySettings::MakeKey(const QString& section, const QString& key, QString& fullKey) {
  if (section.isEmpty() && key.isEmpty()) return false;
  // An empty section still leaves the dot, so key "Size" alone becomes ".Size"; "My View" and
  // "Font Size" become "MyView.FontSize".
  fullKey = section + '.' + key;
  MyTools::RemoveChars(fullKey, MyTools::csAll);
  return true;
}

// Scans from the top, so with duplicate keys the first line wins and later ones stay hidden; value
// may be null when just the index is wanted.
int TMySettings::FindPair(const QString& fullKey, QString* value) const {
  for (int i = 0; i < m_lines.Count(); ++i) {
    QString key, found;
    if (ParseLine(m_lines.Text(i), key, found) && MyTools::SameTextAscii(key, fullKey)) {
      if (value) *value = found;
      return i;
    }
  }
  return -1;
}

bool TMySettings::GetValue(const QString& fullKey, QString& value) const {
  if (fullKey.isEmpty()) return false;
  return FindPair(fullKey, &value) >= 0;
}

bool TMySettings::SetValue(const QString& fullKey, const QString& value) {
  QString stripped = fullKey;
  MyTools::RemoveChars(stripped, MyTools::csAll);
  // A key of blanks alone would make no line; refused like an empty one.
  if (stripped.isEmpty()) return false;
  QString line;
  FormatLine(fullKey, value, line);
  const QByteArray bytes = line.toUtf8();
  const int index = FindPair(fullKey, nullptr);
  // TMyStrList::Set stores its own copy of the text, so bytes may be const and may end with this
  // call.
  if (index >= 0)
    m_lines.Set(index, const_cast<char*>(bytes.constData()));
  else
    m_lines.Add(bytes.constData());
  return true;
}

void TMySettings::Clear() { m_lines.Clear(); }

void TMySettings::LoadFromText(const QString& text) { m_lines.Split(text, kLineBreak); }

void TMySettings::SaveToText(QString& text) const { text = m_lines.JoinText(kLineBreak); }

QString TMySettings::SaveToText() const {
  QString text;
  SaveToText(text);
  return text;
}

bool TMySettings::LoadFromStream(TMyStream& stream) {
  try {
    // Cleared before reading, so a failed load does not bring the earlier settings back.
    Clear();
    const std::int32_t count = stream.remaining();
    if (count <= 0) return true;
    QByteArray bytes(count, Qt::Uninitialized);
    stream.read(bytes.data(), count);
    // QByteArray keeps a zero after its data, which Split needs to find the end.
    m_lines.Split(bytes.constData(), kLineBreak);
    return true;
  } catch (...) {
    return false;
  }
}

bool TMySettings::SaveToStream(TMyStream& stream) {
  try {
    const std::string text = m_lines.Join(kLineBreak);
    if (!text.empty()) stream.write(text.data(), std::int32_t(text.size()));
    return true;
  } catch (...) {
    return false;
  }
}

bool TMySettings::ReadString(const QString& section, const QString& key, QString& text) const {
  QString fullKey;
  return MakeKey(section, key, fullKey) && GetValue(fullKey, text);
}

bool TMySettings::ReadInteger(const QString& section, const QString& key, int& value) const {
  QString fullKey, text;
  if (!MakeKey(section, key, fullKey) || !GetValue(fullKey, text)) return false;
  // An empty value and a failed hexadecimal scan both read as 0, as the C library's decimal
  // conversion gives for them.
  value = MyTools::ParseNumber(QStringView(text), 0);
  return true;
}

bool TMySettings::WriteString(const QString& section, const QString& key, const QString& text) {
  QString fullKey;
  return MakeKey(section, key, fullKey) && SetValue(fullKey, text);
}

bool TMySettings::WriteInteger(const QString& section, const QString& key, int value) {
  return WriteString(section, key, QString::number(value));
}

bool TMySettings::WriteHex(const QString& section, const QString& key, int value) {
  // The cast keeps a negative value free of a minus sign: -1 is written as 0xffffffff, not 0x-1.
  return WriteString(section, key, "0x" + QString::number(uint(value), 16));
}
