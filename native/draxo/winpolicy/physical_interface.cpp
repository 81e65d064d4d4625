#include "native/draxo/winpolicy/physical_interface.h"

#include <vector>

#include "lib/netif/physical_route.h"

namespace korvel::core::winpolicy {

std::optional<std::uint32_t> PhysicalInterface(std::span<const Route> routes, std::uint64_t adapterLuid) {
  std::vector<netif::RouteFacts> facts;
  facts.reserve(routes.size());
  for (const auto& route : routes) {
    // Every record is an IPv4 route read with its interface's entry; loopbacks were left out.
    facts.push_back({.interfaceIndex = route.InterfaceIndex,
                     .family = netstack::IpVersion::v4,
                     .prefixLength = route.PrefixLength,
                     .hasGateway = route.HasGateway,
                     .routeMetric = route.RouteMetric,
                     .interfaceMetric = route.IfaceMetric,
                     .up = route.Connected,
                     .tunnel = route.IsTunnel,
                     .ours = adapterLuid != 0 && route.InterfaceLUID == adapterLuid});
  }
  const auto best = netif::choosePhysicalRoute(facts);
  if (!best) return std::nullopt;
  return routes[*best].InterfaceIndex;
}

}  // namespace korvel::core::winpolicy
