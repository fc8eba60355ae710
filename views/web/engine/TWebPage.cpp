/*
 * Answers what a page asks for along three paths. Permission-like requests arrive as signals and
 * are refused by the constructor's connections, navigations and new windows come in as overridden
 * virtual calls, and dialogs pass through DropDialog before the base class may show them. The
 * dialog counters belong to the page object, so a new page starts again from zero.
 */
#include "TWebPage.h"

#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineRegisterProtocolHandlerRequest>

#include "TWebRequestPolicy.h"

TWebPage::TWebPage(QWebEngineProfile *profile, const TWebRequestPolicy *policy, QObject *parent)
    : QWebEnginePage(profile, parent), FPolicy(policy) {
  connect(this, &QWebEnginePage::featurePermissionRequested, this,
          [this](const QUrl &origin, Feature feature) {
            setFeaturePermission(origin, feature, PermissionDeniedByUser);
          });
  connect(this, &QWebEnginePage::fileSystemAccessRequested, this,
          [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
  connect(this, &QWebEnginePage::fullScreenRequested, this,
          [](QWebEngineFullScreenRequest request) { request.reject(); });
  connect(this, &QWebEnginePage::registerProtocolHandlerRequested, this,
          [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
}

bool TWebPage::DropDialog() {
  // With MaxDialogs at 3, a page that is not silent and raises 502 dialogs shows 3 and has 499
  // counted here; a silent page has all 502 counted.
  if (FSilent || FShownDialogs >= MaxDialogs) {
    ++FSuppressedDialogs;
    return true;
  }
  ++FShownDialogs;
  return false;
}

bool TWebPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) {
  if (url.scheme().compare(QLatin1String("javascript"), Qt::CaseInsensitive) == 0) return false;
  // The handler is asked before the policy, so a link it takes is not loaded even if the policy
  // would allow it. Links in subframes and other kinds of navigation go straight to the policy.
  if (isMainFrame && type == NavigationTypeLinkClicked && FLinkHandler && FLinkHandler(url))
    return false;
  return FPolicy->Allows(url);
}

QWebEnginePage *TWebPage::createWindow(WebWindowType type) {
  // Pop-ups and "open in new window" have no window to go to.
  return nullptr;
}

void TWebPage::javaScriptAlert(const QUrl &securityOrigin, const QString &msg) {
  if (DropDialog()) return;
  QWebEnginePage::javaScriptAlert(securityOrigin, msg);
}

bool TWebPage::javaScriptConfirm(const QUrl &securityOrigin, const QString &msg) {
  if (DropDialog()) return false;
  return QWebEnginePage::javaScriptConfirm(securityOrigin, msg);
}

bool TWebPage::javaScriptPrompt(const QUrl &securityOrigin, const QString &msg,
                                const QString &defaultValue, QString *result) {
  // Dropped, the prompt reads as cancelled: result stays untouched and the script gets null.
  if (DropDialog()) return false;
  return QWebEnginePage::javaScriptPrompt(securityOrigin, msg, defaultValue, result);
}

QStringList TWebPage::chooseFiles(FileSelectionMode mode, const QStringList &oldFiles,
                                  const QStringList &acceptedMimeTypes) {
  if (DropDialog()) return {};
  return QWebEnginePage::chooseFiles(mode, oldFiles, acceptedMimeTypes);
}
