#include "windows/vpn_bridge/routes/interface_lookup.h"

#include <algorithm>
#include <charconv>

#include "lib/text/utf8.h"
#include "platform/win/iphelper/route_choice.h"
#include "platform/win/text/ansi_code_page.h"

namespace korvel::runner::routes {

namespace pw = platform::win;

bool IsGatewayDefaultRoute(const pw::RouteRow& row) {
  return row.destination.length == 0 && row.destination.address.isV4() && row.destination.address.isUnspecified() &&
         !row.nextHop.isUnspecified();
}

pw::InterfaceLuid ResolveInterfaceLuid(pw::IpHelperPort& ip, std::string_view name) {
  if (name.empty()) return 0;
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
  if (const auto luid = ip.aliasToLuid(pw::utf8FromAnsi(name)); luid.ok()) return luid.value;
  return 0;
}

std::optional<std::uint32_t> Ipv4InterfaceMetric(pw::IpHelperPort& ip, pw::InterfaceLuid luid) {
  const auto entry = ip.ipInterfaceEntry(luid, pw::IpFamily::ipv4);
  if (!entry.ok()) return std::nullopt;
  return entry.value.metric;
}

std::optional<std::size_t> CheapestGatewayDefaultRoute(pw::IpHelperPort& ip, const std::vector<pw::RouteRow>& routes) {
  std::optional<std::size_t> best;
  std::uint32_t bestCost = 0;
  for (std::size_t i = 0; i < routes.size(); ++i) {
    const auto& row = routes[i];
    if (!IsGatewayDefaultRoute(row)) continue;
    const auto interfaceMetric = Ipv4InterfaceMetric(ip, row.luid);
    const std::uint32_t cost = interfaceMetric ? pw::saturatingMetricSum(row.metric, *interfaceMetric) : row.metric;
    if (!best || cost < bestCost) {
      best = i;
      bestCost = cost;
    }
  }
  return best;
}

pw::InterfaceLuid FindDefaultRouteInterface(pw::IpHelperPort& ip, std::string* alias) {
  if (alias) alias->clear();
  pw::InterfaceLuid chosen = 0;
  if (const auto table = ip.routeTable(pw::IpFamily::ipv4); table.ok()) {
    if (const auto best = CheapestGatewayDefaultRoute(ip, table.value)) chosen = table.value[*best].luid;
  }
  if (chosen == 0) {
    if (const auto interfaces = ip.interfaceTable(); interfaces.ok()) {
      for (const auto& row : interfaces.value) {
        if (row.operUp && row.type != pw::InterfaceType::softwareLoopback) {
          chosen = row.luid;
          break;
        }
      }
    }
  }
  if (chosen != 0 && alias) {
    if (const auto name = ip.luidToAlias(chosen); name.ok()) *alias = pw::ansiFromUtf8(name.value);
  }
  return chosen;
}

pw::InterfaceLuid FindLoopbackInterface(pw::IpHelperPort& ip) {
  if (const auto luid = ip.aliasToLuid(kLoopbackAlias); luid.ok()) return luid.value;
  if (const auto interfaces = ip.interfaceTable(); interfaces.ok()) {
    for (const auto& row : interfaces.value) {
      if (row.type == pw::InterfaceType::softwareLoopback) return row.luid;
    }
  }
  return 0;
}

}  // namespace korvel::runner::routes
