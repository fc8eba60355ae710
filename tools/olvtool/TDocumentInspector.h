#pragma once

#include <QByteArray>
#include <QString>
#include <cstdio>
#include <map>

#include "vsk/vsk.h"

class TToolEngine;

// The tool's looks into an open document: listings, the outline, a file's bytes, an item's
// files on disk and the engine's statistics. Output goes to the given stream; problems with
// single entries are told on standard error and counted, so the caller can fail at the end.
class TDocumentInspector {
 public:
  TDocumentInspector(TToolEngine &engine, FILE *out);

  // One line per entry of the item (or the one file) at path: kind, attributes, application
  // attributes, size, packed size, pack method, creation and modification time, extras, name,
  // hint; tab-separated.
  void List(const QString &path, bool withRemoved);
  // The outline, two blanks of indent per level: title, [engine name] when it differs, marks.
  void Tree();
  // The stored bytes of one file.
  void Cat(const QString &filePath);
  // Writes the item's files into folder under their stored names.
  void Export(const QString &itemPath, const QString &folder, bool withRemoved);
  void Info();

  int Problems() const { return FProblems; }
  // List() starts with a line naming the columns (for a terminal).
  void SetHeader(bool header) { FHeader = header; }

  // Tabs, line breaks and backslashes written as \t, \n, \r and \\ so a line stays one line.
  static QString Escape(const QString &text);
  static QString FormatTime(const vsk_time &time);
  // "A/B/name" for the item the user wrote as "A/B" (or "A/B/") and a file name.
  static QString ShownPath(const QString &itemText, const QString &name);

 private:
  QString EntryLine(bool isFolder, const QString &path, const QString &name, const QString &hint,
                    int32_t attr);
  // The List() line of a file the engine enumerated.
  QByteArray FileLine(const vsk_file_info &info);
  void TreeLevel(const QString &path, int depth);
  void Count(const QString &path, int64_t *items, int64_t *files, int64_t *removed);
  void Print(const QString &line);
  void Write(const QByteArray &bytes);
  void Warn(const QString &message);
  // Throws "<document>: '<shown>' is protected: ..." when the engine's last failure was a missing
  // or wrong password.
  void FailIfProtected(const QString &shown) const;

  TToolEngine &FEngine;
  FILE *FOut;
  int FProblems = 0;
  bool FHeader = false;
  std::map<int32_t, QByteArray> FPackNames;  // by pack method, as the engine names them
};
