#pragma once

// What the opening of a push notification that names a VPN reaches of the mounted home page:
// the page selects the named service (any of the account's, or only an owned one) and answers
// whether it did. With no home page mounted the hooks are empty: the VPN is not opened.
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
