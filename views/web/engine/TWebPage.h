#pragma once

#include <QWebEnginePage>
#include <functional>

class TWebRequestPolicy;

// A page of the browser control: it refuses what a document's page may not do on its own
// (javascript: addresses, navigations the policy forbids, new windows, permissions, file system
// access, full screen, protocol handlers). While silent it shows none of its dialogs; otherwise
// it shows its first MaxDialogs and drops the rest, so that a page cannot hold the window with
// a loop of alerts.
class TWebPage : public QWebEnginePage {
  Q_OBJECT
 public:
  // policy is not owned and outlives the page.
  TWebPage(QWebEngineProfile *profile, const TWebRequestPolicy *policy, QObject *parent = nullptr);

  static constexpr int MaxDialogs = 3;

  void SetSilent(bool silent) { FSilent = silent; }
  // Asked first for each link the user follows in the main frame; true keeps the page.
  void SetLinkHandler(std::function<bool(const QUrl &)> handler) { FLinkHandler = std::move(handler); }
  bool Silent() const { return FSilent; }
  // How many of the page's dialogs were dropped.
  int SuppressedDialogs() const { return FSuppressedDialogs; }

 protected:
  bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
  QWebEnginePage *createWindow(WebWindowType type) override;
  void javaScriptAlert(const QUrl &securityOrigin, const QString &msg) override;
  bool javaScriptConfirm(const QUrl &securityOrigin, const QString &msg) override;
  bool javaScriptPrompt(const QUrl &securityOrigin, const QString &msg,
                        const QString &defaultValue, QString *result) override;
  QStringList chooseFiles(FileSelectionMode mode, const QStringList &oldFiles,
                          const QStringList &acceptedMimeTypes) override;

 private:
  // Whether the next dialog is dropped (counted as such) rather than shown.
  bool DropDialog();

  const TWebRequestPolicy *FPolicy;
  std::function<bool(const QUrl &)> FLinkHandler;
  int FShownDialogs = 0;
  bool FSilent = false;
  int FSuppressedDialogs = 0;
};
