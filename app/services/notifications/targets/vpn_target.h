#pragma once

// The VPN target of a push message or an inbox item: "vpn:" and a service id of one to
// nineteen digits without a leading zero; it selects that service on the home screen. A
// local notification never carries one.
//
//   vpnOpenServiceId("vpn:42") == "42"

#include <optional>
#include <string>
#include <string_view>

namespace korvel::app::vpn_target {

inline constexpr std::string_view kVpnPrefix = "vpn:";

std::optional<std::string> vpnOpenServiceId(std::string_view payload);

}  // namespace korvel::app::vpn_target
