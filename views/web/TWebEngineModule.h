#pragma once

#include <QString>

class IWebBrowserControlFactory;

// The web engine module (olv_webengine.so), loaded on the first call of Factory and kept for
// the rest of the run: the web engine cannot be unloaded once it ran.
class TWebEngineModule {
 public:
  static constexpr const char *FileName = "olv_webengine.so";

  // The factory of browser controls; null when the module cannot be loaded (ErrorText says
  // why).
  static IWebBrowserControlFactory *Factory();
  static QString ErrorText();
  // Whether the module is loaded (and with it the web engine's libraries).
  static bool Loaded();

  // The folder to load the module from; the executable's folder when empty (tests set theirs).
  static void SetFolder(const QString &folder);
  // The module file itself, for a viewer that carries its own (a self-viewing executable
  // extracts it); nothing beside the program is loaded then. An empty file means there is no
  // module to load, for the reason given.
  static void SetModuleFile(const QString &file, const QString &missingReason = QString());
};
