/*
 * Carries signals to the event loop through a socket pair: the handler writes the signal number as
 * one byte, the notifier on the other end wakes ReadPending, and that emits Received.
 */
#include "TTerminationSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The handler may only write: the event loop reads the signal number from the other end.
int WriteEnd = -1;
int ReadEnd = -1;
struct sigaction Previous[sizeof kSignals / sizeof kSignals[0]];

void OnSignal(int signalNumber) {
  // The handler can interrupt code that is about to read errno, and write may change it.
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(signalNumber);
  if (WriteEnd >= 0) {
    [[maybe_unused]] const ssize_t written = ::write(WriteEnd, &byte, 1);
  }
  errno = saved;
}

}  // namespace

TTerminationSignals::TTerminationSignals(QObject *parent) : QObject(parent) {
  // An instance made while another is installed gets no notifier, so its destructor leaves the
  // handlers alone.
  if (WriteEnd >= 0) return;
  int ends[2];
  // Non-blocking ends let the read loop stop once drained and keep a full buffer from stalling the
  // handler.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends) != 0) return;
  ReadEnd = ends[0];
  WriteEnd = ends[1];
  FNotifier = new QSocketNotifier(ReadEnd, QSocketNotifier::Read, this);
  connect(FNotifier, &QSocketNotifier::activated, this, &TTerminationSignals::ReadPending);
  for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
    struct sigaction action {};
    action.sa_handler = &OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(kSignals[i], &action, &Previous[i]);
  }
}

TTerminationSignals::~TTerminationSignals() {
  if (!FNotifier) return;
  // Dispositions go back before the ends close.
  for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i)
    ::sigaction(kSignals[i], &Previous[i], nullptr);
  delete FNotifier;
  FNotifier = nullptr;
  ::close(WriteEnd);
  ::close(ReadEnd);
  WriteEnd = ReadEnd = -1;
}

void TTerminationSignals::ReadPending() {
  unsigned char byte = 0;
  while (::read(ReadEnd, &byte, 1) == 1) emit Received(byte);
}
