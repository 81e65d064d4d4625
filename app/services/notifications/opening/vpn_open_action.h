#pragma once

// VpnOpenAction: selecting one of the account's services on the home screen because a push
// message or an inbox item asked for it ("vpn:" + id). The home page may not be there yet,
// so the request is kept (for a signed-in owner also in the preference
// "pending_vpn_open_owned_v1" as {"id": ..., "owner": ...}, to survive a restart) and tried
// every 500 ms for up to 30 s through the home page's handler slots (vpn_open_hooks.h),
// while the app's root navigator (rootNavigatorKey) has a state. Once the home page selected
// the service, the record is removed (only while it is still this request's) and the root
// navigator returns to its first screen. A newer request replaces an older one; a request
// whose account is no longer the current one is dropped.
//
//   co_await VpnOpenAction::enqueue("42", scope);    // from a push message or an inbox item
//   co_await VpnOpenAction::restore();               // at start, after the other restores

#include <optional>
#include <string>
#include <vector>

#include "app/services/call_results/account_request_scope.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

class VpnOpenAction {
 public:
  static constexpr const char* kPendingKey = "pending_vpn_open_owned_v1";
  static constexpr time::Duration kRetryPeriod = std::chrono::milliseconds(500);
  static constexpr int kMaxTicks = 60;

  // Completes once the action started (its record written) or was refused; a failed write
  // of the record fails it. The scope defaults to one captured now; `isCurrent` is the
  // caller's own currency check (empty: always current).
  static toolkit::async::Future<void> enqueue(std::string serviceId, std::optional<AccountRequestScope> scope = std::nullopt,
                                              CurrencyTest isCurrent = {});
  // Re-issues the signed-in owner's pending record of an earlier run.
  static toolkit::async::Future<void> restore();

  // Whether an action is current and its timer running (tests and logs).
  static bool retrying();
  // Cancels the timer and forgets the action (tests; before their executor goes).
  static void reset();
};

// The id when exactly one of the account's own service ids equals it; else none.
std::optional<std::string> ownedVpnOpenTarget(const std::string& id, const std::vector<std::string>& ownIds);

}  // namespace korvel::app
