#pragma once

class TFrame_WebBrowser;

// What web page composition asks of the window that owns the panes.
class IWebPageHost {
 public:
  virtual ~IWebPageHost() = default;
  // The browser pane, created (hidden, in its panel) on first need; null when there is none.
  virtual TFrame_WebBrowser *BrowserPane() = 0;
  virtual void SetTextPaneVisible(bool visible) = 0;
  virtual void SetBrowserPaneVisible(bool visible) = 0;
};
