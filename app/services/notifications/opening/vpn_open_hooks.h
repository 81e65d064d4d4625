#pragma once

// The home page's two handler slots that the VPN open action (vpn_open_action.h) selects a
// service through: the page selects the named service (any of the account's, or only an owned
// one) and answers whether it did. With no home page mounted the slots are empty and the
// action's timer keeps waiting.
//
//   bool opened = pushSelectVpnHook && co_await pushSelectVpnHook(id, scope, isCurrent);

#include <functional>
#include <string>

#include "app/services/call_results/account_request_scope.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

// The service id, the account scope captured when the notification was opened and the
// opener's own currency check.
using VpnOpenHook = std::function<toolkit::async::Future<bool>(std::string serviceId, AccountRequestScope scope,
                                                               CurrencyTest isCurrent)>;

inline VpnOpenHook pushSelectVpnHook;
inline VpnOpenHook pushSelectOwnedVpnHook;

}  // namespace korvel::app
