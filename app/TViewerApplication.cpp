#include "TViewerApplication.h"

#include <QIcon>

#include <memory>
#include <typeinfo>

#include "EMyLocaleException.h"
#include "MsgBox.h"
#include "TDesktopIdentity.h"
#include "TMainForm.h"
#include "TTerminationSignals.h"

TViewerApplication::TViewerApplication(int &argc, char **argv) : QApplication(argc, argv) {
  SetUpIconTheme();
  TDesktopIdentity::Apply();
}

bool TViewerApplication::notify(QObject *receiver, QEvent *event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    HandleException(std::current_exception());
  }
  return false;
}

void TViewerApplication::HandleException(std::exception_ptr exception) {
  try {
    std::rethrow_exception(exception);
  } catch (const EMyLocaleException &e) {
    // Only the class itself; anything derived from it takes the standard way.
    if (typeid(e) == typeid(EMyLocaleException)) {
      MyTools::MsgBox(e.Message(), MyTools::MsgBoxIconError | MyTools::MsgBoxOk);
      return;
    }
    ShowStandardException(std::current_exception());
  } catch (...) {
    ShowStandardException(std::current_exception());
  }
}

void TViewerApplication::ShowStandardException(std::exception_ptr exception) {
  QString text;
  try {
    std::rethrow_exception(exception);
  } catch (const std::exception &e) {
    text = QString::fromUtf8(e.what());
  } catch (...) {
    text = QStringLiteral("An internal error occurred.");
  }
  MyTools::MsgBox(text, MyTools::MsgBoxIconError | MyTools::MsgBoxOk);
}

int TViewerApplication::Run(const QStringList &parameters, const QString &engineFolder) {
  // No display name: the toolkit would append it to every caption.
  MyTools::SetApplicationTitle(QLatin1String(EntryTitle));
  std::unique_ptr<TMainForm> form;
  try {
    TMainForm::TSetup setup;
    setup.parameters = parameters;
    setup.engineFolder = engineFolder;
    form = std::make_unique<TMainForm>(setup);
  } catch (...) {
    ShowStandardException(std::current_exception());
    return 1;
  }
  // A termination signal closes everything as the user would, then ends the loop; the window
  // goes with form, which closes the document, unloads the engine and removes temporary files.
  TTerminationSignals terminationSignals;
  QObject::connect(&terminationSignals, &TTerminationSignals::Received, qApp, [] {
    QApplication::closeAllWindows();
    QCoreApplication::quit();
  });
  form->show();
  return QApplication::exec();
}

void TViewerApplication::SetUpIconTheme() {
  if (!QIcon::themeName().isEmpty() && QIcon::themeName() != QLatin1String("hicolor")) return;
  QStringList paths = QIcon::themeSearchPaths();
  if (!paths.contains(QStringLiteral("/usr/share/icons")))
    paths.append(QStringLiteral("/usr/share/icons"));
  QIcon::setThemeSearchPaths(paths);
  QIcon::setThemeName(QStringLiteral("Adwaita"));
}
