#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The matching rules of every search scope: the search text as a contiguous substring, no word
// boundaries, no patterns; an empty text never matches. Without case only the ASCII letters
// fold: other letters of another case never match each other.
class TSearchText {
 public:
  // Titles, file names and file comments.
  static bool Contains(const QString &text, const QString &what, bool caseSensitive);
  // The first occurrence at or after from, or -1.
  static int IndexOf(const QString &text, const QString &what, int from, bool caseSensitive);
  // The last occurrence that ends at or before limit, or -1.
  static int LastIndexOf(const QString &text, const QString &what, int limit, bool caseSensitive);
  static QString FoldAscii(const QString &text);
  // The byte forms in which a file may hold text: its UTF-8 bytes and, when every character has
  // one and they differ, its Windows-1252 bytes (files written on Windows).
  static QList<QByteArray> ContentForms(const QString &text);
};

// Finds any of the search text's byte forms in content handed over piece by piece (a file read chunk by
// chunk): a match across the border of two pieces is found, because the last length - 1 bytes
// of each piece are kept for the next one.
class TContentScan {
 public:
  TContentScan(const QByteArray &text, bool caseSensitive);
  TContentScan(const QList<QByteArray> &forms, bool caseSensitive);

  // False once the text was found (there is no need to read on).
  bool Feed(const char *data, size_t size);
  bool Found() const { return FFound; }

 private:
  QList<QByteArray> FNeedles;
  size_t FCarry = 0;  // the longest form's length - 1
  bool FCaseSensitive;
  bool FFound = false;
  QByteArray FTail;    // the last FCarry bytes seen
  QByteArray FJoint;   // scratch for the bytes around a border
};
