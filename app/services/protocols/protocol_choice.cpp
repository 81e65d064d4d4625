// Protocol choice rules the screens share: the protocol after a location change, and the
// kind that closes the leading group of a protocol menu.

#include <algorithm>

#include "app/services/protocols/vpn_protocol_factory.h"

namespace korvel::app {

std::optional<VPNProtocolType> VPNProtocolFactory::resolveProtocolAfterLocationChange(const ActiveService& service,
                                                                                      VPNProtocolType before) {
  const std::vector<VPNProtocolType> available = availableProtocolsForService(service);
  const auto has = [&](VPNProtocolType kind) { return std::find(available.begin(), available.end(), kind) != available.end(); };
  if (has(before)) return before;
  if (before == VPNProtocolType::korvel && has(VPNProtocolType::vless)) return VPNProtocolType::vless;
  return resolvePreferredProtocol(service, before);
}

std::optional<VPNProtocolType> VPNProtocolFactory::lastLeadingProtocol(const std::vector<VPNProtocolType>& types) {
  const std::vector<VPNProtocolType>& leading = leadingProtocols();
  std::optional<VPNProtocolType> last;
  bool other = false;
  for (VPNProtocolType kind : types) {
    if (std::find(leading.begin(), leading.end(), kind) != leading.end()) {
      last = kind;
    } else {
      other = true;
    }
  }
  return other ? last : std::nullopt;
}

}  // namespace korvel::app
