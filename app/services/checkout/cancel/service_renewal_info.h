#pragma once

// getServiceRenewalInfo: the renewal information of one service of the account, GET
// "<base>/services/<id>/renewal-info" as the account's request bound to the scope and the
// caller's test. Success is HTTP 200 with "status" "success" and an object under "data";
// otherwise the body's "message", or the translated "unexpected_error". A request that
// threw: a failed token refresh gives its text (or "unauthorized_please_try_again"), an HTTP
// error the body's "message" or its status's text, any other error its text; one whose
// account changed gives the untranslated "account_superseded" as text and code. An empty id
// fails with "service_id is required" before any request. It never throws.
//
//   DataOrFailure<ServiceRenewalInfo> info = co_await getServiceRenewalInfo({.serviceId = "42", .accountScope = scope});

#include <optional>
#include <string>

#include "app/services/call_results/account_request_scope.h"
#include "app/services/call_results/data_or_failure.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

// The renewal information of one service as the backend gives it; the renewal screens read
// what they show from it.
struct ServiceRenewalInfo {
  json::Json data = json::Json::object();

  // None unless the value is an object.
  static std::optional<ServiceRenewalInfo> fromJson(const json::Json& value);
};

struct GetServiceRenewalInfoArgs {
  std::string serviceId;
  // None: captured when the call starts.
  std::optional<AccountRequestScope> accountScope;
  CurrencyTest isCurrent;
};

toolkit::async::Task<DataOrFailure<ServiceRenewalInfo>> getServiceRenewalInfo(GetServiceRenewalInfoArgs args);

}  // namespace korvel::app
