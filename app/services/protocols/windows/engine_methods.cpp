#include "app/services/protocols/windows/engine_methods.h"

#include "app/services/protocols/vpn_protocol_factory.h"

namespace korvel::app {

std::optional<EngineMethods> engineMethodsFor(VPNProtocolType type) {
  if (VPNProtocolFactory::isXrayEngineProtocol(type)) return EngineMethods{"connect", "status", "disconnect"};
  switch (type) {
    case VPNProtocolType::wireguard:
      return EngineMethods{"wireguardConnect", "wireguardStatus", "wireguardDisconnect"};
    case VPNProtocolType::korvel:
      return EngineMethods{"korvelConnect", "korvelStatus", "korvelDisconnect"};
    case VPNProtocolType::openvpn:
    case VPNProtocolType::softether:
      return EngineMethods{"openvpnConnect", "status", "openvpnDisconnect"};
    case VPNProtocolType::hysteria:
      return EngineMethods{"hysteriaConnect", "hysteriaStatus", "hysteriaDisconnect"};
    default:
      return std::nullopt;
  }
}

}  // namespace korvel::app
