#pragma once

#include <QString>

class TFrame_WebBrowser;

// What web page composition asks of the window that owns the panes.
class IWebPageHost {
 public:
  virtual ~IWebPageHost() = default;
  // The browser pane, created (hidden, in its panel) on first need; null when there is none.
  virtual TFrame_WebBrowser *BrowserPane() = 0;
  virtual void SetTextPaneVisible(bool visible) = 0;
  virtual void SetBrowserPaneVisible(bool visible) = 0;
  // Selects the item at path in the outline, as a visit; false when there is no such item.
  virtual bool GotoItemPath(const QString &path) { return false; }
};
