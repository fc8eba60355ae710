#include "TWebBrowserControl.h"

#include <QWebEngineDownloadRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include "TWebContentSchemeHandler.h"
#include "TWebPage.h"
#include "TWebRequestInterceptor.h"

namespace {

// What the web engine must know before it starts: the scheme pages are served under, and the
// switches that keep its own traffic down. WebRTC never offers local addresses (online pages
// included); the engine does no networking of its own in the background. Whether a page may
// reach the network at all is decided per page while the program runs (the request policy and
// the network gate of the pane), so that "BrowseOffline" can change at any time.
void PrepareEngine() {
  static bool prepared = false;
  if (prepared) return;
  prepared = true;
  TWebContentSchemeHandler::RegisterScheme();
  QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  for (const char *flag : {"--force-webrtc-ip-handling-policy=default_public_interface_only",
                           "--disable-background-networking", "--disable-domain-reliability",
                           "--disable-component-update", "--no-pings"}) {
    if (flags.contains(flag)) continue;
    if (!flags.isEmpty()) flags += ' ';
    flags += flag;
  }
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}

}  // namespace

TWebBrowserControl::TWebBrowserControl(QWidget *parent) : QWebEngineView(parent) {
  PrepareEngine();
  setObjectName(QStringLiteral("CppWebBrowser1"));
  setFocusPolicy(Qt::StrongFocus);
  // A profile without a storage name is off the record: everything stays in memory.
  FProfile = new QWebEngineProfile(this);
  FProfile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
  FProfile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
  FInterceptor = new TWebRequestInterceptor(&FPolicy, this);
  FProfile->setUrlRequestInterceptor(FInterceptor);
  FSchemeHandler = new TWebContentSchemeHandler(this);
  FProfile->installUrlSchemeHandler(WebContentScheme, FSchemeHandler);
  connect(FProfile, &QWebEngineProfile::downloadRequested, this,
          [](QWebEngineDownloadRequest *download) { download->cancel(); });

  QWebEngineSettings *settings = FProfile->settings();
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
  settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
  settings->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
  settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
  settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
  settings->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
  settings->setAttribute(QWebEngineSettings::AllowGeolocationOnInsecureOrigins, false);
  settings->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
  settings->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
  settings->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
  settings->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);

  ReplacePage();
}

TWebBrowserControl::~TWebBrowserControl() {
  // Pages go before their profile, which the web engine requires.
  for (const QPointer<TWebPage> &page : FRetiredPages) delete page.data();
  delete FPage;
  FPage = nullptr;
  delete FProfile;
  FProfile = nullptr;
}

void TWebBrowserControl::ReplacePage() {
  TWebPage *old = FPage;
  FPage = new TWebPage(FProfile, &FPolicy, this);
  FPage->SetSilent(FSilent);
  FPage->SetLinkHandler([this](const QUrl &url) { return FLinkHandler && FLinkHandler(url); });
  FPageUsed = false;
  connect(FPage, &QWebEnginePage::linkHovered, this, [this](const QString &link) {
    if (FStatusText) FStatusText(link);
  });
  connect(FPage, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo &info) {
    if (!FLoadFinished || info.status() == QWebEngineLoadingInfo::LoadStartedStatus) return;
    FLoadFinished(info.url(), info.status() == QWebEngineLoadingInfo::LoadSucceededStatus);
  });
  setPage(FPage);
  if (!old) return;
  // The old page is gone from the view at once and ends with its renderer; it is deleted once
  // control is back in the event loop, since this may run inside one of its own calls (a
  // dialog it shows).
  old->disconnect(this);
  old->triggerAction(QWebEnginePage::Stop);
  FRetiredPages.removeAll(nullptr);
  FRetiredPages.append(old);
  old->deleteLater();
}

void TWebBrowserControl::SetSilent(bool silent) {
  FSilent = silent;
  FPage->SetSilent(silent);
}

bool TWebBrowserControl::Silent() const { return FSilent; }

void TWebBrowserControl::SetLinkHandler(TLinkHandler handler) { FLinkHandler = std::move(handler); }

int TWebBrowserControl::DroppedDialogs() const { return FPage->SuppressedDialogs(); }

void TWebBrowserControl::SetContentSource(TContentSource source) {
  FSchemeHandler->SetSource(std::move(source));
}

bool TWebBrowserControl::Navigate(const QUrl &url) {
  if (!url.isValid() ||
      url.scheme().compare(QLatin1String("javascript"), Qt::CaseInsensitive) == 0)
    return false;
  if (!FPolicy.Allows(url)) return false;
  const bool blank = url.scheme().compare(QLatin1String("about"), Qt::CaseInsensitive) == 0 &&
                     url.path() == QLatin1String("blank");
  // A page that was never given an address holds nothing and serves the next address; any
  // other is replaced.
  if (FPageUsed) ReplacePage();
  if (blank) return true;
  FPageUsed = true;
  load(url);
  return true;
}

void TWebBrowserControl::RunJavaScript(const QString &script,
                                       std::function<void(const QVariant &)> done) {
  FPage->runJavaScript(script, [done = std::move(done)](const QVariant &result) {
    if (done) done(result);
  });
}
