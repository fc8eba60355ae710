/*
 * Shows web pages in an embedded browser control taken from a separately loaded module; without
 * the module the frame stays usable but its loads return false. Navigate and ShowSite both end in
 * Load, which sets the network gate and the control's modes before the page starts. FSite holds
 * the site whose pages are being shown, and the control's content requests are answered from it
 * alone. Links the user follows pass through TakeOverLink, which either leaves them to the page or
 * hands them to FLinkFollower.
 */
#include "TFrame_WebBrowser.h"

#include <QTimer>
#include <QVBoxLayout>

#include "HintLine.h"
#include "IWebBrowserControl.h"
#include "MsgBox.h"
#include "TNetworkGate.h"
#include "TServedSite.h"
#include "TWebEngineModule.h"
#include "__TViewerOptions.h"

TFrame_WebBrowser::TFrame_WebBrowser(__TViewerOptions *options, QWidget *parent)
    : TViewerFrame(parent), FOptions(options) {
  setObjectName(QStringLiteral("Frame_WebBrowser"));
  setFocusPolicy(Qt::StrongFocus);
  auto *frameLayout = new QVBoxLayout(this);
  frameLayout->setContentsMargins(0, 0, 0, 0);
  Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  frameLayout->addWidget(Panel1);
  auto *panelLayout = new QVBoxLayout(Panel1);
  panelLayout->setContentsMargins(0, 0, 0, 0);

  if (IWebBrowserControlFactory *factory = TWebEngineModule::Factory()) {
    CppWebBrowser1 = factory->CreateControl(Panel1);
    panelLayout->addWidget(CppWebBrowser1->Widget());
    setFocusProxy(CppWebBrowser1->Widget());
    CppWebBrowser1->SetOffline(FOffline);
    CppWebBrowser1->SetSilent(FSilent);
    // FSite is looked up at each request, so replacing or dropping it takes effect at once,
    // without setting a new source.
    CppWebBrowser1->SetContentSource(
        [this](const QUrl &url, QByteArray &data, QByteArray &mimeType) {
          return FSite && FSite->Serve(url, data, mimeType);
        });
    CppWebBrowser1->SetLinkHandler([this](const QUrl &url) { return TakeOverLink(url); });
    TNetworkGate::SetClosed(FOffline);
  } else {
    MyTools::MsgBox(QStringLiteral("Fails to load the embedded web browser: ") +
                    TWebEngineModule::ErrorText());
  }
  hide();
}

TFrame_WebBrowser::~TFrame_WebBrowser() {
  // The handler captures this, and the control's widget is a child that outlives this destructor's
  // body.
  if (CppWebBrowser1) CppWebBrowser1->SetStatusTextHandler({});
}

QUrl TFrame_WebBrowser::AddressToUrl(const QString &address) {
  // A leading slash means a local path, so "/a b" becomes a file: address. Other text is kept if
  // it already has a scheme, and is otherwise completed as user input.
  if (address.startsWith(QLatin1Char('/'))) return QUrl::fromLocalFile(address);
  const QUrl url(address, QUrl::TolerantMode);
  if (url.isValid() && !url.scheme().isEmpty()) return url;
  return QUrl::fromUserInput(address);
}

bool TFrame_WebBrowser::Navigate(const QString &address, bool offline, bool silent) {
  FSite.reset();
  return Load(AddressToUrl(address), offline, silent);
}

bool TFrame_WebBrowser::ShowSite(std::shared_ptr<const TServedSite> site, const QString &path,
                                 bool offline, bool silent, const QString &fragment) {
  if (!site) return false;
  const QUrl url = site->Url(path, fragment);
  // The site is in place before loading starts, because the page's first request may need it. The
  // address was taken beforehand, since the move empties site.
  FSite = std::move(site);
  if (Load(url, offline, silent)) return true;
  FSite.reset();
  return false;
}

bool TFrame_WebBrowser::TakeOverLink(const QUrl &url) {
  if (!FLinkFollower) return false;
  const QString scheme = url.scheme().toLower();
  const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https");
  // Online, addresses outside load in the page as a browser would; everything else is ours.
  if (!FSite || (web && !FOffline)) return false;
  // A jump within the page shown stays in it.
  if (CppWebBrowser1 && url.adjusted(QUrl::RemoveFragment) ==
                            CppWebBrowser1->Url().adjusted(QUrl::RemoveFragment))
    return false;
  // The follower runs from the event loop, after the control's handler has returned, so it may
  // load another page. Passing this as context drops the call if the frame is gone, and the
  // follower is tested again because it may have been cleared meanwhile.
  QTimer::singleShot(0, this, [this, url] {
    if (FLinkFollower) FLinkFollower(url);
  });
  return true;
}

bool TFrame_WebBrowser::Load(const QUrl &url, bool offline, bool silent) {
  FOffline = offline;
  FSilent = silent;
  if (!CppWebBrowser1) return false;
  // The gate closes before the page starts and opens only for a page shown online.
  TNetworkGate::SetClosed(offline);
  CppWebBrowser1->SetOffline(offline);
  CppWebBrowser1->SetSilent(silent);
  return CppWebBrowser1->Navigate(url);
}

void TFrame_WebBrowser::NavigateBlank() { Navigate(QStringLiteral("about:blank"), true, false); }

void TFrame_WebBrowser::ApplyBrowserOptions() {
  // Without options the pane stays offline.
  FOffline = FOptions ? FOptions->BrowseOffline() : true;
  FSilent = false;
  if (!CppWebBrowser1) return;
  TNetworkGate::SetClosed(FOffline);
  CppWebBrowser1->SetOffline(FOffline);
  CppWebBrowser1->SetSilent(FSilent);
}

void TFrame_WebBrowser::SetPaneVisible(bool visible) {
  if (visible) {
    setVisible(true);
    if (CppWebBrowser1)
      CppWebBrowser1->SetStatusTextHandler(
          [this](const QString &text) { CppWebBrowser1StatusTextChange(text); });
    return;
  }
  // Blanking first ends the page, drops its site and closes the network gate, so nothing goes on
  // running in a hidden pane.
  NavigateBlank();
  setVisible(false);
  if (CppWebBrowser1) CppWebBrowser1->SetStatusTextHandler({});
}

bool TFrame_WebBrowser::Offline() const { return FOffline; }

bool TFrame_WebBrowser::Silent() const { return FSilent; }

QString TFrame_WebBrowser::LocationURL() const {
  const QUrl url = CppWebBrowser1 ? CppWebBrowser1->Url() : QUrl();
  return url.isEmpty() ? QStringLiteral("about:blank") : url.toString();
}

void TFrame_WebBrowser::CppWebBrowser1StatusTextChange(const QString &text) {
  MyTools::StatusSink().SetHintLine(text, false);
}
