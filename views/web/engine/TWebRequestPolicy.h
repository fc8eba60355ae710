#pragma once

#include <QUrl>

// Every "may this page load that?" decision of the browser control, in one place. Pages come
// from documents and are untrusted. They read what the program serves them (WebContentScheme,
// which answers only for the shown page's own files) and never a file: address; offline,
// nothing else leaves the machine.
class TWebRequestPolicy {
 public:
  void SetOffline(bool offline) { FOffline = offline; }
  bool Offline() const { return FOffline; }

  // Whether a request for url may go ahead.
  bool Allows(const QUrl &url) const;

 private:
  bool FOffline = true;
};
