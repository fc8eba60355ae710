/*
 * Passes busy text and progress to the installed status sink, and watches for Escape while a long
 * operation lets events run. One static pointer holds the sink, and one shared event filter serves
 * all escape watches: the first watch installs it, the last removes it. A TAutoHintLine owns a
 * watch, so input is swallowed for its whole life. EscPressed adds a short watch of its own, runs
 * the pending events and then collects what the filter recorded.
 */
#include "HintLine.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace {

IStatusSink *&InstalledSink() {
  static IStatusSink *sink = nullptr;
  return sink;
}

class EscapeFilter : public QObject {
 public:
  bool eventFilter(QObject *watched, QEvent *event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::Shortcut:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
      case QEvent::ContextMenu:
        break;
      default:
        return false;
    }
    // Input reaches a window first and is then passed on to its widgets, where it is judged.
    if (watched->isWindowType() || ForModalBox(watched)) return false;
    if (event->type() == QEvent::KeyPress) {
      auto *key = static_cast<QKeyEvent *>(event);
      // A key event travels up the parent chain; only its first delivery is a new press.
      if (!key->isAutoRepeat() && key != m_lastKey) {
        m_lastKey = key;
        // Only the first key since the last Take decides: X followed by Escape leaves m_escape
        // false.
        if (!m_keySeen) {
          m_keySeen = true;
          m_escape = key->key() == Qt::Key_Escape;
        }
      }
    }
    return true;
  }

  // Reads the answer and starts a new round, so one press is reported once. The remembered address
  // is dropped too, since a later event may be created at the same place.
  bool Take() {
    const bool escape = m_escape;
    m_keySeen = false;
    m_escape = false;
    m_lastKey = nullptr;
    return escape;
  }

  // Number of live watches; their constructor and destructor keep it.
  int users = 0;

 private:
  static bool ForModalBox(QObject *watched) {
    QWidget *modal = QApplication::activeModalWidget();
    auto *widget = qobject_cast<QWidget *>(watched);
    return modal && widget && widget->window() == modal;
  }

  bool m_keySeen = false;
  bool m_escape = false;
  const QEvent *m_lastKey = nullptr;
};

EscapeFilter *Filter() {
  static EscapeFilter *filter = nullptr;
  if (!filter) filter = new EscapeFilter;  // lives as long as the process
  return filter;
}

}  // namespace

namespace MyTools {

IStatusSink *SetStatusSink(IStatusSink *sink) {
  IStatusSink *previous = InstalledSink();
  InstalledSink() = sink;
  return previous;
}

IStatusSink &StatusSink() {
  static IStatusSink idle;
  return InstalledSink() ? *InstalledSink() : idle;
}

void ShowProgress(int maximum, const QString &caption) {
  StatusSink().ShowProgress(maximum, caption);
}

void StepProgress(int delta) {
  StatusSink().StepProgress(delta);
}

bool EscPressed(QWidget * /*control*/) {
  if (!QCoreApplication::instance()) return false;
  // Inside an outer watch this one only raises the count, so an Escape recorded before this call
  // still counts. Without an outer watch the record starts empty here.
  TAutoEscapeWatch watch;
  QCoreApplication::processEvents();
  return Filter()->Take();
}

}  // namespace MyTools

TAutoEscapeWatch::TAutoEscapeWatch() {
  if (!QCoreApplication::instance()) return;
  EscapeFilter *filter = Filter();
  if (filter->users++ == 0) {
    // Discards what an earlier series of watches left behind.
    filter->Take();
    QCoreApplication::instance()->installEventFilter(filter);
  }
}

TAutoEscapeWatch::~TAutoEscapeWatch() {
  if (!QCoreApplication::instance()) return;
  EscapeFilter *filter = Filter();
  if (--filter->users == 0) QCoreApplication::instance()->removeEventFilter(filter);
}

QString TAutoHintLine::BusyText(const QString &text) {
  qsizetype start = 0;
  while (start < text.size() && text[start] == QLatin1Char(' ')) ++start;
  return QStringLiteral("  ") + text.mid(start);
}

// The escape watch is a member and exists before this body runs, so the events pumped here already
// pass through the filter.
TAutoHintLine::TAutoHintLine(const QString &text, bool waitCursor, bool pumpMessages)
    : m_pumpMessages(pumpMessages) {
  IStatusSink &sink = MyTools::StatusSink();
  if (pumpMessages) sink.RunIdleHandler();
  if (waitCursor && !pumpMessages) m_waitCursor = std::make_unique<TWaitCursor>();
  sink.SetHintLine(BusyText(text), true);
  if (pumpMessages && QCoreApplication::instance()) QCoreApplication::processEvents();
}

TAutoHintLine::~TAutoHintLine() {
  m_waitCursor.reset();
  IStatusSink &sink = MyTools::StatusSink();
  sink.SetHintLine(QString(), false);
  sink.ShowProgress(0, QString());
}
