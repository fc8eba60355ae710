#pragma once

#include <QApplication>
#include <QStringList>

#include <exception>

// The application object: shows exceptions that escape an event handler and goes on.
class TViewerApplication : public QApplication {
  Q_OBJECT
 public:
  static constexpr const char *EntryTitle = "OLV Viewer";

  TViewerApplication(int &argc, char **argv);

  bool notify(QObject *receiver, QEvent *event) override;

  // An EMyLocaleException (exactly that class) shows its message alone in an error box; any
  // other exception goes to ShowStandardException.
  static void HandleException(std::exception_ptr exception);
  // The standard box: the exception's own text, or a general one for what carries none.
  static void ShowStandardException(std::exception_ptr exception);

  // Builds the main window and runs the message loop; a failure while building the window is
  // shown and ends the run with 1. engineFolder: where the engine lies, the executable's
  // folder when empty.
  static int Run(const QStringList &parameters, const QString &engineFolder = QString());

  // Makes the icon theme usable when the desktop configures none.
  static void SetUpIconTheme();
};
