#include "TWebEngineModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QPluginLoader>

#include <unistd.h>

#include "IWebBrowserControl.h"

namespace {

struct TModuleState {
  QString folder;
  bool fileSet = false;  // the module file was named: the folder is not used
  QString file;
  QPluginLoader *loader = nullptr;
  IWebBrowserControlFactory *factory = nullptr;
  QString error;
};

TModuleState &State() {
  static TModuleState state;
  return state;
}

// The web engine's browser processes refuse to start as root with their sandbox on, and that
// ends the whole program; so it is not started then, and the user learns how to allow it.
bool SandboxRefusesRoot() {
  if (::geteuid() != 0 || qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) return false;
  if (qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").contains("--no-sandbox")) return false;
  return !QCoreApplication::arguments().contains(QStringLiteral("--no-sandbox"));
}

}  // namespace

IWebBrowserControlFactory *TWebEngineModule::Factory() {
  TModuleState &state = State();
  if (state.factory || state.loader) return state.factory;
  if (SandboxRefusesRoot()) {
    state.error = QStringLiteral(
        "the web engine does not run as root with its sandbox on; to allow it, start the "
        "viewer with QTWEBENGINE_DISABLE_SANDBOX=1 set");
    return nullptr;
  }
  if (state.fileSet && state.file.isEmpty()) return nullptr;
  const QString folder =
      state.folder.isEmpty() ? QCoreApplication::applicationDirPath() : state.folder;
  // Never deleted: unloading the web engine is not supported.
  state.loader = new QPluginLoader(state.fileSet ? state.file
                                                 : QDir(folder).filePath(QLatin1String(FileName)));
  QObject *instance = state.loader->instance();
  state.factory = qobject_cast<IWebBrowserControlFactory *>(instance);
  if (!state.factory)
    state.error = instance ? QStringLiteral("'%1' is no web browser module")
                                 .arg(state.loader->fileName())
                           : state.loader->errorString();
  return state.factory;
}

QString TWebEngineModule::ErrorText() { return State().error; }

bool TWebEngineModule::Loaded() { return State().factory != nullptr; }

void TWebEngineModule::SetFolder(const QString &folder) { State().folder = folder; }

void TWebEngineModule::SetModuleFile(const QString &file, const QString &missingReason) {
  TModuleState &state = State();
  state.fileSet = true;
  state.file = file;
  if (file.isEmpty()) state.error = missingReason;
}
