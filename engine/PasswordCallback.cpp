#include "PasswordCallback.h"

#include <QApplication>
#include <QCursor>
#include <QTimer>
#include <QWidget>
#include <string>

#include "TAutoTempState.h"
#include "TDlgBox_GetPasswd.h"

namespace {

// The password buffer; it outlives each request so that the engine can read the answer, and is
// wiped when replaced, when the event loop next runs, and at exit.
struct TPasswordBuffer {
  std::string Text;
  ~TPasswordBuffer() { WipeSecret(Text); }
};

TPasswordBuffer &Buffer() {
  static TPasswordBuffer buffer;
  return buffer;
}

bool Busy = false;

void BringApplicationToFront() {
  QWidget *window = QApplication::activeWindow();
  if (!window) {
    for (QWidget *candidate : QApplication::topLevelWidgets()) {
      if (candidate->isVisible() && candidate->isWindow() &&
          !(candidate->windowFlags() & Qt::Popup)) {
        window = candidate;
        break;
      }
    }
  }
  if (!window) return;
  window->raise();
  window->activateWindow();
}

// The cursor in force before the dialog comes back afterwards; the dialog itself shows the arrow
// even while a long operation's hourglass is up.
class TArrowWhileAsking {
 public:
  TArrowWhileAsking() { QGuiApplication::setOverrideCursor(Qt::ArrowCursor); }
  ~TArrowWhileAsking() { QGuiApplication::restoreOverrideCursor(); }
  TArrowWhileAsking(const TArrowWhileAsking &) = delete;
  TArrowWhileAsking &operator=(const TArrowWhileAsking &) = delete;
};

QString RequestTitle(const char *text, const char *title, int32_t kind) {
  if (kind == 1) return text ? QString::fromUtf8(text) : QStringLiteral("Internal errors!!");
  return title && *title ? QString::fromUtf8(title) : QStringLiteral("new item");
}

}  // namespace

const char *VSKCALL PasswordCallback(const char *text, const char *title, int32_t kind) {
  // The engine is a C library: nothing may be thrown back into it.
  try {
    // Without a widget application (a command-line tool) nobody can be asked.
    if (Busy || !qobject_cast<QApplication *>(QCoreApplication::instance())) return nullptr;
    BringApplicationToFront();
    TAutoTempState<bool> busy(Busy, true);
    bool confirmed = false;
    {
      TArrowWhileAsking arrow;
      confirmed = AskPassword(RequestTitle(text, title, kind), Buffer().Text);
    }
    if (!confirmed) return nullptr;
    QTimer::singleShot(0, qApp, &WipePasswordBuffer);
    return Buffer().Text.c_str();
  } catch (...) {
    return nullptr;
  }
}

bool PasswordRequestBusy() {
  return Busy;
}

void WipePasswordBuffer() {
  // Only a request that is not running may lose its answer.
  if (!Busy) WipeSecret(Buffer().Text);
}
