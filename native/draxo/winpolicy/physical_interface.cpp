#include "native/draxo/winpolicy/physical_interface.h"

#include <algorithm>
#include <vector>

namespace korvel::core::winpolicy {

namespace {

bool candidate(const Route& route, std::uint64_t adapterLuid) {
  if (route.PrefixLength != 0 || !route.Connected || route.InterfaceIndex == 0) return false;
  if (adapterLuid != 0 && route.InterfaceLUID == adapterLuid) return false;
  // A tunnel without a next hop is some other VPN's point-to-point default: never ours.
  if (route.IsTunnel && !route.HasGateway) return false;
  return true;
}

std::uint64_t metricSum(const Route& route) {
  return std::uint64_t{route.RouteMetric} + std::uint64_t{route.IfaceMetric};
}

}  // namespace

std::optional<std::uint32_t> PhysicalInterface(std::span<const Route> routes, std::uint64_t adapterLuid) {
  std::vector<const Route*> candidates;
  for (const auto& route : routes) {
    if (candidate(route, adapterLuid)) candidates.push_back(&route);
  }
  if (candidates.empty()) return std::nullopt;
  std::stable_sort(candidates.begin(), candidates.end(), [](const Route* a, const Route* b) {
    if (a->IsTunnel != b->IsTunnel) return !a->IsTunnel;
    if (a->HasGateway != b->HasGateway) return a->HasGateway;
    if (metricSum(*a) != metricSum(*b)) return metricSum(*a) < metricSum(*b);
    return a->InterfaceIndex < b->InterfaceIndex;
  });
  return candidates.front()->InterfaceIndex;
}

}  // namespace korvel::core::winpolicy
