/*
 * Blocks the requests the policy refuses and records each decision, allowed or not.
 */
#include "TWebRequestInterceptor.h"

#include "TWebRequestPolicy.h"

TWebRequestInterceptor::TWebRequestInterceptor(const TWebRequestPolicy *policy, QObject *parent)
    : QWebEngineUrlRequestInterceptor(parent), FPolicy(policy) {}

void TWebRequestInterceptor::interceptRequest(QWebEngineUrlRequestInfo &info) {
  const bool allowed = FPolicy->Allows(info.requestUrl());
  if (!allowed) info.block(true);
  // Dropping the oldest entry first keeps the list at 256 or fewer.
  if (FDecisions.size() >= MaxDecisions) FDecisions.removeFirst();
  FDecisions.append({info.requestUrl(), allowed});
}
