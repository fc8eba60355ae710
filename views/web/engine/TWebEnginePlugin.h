#pragma once

#include <QObject>

#include "IWebBrowserControl.h"

// The module's entry point: makes browser controls.
class TWebEnginePlugin : public QObject, public IWebBrowserControlFactory {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID IWebBrowserControlFactory_iid)
  Q_INTERFACES(IWebBrowserControlFactory)
 public:
  IWebBrowserControl *CreateControl(QWidget *parent) override;
};
