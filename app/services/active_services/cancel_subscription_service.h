#pragma once

// cancelSubscriptionService: cancels (deletes) one service of the account, POST
// "<base>/services/<id>/cancel" (or "/delete-pending" for the service's unpaid order) through
// the account request, bounded by 30 s, with the cancel-reason body (none when there is no
// reason and no comment). The answer's message on 200; otherwise a failure with the answer's
// "message" (or "Unexpected response"), its "error_code" as the code. A refusal whose
// "error_code" has a text of its own (cancelServiceErrorText) shows that text. A call that
// stopped being current ends in the expected failure "account_superseded".
//
//   DataOrFailure<std::string> r = co_await cancelSubscriptionService({.serviceId = 42});
//   co_await cancelSubscriptionService({.serviceId = 42, .reason = "price", .comment = typed});

#include <cstdint>
#include <optional>
#include <string>

#include "app/services/call_results/account_request_scope.h"
#include "app/services/call_results/data_or_failure.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

struct CancelSubscriptionServiceArgs {
  std::int64_t serviceId = 0;
  // Sent as "reason" and "comment" when not blank (the comment cut to its byte limit).
  std::optional<std::string> reason;
  std::optional<std::string> comment;
  // Deletes the service's unpaid order instead of cancelling the service.
  bool pendingOrder = false;
  std::optional<AccountRequestScope> accountScope;
  CurrencyTest isCurrent;
};

inline constexpr time::Duration kCancelServiceBound = std::chrono::seconds(30);

toolkit::async::Task<DataOrFailure<std::string>> cancelSubscriptionService(CancelSubscriptionServiceArgs args);

}  // namespace korvel::app
