#pragma once

// The free tier's capabilities and upsell as the purchase route reads them.
//
//   std::optional<FreeVpnCapabilities> caps = co_await _freeCapabilities(scope);
//   std::optional<FreeUpsell> upsell = co_await loadFreeUpsell();
//
// _freeCapabilities asks the free tier's "capabilities" for the scope's account (none: the
// account signed in now) and waits at most kFreeCapabilitiesBound; no data, a failure, the
// time-out or any error give none. With a scope the request is dropped once the scope is no
// longer current.
//
// loadFreeUpsell reads the capabilities of the account signed in now and answers their
// upsell as the purchase route may show it (upsellForRoute), or none.

#include <chrono>
#include <optional>

#include "app/models/free_tier/free_upsell.h"
#include "app/models/free_tier/free_vpn_capabilities.h"
#include "app/services/call_results/account_request_scope.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

inline constexpr std::chrono::seconds kFreeCapabilitiesBound{8};

toolkit::async::Task<std::optional<FreeVpnCapabilities>> _freeCapabilities(std::optional<AccountRequestScope> scope);

toolkit::async::Future<std::optional<FreeUpsell>> loadFreeUpsell();

}  // namespace korvel::app
