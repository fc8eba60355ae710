#include "ShowEngineError.h"

#include <QString>

#include "MsgBox.h"
#include "TVSK_DllWrapper.h"

bool ShowEngineError(const TVSK_DllWrapper *dll) {
  if (!dll) return false;
  QString text = QString::fromUtf8(dll->_error_getmsg());
  if (text.isEmpty()) return false;
  // The engine writes its messages to be embedded; a box shows them as sentences.
  text[0] = text[0].toUpper();
  MyTools::MsgBox(text, MyTools::MsgBoxIconError | MyTools::MsgBoxOk);
  return true;
}
