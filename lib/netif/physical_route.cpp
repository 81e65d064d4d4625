/*
 * Picks the default route in one pass over the table: candidate() filters the rows, and better()
 * compares each survivor with the best so far.
 */
#include "lib/netif/physical_route.h"

namespace korvel::netif {

namespace {

bool candidate(const RouteFacts& route) {
  if (route.family != netstack::IpVersion::v4 || route.prefixLength != 0) return false;
  if (route.interfaceIndex == 0 || !route.up || route.loopback || route.ours) return false;
  return !route.tunnel || route.hasGateway;
}

std::uint64_t cost(const RouteFacts& route) {
  return std::uint64_t{route.routeMetric} + std::uint64_t{route.interfaceMetric};
}

// Strictly better: a tie keeps the earlier row.
bool better(const RouteFacts& a, const RouteFacts& b) {
  // Each test decides only where the two routes differ, so cost never outweighs the earlier ones:
  // a physical route at 50 + 25 = 75 beats a tunnel at 0.
  if (a.tunnel != b.tunnel) return !a.tunnel;
  if (a.hasGateway != b.hasGateway) return a.hasGateway;
  if (cost(a) != cost(b)) return cost(a) < cost(b);
  return a.interfaceIndex < b.interfaceIndex;
}

}  // namespace

std::optional<std::size_t> choosePhysicalRoute(std::span<const RouteFacts> routes) {
  std::optional<std::size_t> best;
  for (std::size_t i = 0; i < routes.size(); ++i) {
    if (!candidate(routes[i])) continue;
    if (!best || better(routes[i], routes[*best])) best = i;
  }
  return best;
}

}  // namespace korvel::netif
