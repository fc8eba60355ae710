#pragma once

#include "TMyStrList.h"

#include <QString>

class TMyStream;

// A text of "key = value" lines held in memory, read from and written to a stream or a text,
// lines separated by "\r\n". A line is a pair when, after leading blanks and control characters,
// it is not empty, does not begin with "#", ";" or "=", and holds a "="; the key is the text
// before the first "=" (trailing blanks and control characters dropped), the value everything
// after it, unchanged. Every other line is kept as it is and never matched. Keys are full keys,
// "section.key" without blanks or control characters, and compare without regard to case. A
// missing value is no error: readers leave the caller's default in place.
class TMySettings {
public:
  TMySettings();

  // False for an empty key or when no pair has that key; otherwise the first pair's value.
  virtual bool GetValue(const QString& fullKey, QString& value) const;
  // False for an empty key; otherwise replaces the first pair with that key in place, or
  // appends a line.
  virtual bool SetValue(const QString& fullKey, const QString& value);
  virtual void Clear();
  virtual ~TMySettings();
  // Writes the text at the stream's position (nothing when empty); false when anything raised.
  virtual bool SaveToStream(TMyStream& stream);
  // Replaces the lines by everything from the stream's position to its end; false when
  // anything raised.
  virtual bool LoadFromStream(TMyStream& stream);

  void LoadFromText(const QString& text);
  // The lines joined with "\r\n", none after the last line.
  void SaveToText(QString& text) const;
  QString SaveToText() const;

  // section + "." + key with every blank and control character removed; false when both are
  // empty.
  static bool MakeKey(const QString& section, const QString& key, QString& fullKey);
  // The key without blanks or control characters, two tabs, "=" and the value. An empty key is
  // a broken precondition (the internal-failure signal).
  static void FormatLine(const QString& fullKey, const QString& value, QString& line);
  static bool ParseLine(const QString& line, QString& key, QString& value);

  // When the pair exists: text := its value and true; otherwise text is left as it is.
  bool ReadString(const QString& section, const QString& key, QString& text) const;
  // When the pair exists: "0x"/"0X" followed by digits is hexadecimal, anything else a signed
  // decimal (0 when it starts with no number); true. Otherwise value is left as it is.
  bool ReadInteger(const QString& section, const QString& key, int& value) const;
  bool WriteString(const QString& section, const QString& key, const QString& text);
  bool WriteInteger(const QString& section, const QString& key, int value);
  // "0x" and the lower-case hexadecimal digits of the value taken as unsigned.
  bool WriteHex(const QString& section, const QString& key, int value);

  int LineCount() const { return m_lines.Count(); }
  QString Line(int index) const { return m_lines.Text(index); }

private:
  // Index of the first pair with that key, or -1.
  int FindPair(const QString& fullKey, QString* value) const;

  TMyStrList m_lines{true};
};
