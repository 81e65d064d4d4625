#pragma once

// Whether a tunnel configuration routes IPv6 itself: a WireGuard "AllowedIPs" line with an
// IPv6 range, or an OpenVPN "redirect-gateway" line with the "ipv6" flag. When it does, the
// bridge leaves IPv6 alone; otherwise it blackholes IPv6 so traffic cannot pass beside the
// tunnel.
//
//   ConfigCarriesRealIPv6("[Peer]\nAllowedIPs = 0.0.0.0/0, ::/0\n") == true
//   ConfigCarriesRealIPv6("redirect-gateway def1\n") == false
//
// Only a line's key is matched (its first letters, in any case); comment lines ("#", ";")
// and every other key, "Address" included, are passed over.

#include <string_view>

namespace korvel::runner {

bool ConfigCarriesRealIPv6(std::string_view configuration);

}  // namespace korvel::runner
