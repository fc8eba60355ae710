// The reference: a Qt Widgets program that shows one window and ends the moment it is on the
// screen.
#include <QApplication>
#include <QTimer>

#include <cstdlib>
#include <QWidget>
#include <QWindow>

int main(int argc, char **argv) {
  QApplication application(argc, argv);
  QWidget window;
  window.resize(573, 430);
  window.show();
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (window.windowHandle() && window.windowHandle()->isExposed()) std::_Exit(0);
  });
  poll.start(0);
  QTimer::singleShot(30000, [] { QCoreApplication::exit(1); });
  return QApplication::exec();
}
