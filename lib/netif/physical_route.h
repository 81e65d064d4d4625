#pragma once

// The physical network's default route: the one the tunnel's own traffic (its carrier to the
// server, the local network's DNS) must leave by. Callers join each route of their table
// with its interface's facts; the rule is the same for the runner and the tunnel core.
//
// A candidate is an IPv4 default route ("0.0.0.0/0") whose interface has a non-zero index,
// is up, is neither a loopback nor this product's own adapter, and, when it is of a tunnel
// type, has a gateway: a tunnel's on-link default belongs to some other VPN. Best first:
// not of a tunnel type, then with a gateway, then the smaller route metric plus interface
// metric (summed in 64 bits, so no sum wraps round), then the smaller interface index, then
// the earlier in table order.
//
//   std::vector<RouteFacts> routes = ...;                  // joined with their interfaces
//   if (auto best = choosePhysicalRoute(routes)) use(routes[*best].interfaceIndex);

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "lib/netif/interface_type.h"
#include "lib/netstack/ip/ip_address.h"

namespace korvel::netif {

// One route of a table with what the rule needs of its interface.
struct RouteFacts {
  std::uint32_t interfaceIndex = 0;
  netstack::IpVersion family = netstack::IpVersion::v4;
  std::uint8_t prefixLength = 0;
  bool hasGateway = false;  // the next hop is an address, not on-link
  std::uint32_t routeMetric = 0;
  std::uint32_t interfaceMetric = 0;  // 0 where the system has none
  bool up = false;                    // the interface is operationally up (connected)
  bool loopback = false;
  bool tunnel = false;  // isTunnelType of the interface's type
  bool ours = false;    // the interface is one of this product's adapters
};

// The index of the best candidate in `routes`; nothing when there is none.
std::optional<std::size_t> choosePhysicalRoute(std::span<const RouteFacts> routes);

// An interface that can carry a network of its own, whatever its routes: up, neither a
// loopback nor of a tunnel type, and not ours.
constexpr bool carriesOwnNetwork(InterfaceType type, bool up, bool ours) {
  return up && !ours && type != InterfaceType::softwareLoopback && !isTunnelType(type);
}

}  // namespace korvel::netif
