#pragma once

// The interface type a Linux link is reported as, the one map for every layer that names
// links the way the interface tables do (the host port's LUIDs and rows, the tunnel core's
// platform):
//   - loopback: the software loopback;
//   - TUN and TAP devices and WireGuard links (the "tun" and "wireguard" kinds, and any link
//     without link-layer framing): proprietary virtual, as the adapter library's adapters are;
//   - GRE, GRE-TAP, ERSPAN, SIT, IP-in-IP, IPv6-in-IPv6 and VTI links, by kind or by their
//     ARPHRD type: tunnel;
//   - PPP: PPP; raw 802.11 links: wireless. A Wi-Fi station shows Ethernet framing to
//     rtnetlink and is Ethernet here, like any other link with Ethernet framing (veth,
//     bridges);
//   - anything else: other.
//
//   interfaceTypeOf(link);   // netif::InterfaceType::tunnel for a "gre" link

#include "lib/netif/interface_type.h"
#include "lib/rtnl/rtnl_types.h"

namespace korvel::rtnl {

netif::InterfaceType interfaceTypeOf(const Link& link);

}  // namespace korvel::rtnl
