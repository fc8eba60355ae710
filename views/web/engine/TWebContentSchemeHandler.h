#pragma once

#include <QWebEngineUrlSchemeHandler>

#include "IWebBrowserControl.h"

// Answers the requests of the control's pages for addresses of WebContentScheme from the
// program's content source, in memory. Only GET is answered; what the source does not serve
// is "not found".
class TWebContentSchemeHandler : public QWebEngineUrlSchemeHandler {
  Q_OBJECT
 public:
  explicit TWebContentSchemeHandler(QObject *parent = nullptr);

  // Registers the scheme with the web engine; must run before the engine's first object.
  static void RegisterScheme();

  void SetSource(IWebBrowserControl::TContentSource source) { FSource = std::move(source); }
  void requestStarted(QWebEngineUrlRequestJob *job) override;

 private:
  IWebBrowserControl::TContentSource FSource;
};
