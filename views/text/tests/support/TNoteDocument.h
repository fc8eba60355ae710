#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

#include "vsk/vsk.h"

class TVSK_DllWrapper;

// Builds a real document through the real engine for the text pane's tests. Items are named by
// their path below "\Organizer\data\" without the outer backslashes ("A\B"); ancestors are made
// as needed.
class TNoteDocument {
 public:
  TNoteDocument(const TVSK_DllWrapper &dll, const QString &path);
  ~TNoteDocument();
  TNoteDocument(const TNoteDocument &) = delete;
  TNoteDocument &operator=(const TNoteDocument &) = delete;

  bool IsOpen() const { return FDocument != 0; }
  static QByteArray ItemPath(const QString &item);

  bool AddItem(const QString &item, const QString &title = QString());
  // appAttr 1 makes the file a linked file entry.
  bool AddFile(const QString &item, const QString &name, const QByteArray &content,
               int32_t appAttr = 0);
  bool SetItemPassword(const QString &item, const QString &password);
  // Saves and closes.
  bool Finish();

 private:
  const TVSK_DllWrapper &FDll;
  QString FPath;
  vsk_handle FDocument = 0;
};
