#pragma once

// VPNProtocolType: the nineteen protocol kinds in catalogue order. Each kind has its stored
// name (kept in the preferences), its backend name (on the wire) and its display label.
//
//   for (VPNProtocolType t : allVpnProtocolTypes()) menu.add(displayName(t));
//   std::optional<VPNProtocolType> t = vpnProtocolTypeFromName(prefs->getString(...));

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace korvel::app {

enum class VPNProtocolType {
  korvel,
  korvelDraxo,
  wireguard,
  socks5,
  vlessXhttp,
  shadowsocks,
  outlineVpn,
  vless,
  v2ray,
  xray,
  openvpn,
  hysteria,
  lightway,
  strongswan,
  ikev2Ipsec,
  openconnect,
  softether,
  pptp,
  trustTunnel,
};

inline constexpr std::size_t kVpnProtocolTypeCount = 19;

// Every kind in catalogue order.
const std::array<VPNProtocolType, kVpnProtocolTypeCount>& allVpnProtocolTypes();

// The stored name: "korvel", "korvelDraxo", "vlessXhttp", ...
std::string_view vpnProtocolTypeName(VPNProtocolType type);
// "korvel", "korvel-draxo", "vless-xhttp", ...
std::string_view backendName(VPNProtocolType type);
// "KorvelVPN", "KorvelVPN DRAXO", "VLESS 2.0", ...
std::string_view displayName(VPNProtocolType type);
// The engine's name: the backend name, except "vless" for the XHTTP kind.
std::string_view engineProtocolName(VPNProtocolType type);

// "VPNProtocolType." followed by the stored name.
std::string toString(VPNProtocolType type);

// The kind whose stored name equals `name` exactly; none otherwise.
std::optional<VPNProtocolType> vpnProtocolTypeFromName(std::string_view name);

}  // namespace korvel::app
