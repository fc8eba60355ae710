/*
 * Decides by scheme alone; host and path play no part.
 */
#include "TWebRequestPolicy.h"

#include "IWebBrowserControl.h"

bool TWebRequestPolicy::Allows(const QUrl &url) const {
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String(WebContentScheme) || scheme == QLatin1String("about") ||
      scheme == QLatin1String("data") || scheme == QLatin1String("blob"))
    return true;
  // Past this point only the web schemes pass, and only online; file and ftp fail either way.
  if (FOffline) return false;
  return scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
         scheme == QLatin1String("ws") || scheme == QLatin1String("wss");
}
