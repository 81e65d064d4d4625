#pragma once

// getServiceHistory: every service the account has had, GET "<base>/services/history" as the
// caller's account request, with "lang" = the language code when one is given.
//
//   DataOrFailure<std::vector<ServiceHistoryItem>> history =
//       co_await getServiceHistory({.accountScope = scope, .isCurrent = mounted, .languageCode = "de"});
//
// The list is "data", or "data"."services"; elements that are not objects and items without
// an id are left out. A failed token refresh gives its text (or the translated
// "unauthorized_please_try_again"), a call that stopped being current "account_superseded",
// anything else the translated "service_history_error".

#include <optional>
#include <string>
#include <vector>

#include "app/services/server_family/service_history_item.h"
#include "app/services/call_results/account_request_scope.h"
#include "app/services/call_results/data_or_failure.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

struct GetServiceHistoryArgs {
  AccountRequestScope accountScope;
  // Empty counts as current.
  CurrencyTest isCurrent;
  std::optional<std::string> languageCode;
};

toolkit::async::Task<DataOrFailure<std::vector<ServiceHistoryItem>>> getServiceHistory(GetServiceHistoryArgs args);

}  // namespace korvel::app
