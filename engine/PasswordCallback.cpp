#include "PasswordCallback.h"

#include <QApplication>
#include <QCursor>
#include <QTimer>
#include <QWidget>
#include <algorithm>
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

// The engine asks up to three times for one password, each time right after a wrong answer,
// before control returns to the event loop. A request repeated that way is a retry; once the
// event loop has run, the same request is a new one.
constexpr int kEngineTries = 3;
struct TRetryState {
  QString LastRequest;
  bool RetryPossible = false;
  int Attempt = 0;
  quint64 Serial = 0;
};

TRetryState &Retry() {
  static TRetryState state;
  return state;
}

// The attempt this request is (1 for a fresh one).
int CountAttempt(const QString &request) {
  TRetryState &state = Retry();
  state.Attempt = state.RetryPossible && state.LastRequest == request ? state.Attempt + 1 : 1;
  state.LastRequest = request;
  state.RetryPossible = false;
  return state.Attempt;
}

// After an answer: a request that follows before the event loop runs is its retry.
void AwaitRetry() {
  TRetryState &state = Retry();
  state.RetryPossible = true;
  const quint64 serial = ++state.Serial;
  QTimer::singleShot(0, qApp, [serial] {
    if (Retry().Serial == serial) Retry().RetryPossible = false;
  });
}

QString RetryNotice(int attempt) {
  if (attempt <= 1) return QString();
  const int left = std::max(1, kEngineTries - attempt + 1);
  return left == 1 ? QStringLiteral("Wrong password, 1 try left.")
                   : QStringLiteral("Wrong password, %1 tries left.").arg(left);
}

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
    const QString request = QString::number(kind) + QLatin1Char('\n') +
                            QString::fromUtf8(text ? text : "") + QLatin1Char('\n') +
                            QString::fromUtf8(title ? title : "");
    const int attempt = CountAttempt(request);
    bool confirmed = false;
    {
      TArrowWhileAsking arrow;
      confirmed = AskPassword(RequestTitle(text, title, kind), Buffer().Text, RetryNotice(attempt));
    }
    if (!confirmed) return nullptr;
    AwaitRetry();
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
