/*
 * Answers best-route questions for an address given as text, by parsing it and asking the IP
 * helper port. A failed parse or lookup becomes 0 or a not-found result, so callers learn that
 * there is no answer but not why.
 */
#include "windows/vpn_bridge/draxo/connect/route_lookup.h"

namespace korvel::runner {

namespace {

std::optional<netstack::IpAddress> ipv4Of(std::string_view text) {
  auto address = netstack::IpAddress::parse(text);
  // IPv6 text parses too, but is turned away here like text that is no address.
  if (!address || !address->isV4()) return std::nullopt;
  return address;
}

}  // namespace

platform::win::InterfaceIndex BestInterfaceForIpv4(platform::win::IpHelperPort& ip, std::string_view address) {
  const auto destination = ipv4Of(address);
  if (!destination) return 0;
  const auto best = ip.bestInterface(*destination);
  return best.ok() ? best.value : 0;
}

platform::win::InterfaceLuid BestRouteInterfaceLuid(platform::win::IpHelperPort& ip, std::string_view address) {
  const auto destination = ipv4Of(address);
  if (!destination) return 0;
  const auto best = ip.bestRoute(*destination);
  return best.ok() ? best.value.route.luid : 0;
}

BestIpv4Route BestIpv4RouteTo(platform::win::IpHelperPort& ip, std::string_view address) {
  const auto destination = ipv4Of(address);
  if (!destination) return {};
  const auto best = ip.bestRoute(*destination);
  if (!best.ok()) return {};
  platform::win::InterfaceIndex index = best.value.route.index;
  // An index of 0 means the route names its interface by LUID only, so the index is converted from
  // that; if this fails too, the route counts as not found.
  if (index == 0) {
    const auto converted = ip.luidToIndex(best.value.route.luid);
    if (converted.ok()) index = converted.value;
  }
  if (index == 0) return {};
  BestIpv4Route route{.found = true, .index = index};
  const auto& hop = best.value.route.nextHop;
  if (hop.isV4() && !hop.isUnspecified()) route.nextHop = hop.toString();
  return route;
}

}  // namespace korvel::runner
