#include "app/services/protocols/vpn_protocol_factory.h"

#include <algorithm>
#include <string>
#include <utility>

#include "app/services/protocols/draxo_vpn_protocol.h"
#include "lib/text/trimmed_lower.h"

namespace korvel::app {

namespace {

// Names the backend and older data use for a kind besides its backend name.
constexpr std::pair<std::string_view, VPNProtocolType> kAliases[] = {
    {"korvel", VPNProtocolType::korvel},
    {"amnezia-awg2", VPNProtocolType::korvel},
    {"amnezia-awg3", VPNProtocolType::korvel},
    {"amneziawg3", VPNProtocolType::korvel},
    {"amneziawg-3", VPNProtocolType::korvel},
    {"awg3", VPNProtocolType::korvel},
    {"amneziawg2", VPNProtocolType::korvel},
    {"amneziawg-2", VPNProtocolType::korvel},
    {"awg2", VPNProtocolType::korvel},
    {"korvelvpn", VPNProtocolType::korvel},
    {"wg", VPNProtocolType::wireguard},
    {"socks", VPNProtocolType::socks5},
    {"shadow-socks", VPNProtocolType::shadowsocks},
    {"ss", VPNProtocolType::shadowsocks},
    {"outline", VPNProtocolType::outlineVpn},
    {"outline-vpn", VPNProtocolType::outlineVpn},
    {"vless-reality", VPNProtocolType::vless},
    {"v2-ray", VPNProtocolType::v2ray},
    {"x-ray", VPNProtocolType::xray},
    {"open-vpn", VPNProtocolType::openvpn},
    {"hysteria", VPNProtocolType::hysteria},
    {"hysteria2", VPNProtocolType::hysteria},
    {"hy2", VPNProtocolType::hysteria},
    {"strong-swan", VPNProtocolType::strongswan},
    {"ikev2-ipsec", VPNProtocolType::ikev2Ipsec},
    {"ikev2", VPNProtocolType::ikev2Ipsec},
    {"ipsec", VPNProtocolType::ikev2Ipsec},
    {"open-connect", VPNProtocolType::openconnect},
    {"anyconnect", VPNProtocolType::openconnect},
    {"softether-openvpn", VPNProtocolType::softether},
    {"soft-ether", VPNProtocolType::softether},
    {"trust-tunnel", VPNProtocolType::trustTunnel},
};

}  // namespace

std::optional<VPNProtocolType> VPNProtocolFactory::typeFromBackendName(std::string_view text) {
  const std::string key = text::unicodeTrimmedAsciiLower(text);
  if (key.empty()) return std::nullopt;
  for (const auto& [alias, type] : kAliases) {
    if (alias == key) return type;
  }
  for (VPNProtocolType type : allVpnProtocolTypes()) {
    if (backendName(type) == key) return type;
  }
  return std::nullopt;
}

std::optional<VPNProtocolType> VPNProtocolFactory::typeFromServiceProtocol(const ServiceProtocol& entry) {
  const std::string client = entry.effectiveClientProtocol();
  const std::optional<std::string> server = entry.effectiveServerImplementation();
  if (client == "openvpn" && server == "softether") return VPNProtocolType::softether;
  if (client == "ikev2-ipsec" && server == "strongswan") return VPNProtocolType::strongswan;
  if (std::optional<VPNProtocolType> byId = typeFromBackendName(entry.identifier())) return byId;
  return typeFromBackendName(entry.name());
}

bool VPNProtocolFactory::isProtocolSupportedOnPlatform(VPNProtocolType type) {
  switch (type) {
    case VPNProtocolType::lightway:
    case VPNProtocolType::strongswan:
    case VPNProtocolType::ikev2Ipsec:
    case VPNProtocolType::openconnect:
    case VPNProtocolType::pptp:
    case VPNProtocolType::trustTunnel:
      return false;
    default:
      return true;
  }
}

bool VPNProtocolFactory::isProtocolSupportedOnCurrentPlatform(VPNProtocolType type) {
  if (type == VPNProtocolType::korvelDraxo && DraxoVPNProtocol::nativeMissing()) return false;
  return isProtocolSupportedOnPlatform(type);
}

bool VPNProtocolFactory::isXrayEngineProtocol(VPNProtocolType type) {
  switch (type) {
    case VPNProtocolType::xray:
    case VPNProtocolType::v2ray:
    case VPNProtocolType::vless:
    case VPNProtocolType::vlessXhttp:
    case VPNProtocolType::shadowsocks:
    case VPNProtocolType::outlineVpn:
    case VPNProtocolType::socks5:
      return true;
    default:
      return false;
  }
}

}  // namespace korvel::app
