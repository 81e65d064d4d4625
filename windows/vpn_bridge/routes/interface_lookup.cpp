/*
 * Turns names, route tables and interface tables into interface LUIDs, with 0 standing for no
 * match. The physical default route is chosen by joining each route with its interface's facts and
 * handing the list to the shared rule. The default interface search builds on that choice and
 * falls back to the interface table alone.
 */
#include "windows/vpn_bridge/routes/interface_lookup.h"

#include <algorithm>
#include <charconv>
#include <map>

#include "lib/netif/physical_route.h"
#include "lib/text/utf8.h"
#include "platform/win/text/ansi_code_page.h"
#include "windows/vpn_bridge/routes/own_adapters.h"

namespace korvel::runner::routes {

namespace pw = platform::win;

bool IsGatewayDefaultRoute(const pw::RouteRow& row) {
  return row.destination.length == 0 && row.destination.address.isV4() && row.destination.address.isUnspecified() &&
         !row.nextHop.isUnspecified();
}

pw::InterfaceLuid ResolveInterfaceLuid(pw::IpHelperPort& ip, std::string_view name) {
  if (name.empty()) return 0;
  // A number that is zero, too large or no known index falls through to the alias lookups, so an
  // adapter named "2024" can still be found.
  if (std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    pw::InterfaceIndex index = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), index);
    if (error == std::errc() && index != 0) {
      if (const auto luid = ip.indexToLuid(index); luid.ok()) return luid.value;
    }
  }
  if (text::isValidUtf8(name)) {
    if (const auto luid = ip.aliasToLuid(name); luid.ok()) return luid.value;
  }
  // Also tried for valid UTF-8 that matched no alias, since ANSI bytes can happen to form valid
  // UTF-8.
  if (const auto luid = ip.aliasToLuid(pw::utf8FromAnsi(name)); luid.ok()) return luid.value;
  return 0;
}

std::optional<std::uint32_t> Ipv4InterfaceMetric(pw::IpHelperPort& ip, pw::InterfaceLuid luid) {
  const auto entry = ip.ipInterfaceEntry(luid, pw::IpFamily::ipv4);
  if (!entry.ok()) return std::nullopt;
  return entry.value.metric;
}

std::optional<std::size_t> PhysicalDefaultRoute(pw::IpHelperPort& ip, const std::vector<pw::RouteRow>& routes) {
  const auto interfaces = ip.interfaceTable();
  if (!interfaces.ok()) return std::nullopt;
  std::map<pw::InterfaceLuid, const pw::InterfaceRow*> byLuid;
  // The map points into `interfaces.value`, which must stay alive and unchanged while the facts
  // are built.
  for (const auto& row : interfaces.value) byLuid.emplace(row.luid, &row);
  std::vector<netif::RouteFacts> facts;
  facts.reserve(routes.size());
  for (const auto& route : routes) {
    // An entry is added for every route, even one skipped below, because the index chosen among
    // the facts is used as an index into `routes`.
    netif::RouteFacts& f = facts.emplace_back();
    f.family = route.destination.address.version();
    f.prefixLength = route.destination.length;
    f.hasGateway = !route.onLink();
    f.routeMetric = route.metric;
    const auto found = byLuid.find(route.luid);
    // Only default routes are worth the interface's metric; a route of an interface that
    // is gone keeps index 0 and never counts.
    if (found == byLuid.end() || f.prefixLength != 0) continue;
    const pw::InterfaceRow& row = *found->second;
    f.interfaceIndex = row.index;
    f.up = row.operUp;
    f.loopback = row.type == pw::InterfaceType::softwareLoopback;
    f.tunnel = netif::isTunnelType(row.type);
    f.ours = IsOwnAdapter(row);
    f.interfaceMetric = Ipv4InterfaceMetric(ip, route.luid).value_or(0);
  }
  return netif::choosePhysicalRoute(facts);
}

pw::InterfaceLuid FindDefaultRouteInterface(pw::IpHelperPort& ip, std::string* alias) {
  if (alias) alias->clear();
  pw::InterfaceLuid chosen = 0;
  if (const auto table = ip.routeTable(pw::IpFamily::ipv4); table.ok()) {
    if (const auto best = PhysicalDefaultRoute(ip, table.value)) chosen = table.value[*best].luid;
  }
  // Covers both an unreadable route table and one without a physical default route. The first
  // match in table order wins; metrics are not compared here.
  if (chosen == 0) {
    if (const auto interfaces = ip.interfaceTable(); interfaces.ok()) {
      for (const auto& row : interfaces.value) {
        if (netif::carriesOwnNetwork(row.type, row.operUp, IsOwnAdapter(row))) {
          chosen = row.luid;
          break;
        }
      }
    }
  }
  if (chosen != 0 && alias) {
    // When the alias cannot be read the interface is still returned and the alias stays empty.
    if (const auto name = ip.luidToAlias(chosen); name.ok()) *alias = pw::ansiFromUtf8(name.value);
  }
  return chosen;
}

pw::InterfaceLuid FindLoopbackInterface(pw::IpHelperPort& ip) {
  if (const auto luid = ip.aliasToLuid(kLoopbackAlias); luid.ok()) return luid.value;
  // The type search serves systems where the loopback interface goes by another alias.
  if (const auto interfaces = ip.interfaceTable(); interfaces.ok()) {
    for (const auto& row : interfaces.value) {
      if (row.type == pw::InterfaceType::softwareLoopback) return row.luid;
    }
  }
  return 0;
}

}  // namespace korvel::runner::routes
