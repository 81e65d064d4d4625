#pragma once

// Ipv6Blackhole: the bridge's IPv6 block, an on-link "::/0" on the loopback interface, so
// IPv6 traffic cannot leave around an IPv4-only tunnel. It remembers whether the bridge
// installed the route, so that removing it never takes away one that was there before.
//
//   Ipv6Blackhole blackhole;
//   blackhole.BlockIpv6ViaLoopback(ip);      // an outside tool's tunnel
//   blackhole.BlockIpv6ViaLoopback(ip, cancelled);   // the Draxo path: only its own route
//   blackhole.RemoveIpv6Blackhole(ip);

#include "platform/win/iphelper/iphelper_port.h"
#include "windows/vpn_bridge/routes/default_gateway.h"

namespace korvel::runner::routes {

class Ipv6Blackhole {
 public:
  // With a cancel check (the Draxo connect), the loopback interface must have an index and
  // the route counts as the bridge's only when this call made it; without one, a route that
  // was there already counts too.
  bool BlockIpv6ViaLoopback(platform::win::IpHelperPort& ip, const CancelCheck& cancelled = {});
  // True when nothing remains to remove.
  bool RemoveIpv6Blackhole(platform::win::IpHelperPort& ip);

  // The loopback interface that carries the blackhole (0: not remembered).
  platform::win::InterfaceLuid ipv6BlackholeInterface = 0;
  // True while a blackhole route the bridge installed exists.
  bool ipv6BlackholeSet = false;
};

}  // namespace korvel::runner::routes
