#pragma once

#include <QString>
#include <QUrl>

// Every "may this page load that?" decision of the browser control, in one place. Pages come
// from documents and are untrusted: offline, nothing leaves the machine; online or not, a
// file: request is granted only inside the page's own folder (the private temporary folder a
// composed page sits in, or the folder of a linked file shown where it lies).
class TWebRequestPolicy {
 public:
  void SetOffline(bool offline) { FOffline = offline; }
  bool Offline() const { return FOffline; }

  // The folder (and what lies below it) whose files pages may load; empty: no file at all.
  void SetPageFolder(const QString &folder);
  const QString &PageFolder() const { return FPageFolder; }
  // The folder of url when it is a local file, else empty.
  static QString FolderOf(const QUrl &url);

  // Whether a request for url may go ahead.
  bool Allows(const QUrl &url) const;

 private:
  bool AllowsFile(const QUrl &url) const;

  bool FOffline = true;
  // Canonical, ending in "/"; empty when no folder is granted.
  QString FPageFolder;
};
