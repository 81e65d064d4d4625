/*
 * Parses text as an IP literal and accepts or refuses it by address class. Both text checks end in
 * globalUnicast, so a change there alters both.
 */
#include "native/draxo/core/profile/node_address.h"

#include <cstddef>
#include <optional>

namespace korvel::core::draxo {

bool globalUnicast(const netstack::IpAddress& address) {
  const netstack::IpAddress ip = address.unmapped();
  return !ip.isUnspecified() && !ip.isLimitedBroadcast() && !ip.isLoopback() && !ip.isMulticast() &&
         !ip.isLinkLocal();
}

bool validNodeHost(std::string_view host) {
  const std::optional<netstack::IpAddress> ip = netstack::IpAddress::parse(host);
  return ip && globalUnicast(*ip);
}

bool publicIPv6(std::string_view text) {
  const std::optional<netstack::IpAddress> ip = netstack::IpAddress::parse(text);
  if (!ip || !ip->isV6() || ip->unmapped().isV4() || !globalUnicast(*ip)) return false;
  // The mask clears the lowest bit, so first bytes 0xfc and 0xfd both match, while 0xfe stays 0xfe
  // and does not.
  const bool uniqueLocal = (std::to_integer<unsigned>(ip->bytes()[0]) & 0xfe) == 0xfc;
  return !uniqueLocal;
}

}  // namespace korvel::core::draxo
