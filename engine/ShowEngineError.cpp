#include "ShowEngineError.h"

#include <QString>

#include "MsgBox.h"
#include "TVSK_DllWrapper.h"

bool ShowEngineError(const TVSK_DllWrapper *dll) {
  if (!dll) return false;
  const QString text = QString::fromUtf8(dll->_error_getmsg());
  if (text.isEmpty()) return false;
  MyTools::MsgBox(text, MyTools::MsgBoxIconError | MyTools::MsgBoxOk);
  return true;
}
