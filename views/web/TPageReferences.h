#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Finds the files an HTML page names in its attributes, so that they can be copied beside it.
// Works on the page's bytes without parsing HTML: values in double, single or no quotes, and
// values inside script strings (\"...\"). Depends on Qt Core alone.
class TPageReferences {
 public:
  // Values shorter than 1 or longer than this are skipped.
  static constexpr int MaxValueLength = 259;

  // Appends the distinct values (compared without regard to ASCII case) of the attribute name
  // found in text to list, leaving out javascript: values; returns the list's count.
  static int ScanAttributeValues(const QByteArray &text, const QByteArray &name, QStringList &list);
  // The same for "background", then "src", then "href" of the file at path (nothing when it
  // cannot be read); returns the list's count.
  static int CollectPageReferences(const QString &path, QStringList &list);
  static int CollectFromText(const QByteArray &text, QStringList &list);
};
