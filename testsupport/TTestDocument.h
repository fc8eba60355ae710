#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

#include "vsk/vsk.h"

class TVSK_DllWrapper;

// Builds a real document through the real engine. Items are named by their path below
// "\Organizer\data\" without the leading and trailing backslash ("A\B"); ancestors are made as
// needed, in the order of the calls, which is the order the engine reports them in.
class TTestDocument {
 public:
  TTestDocument(const TVSK_DllWrapper &dll, const QString &path);
  ~TTestDocument();
  TTestDocument(const TTestDocument &) = delete;
  TTestDocument &operator=(const TTestDocument &) = delete;

  bool IsOpen() const { return FDocument != 0; }
  vsk_handle Handle() const { return FDocument; }

  static QByteArray ItemPath(const QString &item);

  bool AddItem(const QString &item, const QString &title = QString(), int32_t attr = 0);
  // appAttr 1 makes the file a linked file entry; attr sets the entry's attribute bits.
  bool AddFile(const QString &item, const QString &name, const QByteArray &content = "x",
               int32_t appAttr = 0, int32_t attr = 0);
  // Protects the whole document.
  bool SetPassword(const QString &password);
  // Protects one item.
  bool SetItemPassword(const QString &item, const QString &password);
  // Saves and closes; the document is then ready to be opened by the code under test.
  bool Finish();

 private:
  const TVSK_DllWrapper &FDll;
  QString FPath;
  vsk_handle FDocument = 0;
};

// One file stored in an item: item as in MakeDocument, name its engine name; appAttr 1 makes
// it a linked file entry.
struct TDocumentFile {
  QString item;
  QString name;
  QByteArray content;
  int32_t appAttr = 0;
};

// Writes a document with the engine beside the tests: one item per entry of items, each given
// as "A" or "A\B" (engine names, which double as titles), then the files (their items are made
// as needed). False when the engine fails.
bool MakeDocument(const QString &path, const QStringList &items,
                  const QList<TDocumentFile> &files = {});
