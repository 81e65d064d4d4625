#pragma once

// The speed-test scheduler's feed of measurement requests: GET "/measurement-requests" for
// the signed-in account (bearer token, the scope's guard, 10 s time-outs). The answer is the
// decoded body as it came (no envelope); none while signed out (nothing is sent), when the
// scope or the caller's test failed by the time the answer came, and on any failure.
//
//   std::optional<json::Json> feed = co_await getMeasurementRequests({.accountScope = scope});

#include <cstddef>
#include <optional>

#include "app/services/call_results/account_request_scope.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

struct GetMeasurementRequestsArgs {
  std::optional<AccountRequestScope> accountScope;
  CurrencyTest isCurrent;
};

inline constexpr std::size_t kMeasurementRequestsBytes = 256 * 1024;

toolkit::async::Task<std::optional<json::Json>> getMeasurementRequests(GetMeasurementRequestsArgs args = {});

}  // namespace korvel::app
