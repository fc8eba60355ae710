#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtPlugin>
#include <functional>

class QWidget;

// The scheme of the addresses under which the program serves pages of documents to the browser
// control, from memory: ContentScheme://<host of the page's site>/<path>.
inline constexpr char WebContentScheme[] = "olv";

// The embedded browser control as the pane sees it. It lives in the web engine module, which
// is loaded on first need, so that nothing outside that module includes or loads Qt WebEngine.
// The control is a widget owned by its parent; destroying the widget destroys the control.
class IWebBrowserControl {
 public:
  virtual ~IWebBrowserControl() = default;

  virtual QWidget *Widget() = 0;

  // Offline: no request leaves the machine (only file:, about:, data: and blob: pass).
  virtual void SetOffline(bool offline) = 0;
  virtual bool Offline() const = 0;
  // Silent: the page's own dialogs (alerts, confirmations, prompts, file choosers) show nothing.
  virtual void SetSilent(bool silent) = 0;
  virtual bool Silent() const = 0;

  // Starts loading url in a new page; false when the control refuses it (a javascript: or
  // file: address, or an address the current Offline setting forbids). The page shown before
  // is discarded with whatever it runs, asked nothing: no page can refuse to be left or see
  // what is shown after it. "about:blank" gives a fresh empty page.
  virtual bool Navigate(const QUrl &url) = 0;
  // Where addresses of WebContentScheme are read from: source answers each request of a page
  // (on the control's thread) with the bytes and their type, or false for what it does not
  // serve. No file: address is ever loaded.
  using TContentSource = std::function<bool(const QUrl &url, QByteArray &data, QByteArray &mimeType)>;
  virtual void SetContentSource(TContentSource source) = 0;
  // A link the user follows in the shown page (a click on it in the page's main frame): handler
  // returns true when the program takes it over, and the page stays where it is.
  using TLinkHandler = std::function<bool(const QUrl &url)>;
  virtual void SetLinkHandler(TLinkHandler handler) = 0;
  // How many dialogs (alerts, confirmations, prompts, file choosers) of the page shown were
  // dropped: all of them while Silent, those after the third otherwise.
  virtual int DroppedDialogs() const = 0;
  // The address of the page shown, or of the page being loaded.
  virtual QUrl Url() const = 0;

  // The link under the pointer, as the page reports it; an empty handler stops the reports.
  virtual void SetStatusTextHandler(std::function<void(const QString &)> handler) = 0;
  // Called when a load ended, with the address loaded and its success.
  virtual void SetLoadFinishedHandler(std::function<void(const QUrl &, bool)> handler) = 0;
  // Runs script in the page shown and hands its result to done (the program's own checks of
  // what a page shows; the page cannot reach this).
  virtual void RunJavaScript(const QString &script, std::function<void(const QVariant &)> done) = 0;
};

// The entry point of the web engine module.
class IWebBrowserControlFactory {
 public:
  virtual ~IWebBrowserControlFactory() = default;
  virtual IWebBrowserControl *CreateControl(QWidget *parent) = 0;
};

#define IWebBrowserControlFactory_iid "org.holmvik.olvview.IWebBrowserControlFactory/3"
Q_DECLARE_INTERFACE(IWebBrowserControlFactory, IWebBrowserControlFactory_iid)
