#include "TWebContentSchemeHandler.h"

#include <QBuffer>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

TWebContentSchemeHandler::TWebContentSchemeHandler(QObject *parent)
    : QWebEngineUrlSchemeHandler(parent) {}

void TWebContentSchemeHandler::RegisterScheme() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  // Each host is an origin of its own. The scheme is neither local (it may not read files) nor
  // secure (a page of a document gets none of the powers of a secure context).
  QWebEngineUrlScheme scheme(WebContentScheme);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  scheme.setFlags({});
  QWebEngineUrlScheme::registerScheme(scheme);
}

void TWebContentSchemeHandler::requestStarted(QWebEngineUrlRequestJob *job) {
  if (job->requestMethod() != QByteArrayLiteral("GET")) {
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
    return;
  }
  // A page asks only for addresses of its own site: one from another origin is refused.
  const QUrl initiator = job->initiator();
  if (!initiator.isEmpty() && initiator.host() != job->requestUrl().host()) {
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
    return;
  }
  QByteArray data;
  QByteArray mimeType;
  if (!FSource || !FSource(job->requestUrl(), data, mimeType)) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  auto *buffer = new QBuffer(job);
  buffer->setData(data);
  buffer->open(QIODevice::ReadOnly);
  job->reply(mimeType, buffer);
}
