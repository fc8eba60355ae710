#include "TWebBrowserControl.h"

#include <QWebEngineDownloadRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include "TWebPage.h"
#include "TWebRequestInterceptor.h"

TWebBrowserControl::TWebBrowserControl(QWidget *parent) : QWebEngineView(parent) {
  setObjectName(QStringLiteral("CppWebBrowser1"));
  setFocusPolicy(Qt::StrongFocus);
  // A profile without a storage name is off the record: everything stays in memory.
  FProfile = new QWebEngineProfile(this);
  FProfile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
  FProfile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
  FInterceptor = new TWebRequestInterceptor(&FPolicy, this);
  FProfile->setUrlRequestInterceptor(FInterceptor);
  connect(FProfile, &QWebEngineProfile::downloadRequested, this,
          [](QWebEngineDownloadRequest *download) { download->cancel(); });

  QWebEngineSettings *settings = FProfile->settings();
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
  settings->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
  settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
  settings->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
  settings->setAttribute(QWebEngineSettings::AllowGeolocationOnInsecureOrigins, false);
  settings->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
  settings->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
  settings->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);

  FPage = new TWebPage(FProfile, &FPolicy, this);
  setPage(FPage);
  connect(FPage, &QWebEnginePage::linkHovered, this, [this](const QString &link) {
    if (FStatusText) FStatusText(link);
  });
  connect(FPage, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo &info) {
    if (!FLoadFinished || info.status() == QWebEngineLoadingInfo::LoadStartedStatus) return;
    FLoadFinished(info.url(), info.status() == QWebEngineLoadingInfo::LoadSucceededStatus);
  });
}

TWebBrowserControl::~TWebBrowserControl() {
  // The page goes before its profile, which the web engine requires.
  delete FPage;
  FPage = nullptr;
  delete FProfile;
  FProfile = nullptr;
}

void TWebBrowserControl::SetSilent(bool silent) { FPage->SetSilent(silent); }

bool TWebBrowserControl::Silent() const { return FPage->Silent(); }

bool TWebBrowserControl::Navigate(const QUrl &url) {
  if (!url.isValid() ||
      url.scheme().compare(QLatin1String("javascript"), Qt::CaseInsensitive) == 0)
    return false;
  // The page may read files of its own folder only; a page from elsewhere reads none.
  if (url.isLocalFile())
    FPolicy.SetPageFolder(TWebRequestPolicy::FolderOf(url));
  else if (url.scheme().compare(QLatin1String("about"), Qt::CaseInsensitive) != 0)
    FPolicy.SetPageFolder(QString());
  if (!FPolicy.Allows(url)) return false;
  load(url);
  return true;
}

void TWebBrowserControl::RunJavaScript(const QString &script,
                                       std::function<void(const QVariant &)> done) {
  FPage->runJavaScript(script, [done = std::move(done)](const QVariant &result) {
    if (done) done(result);
  });
}
