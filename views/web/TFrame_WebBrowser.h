#pragma once

#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

#include "TViewerFrame.h"

class IWebBrowserControl;
class QWidget;
class TServedSite;
class __TViewerOptions;

// The browser pane: shows the pages that web page composition hands it, in the embedded
// browser control of the web engine module (loaded when the first pane is made). Hidden at
// creation; while shown, the link under the pointer goes to the hint line.
class TFrame_WebBrowser : public TViewerFrame {
  Q_OBJECT

 public:
  // options is not owned and outlives the pane. When the web engine module cannot be loaded
  // the user is told once and the pane stays empty (CppWebBrowser1 null, Navigate false).
  explicit TFrame_WebBrowser(__TViewerOptions *options, QWidget *parent = nullptr);
  ~TFrame_WebBrowser() override;

  // Sets Offline and Silent, then starts loading address (a web address, or "about:blank") in
  // a new page. True once the load started; refused addresses (javascript:, file:, or the
  // network while offline) give false. The site shown before is dropped.
  bool Navigate(const QString &address, bool offline, bool silent);
  // The same for path of site: the page reads what site serves, and nothing else of the
  // program's, until the next navigation.
  bool ShowSite(std::shared_ptr<const TServedSite> site, const QString &path, bool offline,
                bool silent, const QString &fragment = QString());
  // Who follows the links the user clicks in a page of a site (to another page of the
  // document, to a file beside a page outside it) and, while offline, to any address outside:
  // called after the click's event is over. Empty: links load in the page as it allows.
  void SetLinkFollower(std::function<void(const QUrl &)> follower) {
    FLinkFollower = std::move(follower);
  }
  void NavigateBlank();
  // Offline from "BrowseOffline", Silent off.
  void ApplyBrowserOptions();
  // Showing connects the status text to the hint line; hiding first goes to "about:blank" and
  // disconnects it.
  void SetPaneVisible(bool visible);

  bool Offline() const;
  bool Silent() const;
  // The address shown or being loaded ("about:blank" when none).
  QString LocationURL() const;

  void CppWebBrowser1StatusTextChange(const QString &text);

  // The address a composed path or typed address is loaded from.
  static QUrl AddressToUrl(const QString &address);

  QWidget *Panel1 = nullptr;
  IWebBrowserControl *CppWebBrowser1 = nullptr;

 private:
  bool Load(const QUrl &url, bool offline, bool silent);
  // Whether a link the user follows in the page goes to the link follower instead.
  bool TakeOverLink(const QUrl &url);

  __TViewerOptions *FOptions;
  std::shared_ptr<const TServedSite> FSite;
  std::function<void(const QUrl &)> FLinkFollower;
  bool FOffline = true;
  bool FSilent = false;
};
