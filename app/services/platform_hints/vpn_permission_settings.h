#pragma once

// openVpnPermissionSettings: opens the system's VPN settings, offered after a start was
// refused for lack of VPN permission. Each settings address ("ms-settings:network-vpn" here)
// goes to the URL launcher in its default mode, in order; the first that opens answers
// true. A launch that fails or throws moves on to the next; none opened answers false. Never
// fails.
//
//   bool opened = co_await openVpnPermissionSettings();

#include <string>
#include <vector>

#include "platform/toolkit/async/future.h"

namespace korvel::app {

// The system's VPN settings pages, tried in order.
const std::vector<std::string>& vpnPermissionSettingsAddresses();

toolkit::async::Future<bool> openVpnPermissionSettings();

}  // namespace korvel::app
