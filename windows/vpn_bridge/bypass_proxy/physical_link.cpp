/*
 * Reads the IPv4 routes and the links over one rtnetlink connection, joins them by interface index
 * and lets the shared rule choose. Nothing is cached, so each call reflects the current network,
 * and a failed read gives the same empty result as having no suitable route.
 */
#include "windows/vpn_bridge/bypass_proxy/physical_link.h"

#include <map>
#include <vector>

#include "lib/netif/physical_route.h"
#include "lib/rtnl/connection.h"
#include "lib/rtnl/link_type.h"
#include "lib/text/ascii_case.h"

namespace korvel::runner::bypass {

std::optional<unsigned> PhysicalLinkIndex() {
  auto opened = rtnl::Connection::open();
  if (!opened.ok()) return std::nullopt;
  rtnl::Connection& rt = *opened.value;
  const auto routes = rt.routes(netstack::IpVersion::v4);
  const auto links = rt.links();
  if (!routes.ok() || !links.ok()) return std::nullopt;
  // Points into links.value, which must stay unchanged while the map is in use.
  std::map<int, const rtnl::Link*> byIndex;
  for (const rtnl::Link& link : links.value) byIndex.emplace(link.index, &link);
  std::vector<netif::RouteFacts> facts;
  facts.reserve(routes.value.size());
  for (const rtnl::Route& route : routes.value) {
    // One entry per route, even when its link is unknown, so the chosen position indexes facts
    // directly.
    netif::RouteFacts& f = facts.emplace_back();
    f.family = netstack::IpVersion::v4;
    f.prefixLength = route.prefixLength;
    f.hasGateway = route.gateway.has_value();
    f.routeMetric = route.priority;
    const auto found = byIndex.find(route.outputIndex);
    if (found == byIndex.end()) continue;  // index 0: never a candidate
    const rtnl::Link& link = *found->second;
    f.interfaceIndex = static_cast<std::uint32_t>(link.index);
    f.up = link.up();
    f.loopback = link.loopback();
    f.tunnel = netif::isTunnelType(rtnl::interfaceTypeOf(link));
    f.ours = text::startsWithIgnoringAsciiCase(link.name, "korvel");
  }
  const std::optional<std::size_t> best = netif::choosePhysicalRoute(facts);
  if (!best) return std::nullopt;
  return facts[*best].interfaceIndex;
}

}  // namespace korvel::runner::bypass
