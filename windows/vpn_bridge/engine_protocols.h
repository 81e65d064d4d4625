#pragma once

// The protocol texts each engine owns in `VpnBridge::activeProtocol`. An engine's status
// and disconnect read and reset only a tunnel recorded under one of its own texts.

#include <string_view>

namespace korvel::runner {

inline constexpr std::string_view kOpenVpnProtocol = "openvpn";

// The Xray family, compared exactly: "xray", "v2ray", "vless", "shadowsocks",
// "outline-vpn", "socks5" (VLESS over XHTTP arrives as "vless").
bool IsXrayFamilyProtocol(std::string_view protocol);

// The tunnels the channel's general "status" and "disconnect" answer for: the Xray family
// and OpenVPN.
bool IsGenericEngineProtocol(std::string_view protocol);

}  // namespace korvel::runner
