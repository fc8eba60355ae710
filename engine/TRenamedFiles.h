#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include "TVSK_DllWrapper.h"

// The names under which a document stores entries that had another name in the folder tree it
// was built from: of two siblings whose names differ only in case ("FAQ.html", "faq.html"), the
// later is stored with a number ("faq (2).html"). Pages of the tree still refer to the original
// name, so whoever resolves a reference asks here first.
//
// The table is the file TableName in the document's root folder, UTF-8, one line per renamed
// entry: the engine path of its folder ("\Organizer\data\A\"), a tab, the original name, a tab,
// the stored name. Folder paths compare without regard to case, original names exactly, since
// the twins differ only in case.
class TRenamedFiles {
 public:
  static constexpr char TableName[] = "__renamed_files.txt";

  // The table of the open document doc; empty when it has none or it cannot be read.
  static TRenamedFiles Load(const TVSK_DllWrapper &dll, vsk_handle doc);
  // Lines that are not three tab-separated fields are skipped.
  static TRenamedFiles Parse(const QByteArray &table);

  void Add(const QString &folderPath, const QString &original, const QString &stored);
  // The table's text, in the order of Add.
  QByteArray Text() const { return FText; }
  bool IsEmpty() const { return FStored.isEmpty(); }

  // The name under which the entry called name in the folder folderPath is stored: its stored
  // name when it was renamed, else name itself.
  QString StoredName(const QString &folderPath, const QString &name) const;

 private:
  static QString Key(const QString &folderPath, const QString &original);

  QHash<QString, QString> FStored;
  QByteArray FText;
};
