#pragma once

// The shared VPN capacity calls: the capacity available for a price, a pending capacity
// request polled until it settles, and its cancellation. Account requests for a scope
// captured when the call starts (or the caller's), without a repeat after a token refresh;
// none of them raises, and none records a failure: the screens behind them poll and read
// only whether an answer came.
//
//   GET    /shared-vpn/capacity?pricing_id=<id>       sharedCapacity               -> optional
//   GET    /shared-vpn/capacity-requests/<id>         sharedCapacityRequest        -> DataOrFailure
//   DELETE /shared-vpn/capacity-requests/<id>         cancelSharedCapacityRequest  -> accepted
//
//   DataOrFailure<SharedCapacityRequest> polled = co_await sharedCapacityRequest({.requestId = 7});
//   if (polled.code() == "gone") ... the sheet closes ...

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "app/models/shared_capacity.h"
#include "app/services/call_results/account_request_scope.h"
#include "app/services/call_results/data_or_failure.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

inline constexpr std::size_t kSharedCapacityReplyBytes = 32 * 1024;
// The code of a capacity request the server no longer knows (404).
inline constexpr const char* kCapacityRequestGone = "gone";

struct SharedCapacityArgs {
  std::string pricingId;
  std::optional<AccountRequestScope> accountScope;
  CurrencyTest isCurrent;
};

struct SharedCapacityRequestArgs {
  std::int64_t requestId = 0;
  std::optional<AccountRequestScope> accountScope;
  CurrencyTest isCurrent;
};

// None for an answer without a "data" object, any error and a superseded account.
toolkit::async::Task<std::optional<SharedCapacity>> sharedCapacity(SharedCapacityArgs args);

// The translated "unexpected_error" for every failure: with the code "gone" for a 404,
// without a code for an unreadable answer and every other error (also a superseded
// account). Unrecorded.
toolkit::async::Task<DataOrFailure<SharedCapacityRequest>> sharedCapacityRequest(SharedCapacityRequestArgs args);

// True when the server accepted the deletion; false on any error.
toolkit::async::Task<bool> cancelSharedCapacityRequest(SharedCapacityRequestArgs args);

}  // namespace korvel::app
