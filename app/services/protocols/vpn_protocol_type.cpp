#include "app/services/protocols/vpn_protocol_type.h"

namespace korvel::app {

namespace {

struct KindNames {
  std::string_view name;
  std::string_view backend;
  std::string_view display;
};

constexpr std::array<KindNames, kVpnProtocolTypeCount> kNames{{
    {"korvel", "korvel", "KorvelVPN"},
    {"korvelDraxo", "korvel-draxo", "KorvelVPN DRAXO"},
    {"wireguard", "wireguard", "WireGuard"},
    {"socks5", "socks5", "SOCKS5"},
    {"vlessXhttp", "vless-xhttp", "VLESS 2.0"},
    {"shadowsocks", "shadowsocks", "Shadowsocks"},
    {"outlineVpn", "outline-vpn", "Outline"},
    {"vless", "vless", "VLESS"},
    {"v2ray", "v2ray", "V2Ray"},
    {"xray", "xray", "Xray"},
    {"openvpn", "openvpn", "OpenVPN"},
    {"hysteria", "hysteria", "Hysteria 2"},
    {"lightway", "lightway", "Lightway"},
    {"strongswan", "strongswan", "IKEv2/IPsec (strongSwan server)"},
    {"ikev2Ipsec", "ikev2-ipsec", "IKEv2/IPsec"},
    {"openconnect", "openconnect", "OpenConnect"},
    {"softether", "softether", "SoftEther VPN"},
    {"pptp", "pptp", "PPTP"},
    {"trustTunnel", "trusttunnel", "TrustTunnel"},
}};

const KindNames& names(VPNProtocolType type) { return kNames[static_cast<std::size_t>(type)]; }

}  // namespace

const std::array<VPNProtocolType, kVpnProtocolTypeCount>& allVpnProtocolTypes() {
  static constexpr auto kAll = [] {
    std::array<VPNProtocolType, kVpnProtocolTypeCount> all{};
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<VPNProtocolType>(i);
    return all;
  }();
  return kAll;
}

std::string_view vpnProtocolTypeName(VPNProtocolType type) { return names(type).name; }
std::string_view backendName(VPNProtocolType type) { return names(type).backend; }
std::string_view displayName(VPNProtocolType type) { return names(type).display; }

std::string_view engineProtocolName(VPNProtocolType type) {
  return type == VPNProtocolType::vlessXhttp ? std::string_view("vless") : backendName(type);
}

std::string toString(VPNProtocolType type) { return "VPNProtocolType." + std::string(names(type).name); }

std::optional<VPNProtocolType> vpnProtocolTypeFromName(std::string_view name) {
  for (VPNProtocolType type : allVpnProtocolTypes()) {
    if (names(type).name == name) return type;
  }
  return std::nullopt;
}

}  // namespace korvel::app
