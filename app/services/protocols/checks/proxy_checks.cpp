// PLACEHOLDER for the proxy family's checks (share links, proxy engine documents and SOCKS
// settings). Until they are built every proxy configuration is refused, so no proxy kind
// counts as configured from a full configuration and none is started with an unchecked text.

#include "app/services/protocols/vpn_protocol_factory.h"

namespace korvel::app {

bool VPNProtocolFactory::_isValidProxyConfig(VPNProtocolType type, std::string_view text) {
  (void)type;
  (void)text;
  return false;
}

bool VPNProtocolFactory::_isValidSocksConfig(std::string_view text) {
  (void)text;
  return false;
}

}  // namespace korvel::app
