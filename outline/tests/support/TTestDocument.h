#pragma once

#include <QByteArray>
#include <QString>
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

  static QByteArray ItemPath(const QString &item);

  bool AddItem(const QString &item, const QString &title = QString(), int32_t attr = 0);
  bool AddFile(const QString &item, const QString &name, const QByteArray &content = "x",
               int32_t attr = 0);
  bool SetPassword(const QString &password);
  // Saves and closes; the document is then ready to be opened by the code under test.
  bool Finish();

 private:
  const TVSK_DllWrapper &FDll;
  QString FPath;
  vsk_handle FDocument = 0;
};
