#pragma once

// IpPrefix: an address and a prefix length, the destination of a route; the network stack's
// one prefix type (lib/netstack/ip/ip_prefix.h).
//
//   IpPrefix half{*netstack::IpAddress::parse("128.0.0.0"), 1};
//   half.contains(*netstack::IpAddress::parse("203.0.113.9"));   // true
//   IpPrefix{*netstack::IpAddress::parse("10.0.0.1"), 8}.hostBitsClear();   // false

#include "lib/netstack/ip/ip_prefix.h"

namespace korvel::platform::win {

using IpPrefix = netstack::IpPrefix;

}  // namespace korvel::platform::win
