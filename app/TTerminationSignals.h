#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGHUP and SIGINT into a Received signal on the event loop, so that the viewer
// closes in order (document closed, engine unloaded, temporary files removed) as when its window
// is closed. One instance at a time; the previous dispositions come back when it goes.
class TTerminationSignals : public QObject {
  Q_OBJECT
 public:
  explicit TTerminationSignals(QObject *parent = nullptr);
  ~TTerminationSignals() override;
  TTerminationSignals(const TTerminationSignals &) = delete;
  TTerminationSignals &operator=(const TTerminationSignals &) = delete;

  bool Installed() const { return FNotifier != nullptr; }

 signals:
  void Received(int signalNumber);

 private:
  void ReadPending();

  QSocketNotifier *FNotifier = nullptr;
};
