#include "TViewerApplication.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QTimer>
#include <QWindow>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "EMyLocaleException.h"
#include "MsgBox.h"
#include "TDesktopIdentity.h"
#include "TMainForm.h"
#include "ShellTools.h"
#include "TMyTreeView.h"
#include "TSelfViewer.h"
#include "TTempFile.h"
#include "TTerminationSignals.h"
#include "TWebEngineModule.h"

namespace {

// The web engine, loaded later from a module, shares OpenGL contexts with the widgets; Qt
// needs that said before the application object exists.
int &ShareOpenGLContexts(int &argc) {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  return argc;
}

// Qt looks for plugins in the program's own folder too, and a self-viewing executable's folder
// is wherever it was saved (Downloads): a plugin folder placed there would run in the viewer.
// The application object adds that folder while it is made, before it loads its first plugin,
// and drops from its search list only what was named on QT_PLUGIN_PATH and then removed. So the
// folder is named there for the moment, removed from the list, and the variable put back.
class TPluginPathGuard {
 public:
  TPluginPathGuard() : FSaved(qgetenv(Variable)), FWasSet(qEnvironmentVariableIsSet(Variable)) {
    const QString folder = QFileInfo(MyTools::ProgramPath()).absolutePath();
    const QString canonical = QDir(folder).canonicalPath();
    if (canonical.isEmpty()) return;
    QByteArray paths = FSaved;
    if (!paths.isEmpty()) paths += ':';
    qputenv(Variable, paths + QFile::encodeName(canonical));
    QStringList search = QCoreApplication::libraryPaths();
    search.removeAll(canonical);
    QCoreApplication::setLibraryPaths(search);
  }
  // Once the application object exists.
  void Restore() const {
    if (FWasSet)
      qputenv(Variable, FSaved);
    else
      qunsetenv(Variable);
  }

 private:
  static constexpr const char *Variable = "QT_PLUGIN_PATH";
  QByteArray FSaved;
  bool FWasSet;
};

TPluginPathGuard &GuardPluginPath() {
  static TPluginPathGuard guard;
  return guard;
}

int &BeforeApplication(int &argc) {
  GuardPluginPath();
  return ShareOpenGLContexts(argc);
}

#ifdef OLV_BENCH_HOOKS
// For the start-up benchmark only: with OLV_BENCH_EXIT_WHEN_SHOWN set, the run ends the moment
// the window is on the screen showing a document's outline. Shutdown is not part of start-up.
void ExitWhenShownForBenchmark(TMainForm *form) {
  if (!qEnvironmentVariableIsSet("OLV_BENCH_EXIT_WHEN_SHOWN")) return;
  auto *poll = new QTimer(form);
  QObject::connect(poll, &QTimer::timeout, form, [form] {
    QWindow *window = form->windowHandle();
    if (window && window->isExposed() && form->DocumentOpen() &&
        form->MyTreeView1->topLevelItemCount() > 0)
      std::_Exit(0);
  });
  poll->start(0);
}
#endif

}  // namespace

TViewerApplication::TViewerApplication(int &argc, char **argv)
    : QApplication(BeforeApplication(argc), argv) {
  GuardPluginPath().Restore();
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
  // What killed or crashed viewers left in the temporary folders goes before anything is made.
  MyTools::RemoveLeftovers();
  std::unique_ptr<TMainForm> form;
  try {
    TMainForm::TSetup setup;
    setup.parameters = parameters;
    setup.engineFolder = engineFolder;
    form = std::make_unique<TMainForm>(setup);
    // A self-viewing executable shows web pages with its own module, never one beside it.
    if (const TSelfViewer *self = form->SelfViewer(); self && self->StartedFromPackage())
      TWebEngineModule::SetModuleFile(self->WebModulePath(), self->WebModuleError());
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
#ifdef OLV_BENCH_HOOKS
  ExitWhenShownForBenchmark(form.get());
#endif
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
