#pragma once

// VPNProtocolFactory: what is known about protocol kinds beyond their names — the aliases
// the backend and older data use, which kinds run here, whether a text is a usable
// WireGuard profile, and which kinds a service declares.

#include <optional>
#include <string_view>
#include <vector>

#include "app/models/active_service.h"
#include "app/services/protocols/vpn_protocol_type.h"

namespace korvel::app {

class VPNProtocolFactory {
 public:
  // Trimmed and lower-cased, then looked up among the aliases and the backend names.
  static std::optional<VPNProtocolType> typeFromBackendName(std::string_view text);

  // Thirteen kinds run on this platform; the other six are only known.
  static bool isProtocolSupportedOnPlatform(VPNProtocolType type);
  // As above, and the Draxo kind only while its native engine is not marked missing.
  static bool isProtocolSupportedOnCurrentPlatform(VPNProtocolType type);
  // The kinds the runner brings up through its Xray engine (the proxy family): xray,
  // v2ray, vless, VLESS over XHTTP, shadowsocks, outline and socks5.
  static bool isXrayEngineProtocol(VPNProtocolType type);

  // A complete WireGuard profile: an [Interface] with a private key and an address, and at
  // least one [Peer] with a public key, allowed addresses and an endpoint.
  static bool isValidWireGuardConfig(std::string_view text);

  // The kinds the service declares (its legacy WireGuard profile, its selected and main
  // protocol ids, its protocol entries) that it allows, once each, in display order.
  static std::vector<VPNProtocolType> declaredProtocolsForService(const ActiveService& service);

  // Display order: the Draxo kind first, then alphabetically by display label.
  static std::vector<VPNProtocolType> sortProtocolsForDisplay(std::vector<VPNProtocolType> types);
};

}  // namespace korvel::app
