#pragma once

#include <QString>
#include <memory>

#include "TWaitCursor.h"

class QWidget;

// What the support library needs of the main window's status bar. The main window installs
// its own; until then a sink that does nothing is in place.
class IStatusSink {
 public:
  virtual ~IStatusSink() = default;
  // The main window's idle step (banner, enabled states of the toolbar buttons).
  virtual void RunIdleHandler() {}
  // Shows text in the hint line at once; busy asks for the highlighted busy style.
  virtual void SetHintLine(const QString &text, bool busy) {}
  // maximum > 0: the progress panel with " " + caption and a bar from 0 to maximum at 0, in
  // place of the hint line; maximum <= 0: the hint line again.
  virtual void ShowProgress(int maximum, const QString &caption) {}
  virtual void StepProgress(int delta) {}
};

namespace MyTools {

// Installs sink (null restores the one that does nothing) and returns the previous one. The
// caller keeps ownership and uninstalls it before destroying it.
IStatusSink *SetStatusSink(IStatusSink *sink);
IStatusSink &StatusSink();

void ShowProgress(int maximum, const QString &caption);
void StepProgress(int delta);

// True when the first key the user pressed since the last call was Escape. Lets the pending
// events run first; the user's other input is swallowed meanwhile (see TAutoEscapeWatch).
// control names the window the long operation works for; any window's keys count.
bool EscPressed(QWidget *control = nullptr);

}  // namespace MyTools

// While alive (nested ones count), an application-wide filter swallows the user's keys, clicks
// and wheel turns, so that events run during a long operation cannot start another one; it
// records whether the first key pressed was Escape, for EscPressed. Input to a modal box opened
// meanwhile passes.
class TAutoEscapeWatch {
 public:
  TAutoEscapeWatch();
  ~TAutoEscapeWatch();
  TAutoEscapeWatch(const TAutoEscapeWatch &) = delete;
  TAutoEscapeWatch &operator=(const TAutoEscapeWatch &) = delete;
};

// The busy text of a long operation in the status bar, for the life of a scope. Destruction
// empties the hint line and hides the progress panel; the text shown before is not restored.
class TAutoHintLine {
 public:
  // With pumpMessages the idle handler runs first and pending events run once after the text
  // is shown; the wait cursor is shown only without pumpMessages.
  TAutoHintLine(const QString &text, bool waitCursor, bool pumpMessages);
  virtual ~TAutoHintLine();
  TAutoHintLine(const TAutoHintLine &) = delete;
  TAutoHintLine &operator=(const TAutoHintLine &) = delete;

  // The text as the hint line shows it: leading blanks removed, two blanks in front.
  static QString BusyText(const QString &text);

 private:
  TAutoEscapeWatch m_escapeWatch;
  std::unique_ptr<TWaitCursor> m_waitCursor;
  bool m_pumpMessages;
};
