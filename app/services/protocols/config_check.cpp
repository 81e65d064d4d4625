// The one entry through which a decoded configuration text of any kind is checked, and the
// last adjustment of OpenVPN-family texts before they are handed out.

#include "app/services/protocols/draxo_vpn_protocol.h"
#include "app/services/protocols/vpn_protocol_factory.h"

namespace korvel::app {

bool VPNProtocolFactory::isValidConfigForProtocol(VPNProtocolType type, MaybeText text) {
  if (!text) return false;
  switch (type) {
    case VPNProtocolType::korvel:
      return isValidKorvelConfig(text);
    case VPNProtocolType::korvelDraxo:
      return DraxoVPNProtocol::hasEnvelope(text) || DraxoVPNProtocol::isEnrollmentDescriptor(text);
    case VPNProtocolType::wireguard:
      return isValidWireGuardConfig(text);
    case VPNProtocolType::socks5:
      return _isValidSocksConfig(*text);
    case VPNProtocolType::vlessXhttp:
    case VPNProtocolType::shadowsocks:
    case VPNProtocolType::outlineVpn:
    case VPNProtocolType::vless:
    case VPNProtocolType::v2ray:
    case VPNProtocolType::xray:
      return _isValidProxyConfig(type, *text);
    case VPNProtocolType::openvpn:
    case VPNProtocolType::softether:
      return _isValidSafeOpenVpnProfile(text);
    case VPNProtocolType::hysteria:
      return _isValidHysteriaConfig(*text);
    case VPNProtocolType::openconnect:
    case VPNProtocolType::pptp:
      return !_isBlank(text);
    case VPNProtocolType::lightway:
      // Accepted only with its CA certificate, through the entry's own lookup.
      return false;
    case VPNProtocolType::strongswan:
    case VPNProtocolType::ikev2Ipsec:
      return _isValidIkeV2CredentialsJson(text);
    case VPNProtocolType::trustTunnel:
      return trustTunnelConfigFromRaw(text).has_value();
  }
  return false;
}

std::string VPNProtocolFactory::_withMobileSafeMtu(VPNProtocolType type, std::string config) {
  if (type == VPNProtocolType::openvpn || type == VPNProtocolType::softether) {
    return applyMobileSafeOpenVpnMtu(std::move(config));
  }
  return config;
}

}  // namespace korvel::app
