#pragma once

#include <QList>
#include <QPointer>
#include <QWebEngineView>
#include <functional>

#include "IWebBrowserControl.h"
#include "TWebRequestPolicy.h"

class QWebEngineProfile;
class TWebContentSchemeHandler;
class TWebPage;
class TWebRequestInterceptor;

// The embedded browser control: a web view with a profile of its own that is off the record
// (no cookies, cache or history on disk), a request interceptor that applies the policy, the
// handler that serves the program's own pages from memory, and a page that refuses what a
// document's page may not do. Every address shown gets a page of its own.
class TWebBrowserControl : public QWebEngineView, public IWebBrowserControl {
  Q_OBJECT
 public:
  explicit TWebBrowserControl(QWidget *parent = nullptr);
  ~TWebBrowserControl() override;

  QWidget *Widget() override { return this; }
  void SetOffline(bool offline) override { FPolicy.SetOffline(offline); }
  bool Offline() const override { return FPolicy.Offline(); }
  void SetSilent(bool silent) override;
  bool Silent() const override;
  bool Navigate(const QUrl &url) override;
  void SetContentSource(TContentSource source) override;
  int DroppedDialogs() const override;
  void SetLinkHandler(TLinkHandler handler) override;
  QUrl Url() const override { return url(); }
  void SetStatusTextHandler(std::function<void(const QString &)> handler) override {
    FStatusText = std::move(handler);
  }
  void SetLoadFinishedHandler(std::function<void(const QUrl &, bool)> handler) override {
    FLoadFinished = std::move(handler);
  }
  void RunJavaScript(const QString &script, std::function<void(const QVariant &)> done) override;

  const TWebRequestPolicy &Policy() const { return FPolicy; }
  TWebRequestInterceptor *Interceptor() const { return FInterceptor; }
  TWebPage *Page() const { return FPage; }
  QWebEngineProfile *Profile() const { return FProfile; }

 private:
  // Shows a new page in place of the one shown, which is discarded.
  void ReplacePage();

  TWebRequestPolicy FPolicy;
  TWebContentSchemeHandler *FSchemeHandler = nullptr;
  bool FSilent = false;
  TLinkHandler FLinkHandler;
  bool FPageUsed = false;
  QList<QPointer<TWebPage>> FRetiredPages;
  QWebEngineProfile *FProfile = nullptr;
  TWebRequestInterceptor *FInterceptor = nullptr;
  TWebPage *FPage = nullptr;
  std::function<void(const QString &)> FStatusText;
  std::function<void(const QUrl &, bool)> FLoadFinished;
};
