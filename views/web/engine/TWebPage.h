#pragma once

#include <QWebEnginePage>

class TWebRequestPolicy;

// A page of the browser control: it refuses what a document's page may not do on its own
// (javascript: addresses, navigations the policy forbids, new windows, permissions, file system
// access, full screen, protocol handlers) and, while silent, shows none of its dialogs.
class TWebPage : public QWebEnginePage {
  Q_OBJECT
 public:
  // policy is not owned and outlives the page.
  TWebPage(QWebEngineProfile *profile, const TWebRequestPolicy *policy, QObject *parent = nullptr);

  void SetSilent(bool silent) { FSilent = silent; }
  bool Silent() const { return FSilent; }
  // How many of the page's dialogs were suppressed while silent.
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
  const TWebRequestPolicy *FPolicy;
  bool FSilent = false;
  int FSuppressedDialogs = 0;
};
