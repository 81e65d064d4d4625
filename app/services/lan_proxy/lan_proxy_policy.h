#pragma once

// Who may use the LAN proxy and where it may connect to.
//
// The proxy serves devices on the local network, so it takes clients only from loopback,
// private and link-local ranges: a computer whose port is reachable from the internet must
// not become an open relay. Its destinations are any host except this computer's own
// loopback and link-local addresses (and "this host", 0.0.0.0/8 and ::), which would hand a
// console on the network the services that listen on this computer for itself alone, and
// except this computer's own addresses on any interface: through its LAN address a client
// would reach the same services, and the proxy itself, which it could chain through itself
// without end.
//
//   isOwnAddress(address, listInterfaceAddresses());   // one of this computer's addresses?
//
//   isLanProxyClient(peer)                         // accept the connection?
//   DestinationPolicy policy;                      // the standard refusals
//   policy.allows(address);
//   DestinationPolicy::widenedBy([](auto& a) { return a.isLoopback(); });   // tests' echo peers

#include <functional>
#include <vector>

#include "platform/toolkit/io/net/ip_address.h"

namespace korvel::app {

bool isLanProxyClient(const toolkit::io::net::IpAddress& peer);

// True when `address` is one of `own` (an IPv4-mapped IPv6 address counts as its IPv4 one).
bool isOwnAddress(const toolkit::io::net::IpAddress& address, const std::vector<toolkit::io::net::IpAddress>& own);

class DestinationPolicy {
 public:
  using Rule = std::function<bool(const toolkit::io::net::IpAddress&)>;

  // The standard policy.
  DestinationPolicy() = default;
  // The standard policy, and also whatever `extra` lets through.
  static DestinationPolicy widenedBy(Rule extra);

  bool allows(const toolkit::io::net::IpAddress& address) const;
  // What the standard policy refuses.
  static bool isOffLimits(const toolkit::io::net::IpAddress& address);

 private:
  Rule _extra;
};

}  // namespace korvel::app
