/*
 * Finds the IPv4 gateway of the physical network, first in the route table and then in the
 * registry. Detection wraps the finder in cancellation checks, and the finder falls back to the
 * repair when the table offers no physical gateway. A mere lookup can therefore add default routes
 * to the system.
 */
#include "windows/vpn_bridge/routes/default_gateway.h"

#include <algorithm>
#include <variant>
#include <vector>

#include "lib/netif/physical_route.h"
#include "windows/vpn_bridge/routes/interface_lookup.h"
#include "windows/vpn_bridge/routes/interface_routes.h"
#include "windows/vpn_bridge/routes/own_adapters.h"

namespace korvel::runner::routes {

namespace pw = platform::win;

namespace {

// Looks at no interface, so a tunnel's default route with a gateway counts too and holds the
// repair back.
bool hasGatewayDefault(const std::vector<pw::RouteRow>& routes) {
  return std::any_of(routes.begin(), routes.end(), IsGatewayDefaultRoute);
}

std::string printableAscii(const std::string& text) {
  std::string kept;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 33 && byte <= 126) kept.push_back(c);
  }
  return kept;
}

}  // namespace

std::string ReadRegistryGateway(const pw::RegistryPort& registry, const std::string& key, const std::string& name) {
  const auto value = registry.queryValue(pw::RegistryHive::localMachine, key, name, 64 * 1024);
  if (value.error != 0 || pw::registryDataSize(value.value) < 2) return {};
  std::vector<std::string> strings;
  if (const auto* text = std::get_if<std::string>(&value.value)) {
    strings.push_back(*text);
  } else if (const auto* texts = std::get_if<std::vector<std::string>>(&value.value)) {
    strings = *texts;
  } else {
    return {};
  }
  for (const auto& s : strings) {
    const std::string candidate = printableAscii(s);
    const auto address = netstack::IpAddress::parse(candidate);
    if (address && address->isV4() && !address->isUnspecified()) return candidate;
  }
  return {};
}

bool RestoreMissingDefaultGatewayRoutes(pw::IpHelperPort& ip, pw::RegistryPort& registry, std::string* gateway) {
  if (gateway) gateway->clear();
  const auto table = ip.routeTable(pw::IpFamily::ipv4);
  // Only a default route actually seen stops the repair; an unreadable table does not.
  if (table.ok() && hasGatewayDefault(table.value)) return false;
  const auto interfaces = ip.interfaceTable();
  if (!interfaces.ok()) return false;
  bool made = false;
  std::uint32_t lowestMetric = 0;
  for (const auto& row : interfaces.value) {
    if (!netif::carriesOwnNetwork(row.type, row.operUp, IsOwnAdapter(row))) continue;
    const auto guid = ip.luidToGuid(row.luid);
    if (!guid.ok()) continue;
    const std::string key = pw::tcpipInterfaceKey(guid.value);
    std::string found = ReadRegistryGateway(registry, key, pw::kDefaultGatewayValue);
    if (found.empty()) found = ReadRegistryGateway(registry, key, pw::kDhcpDefaultGatewayValue);
    if (found.empty()) continue;
    if (AddInterfaceRoute(ip, row.luid, "0.0.0.0/0", found, 0) != 0) continue;
    const bool first = !made;
    made = true;
    const std::uint32_t metric = Ipv4InterfaceMetric(ip, row.luid).value_or(0);
    // Compared before `lowestMetric` is updated. With metrics 50, 25 and 35 the first gateway is
    // taken because the output is empty, the second replaces it, and the third does not. A metric
    // that cannot be read counts as 0 and so beats larger ones.
    if (gateway && (gateway->empty() || metric < lowestMetric)) *gateway = found;
    // `first` is needed because the lowest metric starts at 0, which no unsigned value can
    // undercut.
    if (first || metric < lowestMetric) lowestMetric = metric;
  }
  return made;
}

std::uint32_t FindDefaultGateway(pw::IpHelperPort& ip, pw::RegistryPort& registry, std::string& gateway) {
  gateway.clear();
  const auto table = ip.routeTable(pw::IpFamily::ipv4);
  if (!table.ok()) return table.error;
  // The rule puts routes with a gateway first: an on-link choice means none has one.
  if (const auto best = PhysicalDefaultRoute(ip, table.value); best && !table.value[*best].onLink()) {
    gateway = table.value[*best].nextHop.toString();
    return 0;
  }
  // The result is not passed on: 0 with an empty gateway means none was found, so callers must
  // look at the string.
  RestoreMissingDefaultGatewayRoutes(ip, registry, &gateway);
  return 0;
}

std::string DetectDefaultGateway(pw::IpHelperPort& ip, pw::RegistryPort& registry, std::uint32_t* status,
                                 const CancelCheck& cancelled) {
  std::uint32_t ignored = 0;
  std::uint32_t& out = status ? *status : ignored;
  // Set ahead of the lookup so that its early return below already carries the right status.
  out = kGatewayTableUnreadable;
  if (cancelled && cancelled()) {
    out = kGatewayCancelled;
    return {};
  }
  std::string gateway;
  if (FindDefaultGateway(ip, registry, gateway) != 0) return {};
  // A cancellation during the lookup discards the gateway, but routes the repair has made stay.
  if (cancelled && cancelled()) {
    out = kGatewayCancelled;
    return {};
  }
  out = kGatewayDone;
  return gateway;
}

std::string DetectDefaultGatewayText(pw::IpHelperPort& ip, pw::RegistryPort& registry) {
  return DetectDefaultGateway(ip, registry);
}

}  // namespace korvel::runner::routes
