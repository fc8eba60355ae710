#pragma once

#include <QList>
#include <QPair>
#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>

class TWebRequestPolicy;

// Holds every request of the control's pages to the policy; what the policy refuses is blocked
// before it starts. Keeps the latest decisions, so that a refusal can be looked into.
class TWebRequestInterceptor : public QWebEngineUrlRequestInterceptor {
  Q_OBJECT
 public:
  // policy is not owned and outlives the interceptor.
  explicit TWebRequestInterceptor(const TWebRequestPolicy *policy, QObject *parent = nullptr);

  void interceptRequest(QWebEngineUrlRequestInfo &info) override;

  using TDecision = QPair<QUrl, bool>;  // the address and whether it was let through
  const QList<TDecision> &Decisions() const { return FDecisions; }
  void ClearDecisions() { FDecisions.clear(); }

 private:
  static constexpr int MaxDecisions = 256;
  const TWebRequestPolicy *FPolicy;
  QList<TDecision> FDecisions;
};
