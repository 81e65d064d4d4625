/*
 * A single pass keeps the best row so far and asks for an interface's metric only once its route's
 * prefix has matched. The result is an index into the caller's span, or nothing when no usable
 * route matches.
 */
#include "platform/win/iphelper/route_choice.h"

namespace korvel::platform::win {

std::optional<std::size_t> chooseRoute(std::span<const RouteRow> routes, const netstack::IpAddress& destination,
                                       const UsableInterfaceMetric& interfaceMetric) {
  std::optional<std::size_t> best;
  std::uint8_t bestLength = 0;
  std::uint32_t bestCost = 0;
  for (std::size_t i = 0; i < routes.size(); ++i) {
    const auto& route = routes[i];
    if (!route.destination.contains(destination)) continue;
    const auto metric = interfaceMetric(route.luid);
    if (!metric) continue;
    // A wrapped sum would make the costliest route look like the cheapest.
    const std::uint32_t cost = saturatingMetricSum(route.metric, *metric);
    // Strictly better only, so an earlier row keeps a tie.
    if (!best || route.destination.length > bestLength ||
        (route.destination.length == bestLength && cost < bestCost)) {
      best = i;
      bestLength = route.destination.length;
      bestCost = cost;
    }
  }
  return best;
}

}  // namespace korvel::platform::win
