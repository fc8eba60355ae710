#include "TWebEngineModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QPluginLoader>

#include "IWebBrowserControl.h"

namespace {

struct TModuleState {
  QString folder;
  QPluginLoader *loader = nullptr;
  IWebBrowserControlFactory *factory = nullptr;
  QString error;
};

TModuleState &State() {
  static TModuleState state;
  return state;
}

}  // namespace

IWebBrowserControlFactory *TWebEngineModule::Factory() {
  TModuleState &state = State();
  if (state.factory || state.loader) return state.factory;
  const QString folder =
      state.folder.isEmpty() ? QCoreApplication::applicationDirPath() : state.folder;
  // Never deleted: unloading the web engine is not supported.
  state.loader = new QPluginLoader(QDir(folder).filePath(QLatin1String(FileName)));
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
