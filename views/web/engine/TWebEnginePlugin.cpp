/*
 * Creates the browser control and hands the parent widget on to it.
 */
#include "TWebEnginePlugin.h"

#include "TWebBrowserControl.h"

IWebBrowserControl *TWebEnginePlugin::CreateControl(QWidget *parent) {
  return new TWebBrowserControl(parent);
}
