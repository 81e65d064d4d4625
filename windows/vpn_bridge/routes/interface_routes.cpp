/*
 * Creates and deletes routes given as text, by interface, by gateway or by prefix alone. Text is
 * first parsed into a row or prefix, and one that does not parse is answered with invalidParameter
 * before any route is touched. The shared helpers count an existing route as created and a missing
 * one as deleted, so calls can be repeated. Sweeps work differently: they read the route table and
 * delete the rows that match.
 */
#include "windows/vpn_bridge/routes/interface_routes.h"

#include <set>

#include "platform/win/errors/win32_error.h"
#include "windows/vpn_bridge/routes/interface_lookup.h"
#include "windows/vpn_bridge/routes/own_adapters.h"
#include "windows/vpn_bridge/routes/route_text.h"

namespace korvel::runner::routes {

namespace pw = platform::win;
using pw::Win32Error;

namespace {

// `created` tells a route made now from one that was there before, though both answer 0. An
// existing route keeps its own metric.
std::uint32_t create(pw::IpHelperPort& ip, pw::RouteRow row, std::uint32_t metric, bool* created) {
  row.metric = metric;
  row.protocol = pw::RouteProtocol::netmgmt;
  const std::uint32_t result = ip.createRoute(row);
  if (created) *created = result == 0;
  return result == code(Win32Error::objectAlreadyExists) ? 0 : result;
}

// The unspecified next hop makes the route on-link, so packets go straight to the interface.
std::optional<pw::RouteRow> ipv6OnLinkRow(pw::InterfaceLuid luid, std::string_view prefix) {
  const auto destination = ParseIpv6Prefix(prefix);
  if (!destination) return std::nullopt;
  return pw::RouteRow{
      .luid = luid, .destination = *destination, .nextHop = netstack::IpAddress::any(netstack::IpVersion::v6)};
}

std::uint32_t deleteRow(pw::IpHelperPort& ip, const pw::RouteRow& row) {
  const std::uint32_t result = ip.deleteRoute(row);
  return ResultMeansGone(result) ? 0 : result;
}

std::uint32_t sweep(pw::IpHelperPort& ip, std::string_view prefix, bool ownAdaptersOnly) {
  const auto destination = ParseIpv4Prefix(prefix);
  // Length 0 is refused so that a sweep can never remove default routes, the physical one
  // included.
  if (!destination || destination->length == 0) return code(Win32Error::invalidParameter);
  const auto table = ip.routeTable(pw::IpFamily::ipv4);
  if (!table.ok()) return table.error;
  std::set<pw::InterfaceLuid> own;
  if (ownAdaptersOnly) {
    // Read before the first deletion, so a failure here leaves all routes in place.
    const auto interfaces = ip.interfaceTable();
    if (!interfaces.ok()) return interfaces.error;
    for (const auto& row : interfaces.value) {
      if (IsOwnAdapter(row)) own.insert(row.luid);
    }
  }
  for (const auto& row : table.value) {
    if (row.destination.address != destination->address || row.destination.length != destination->length) continue;
    if (ownAdaptersOnly && !own.contains(row.luid)) continue;
    // The result is dropped so that one stubborn route does not stop the rest. A sweep's 0 thus
    // means the table was walked, not that each match is gone.
    ip.deleteRoute(row);
  }
  return 0;
}

}  // namespace

// An interface that has vanished took its routes along, so the codes for a missing device or entry
// count as gone. invalidParameter is taken the same way.
bool ResultMeansGone(std::uint32_t result) {
  return result == 0 || result == code(Win32Error::fileNotFound) || result == code(Win32Error::devNotExist) ||
         result == code(Win32Error::invalidParameter) || result == code(Win32Error::notFound);
}

std::uint32_t AddRouteViaGateway(pw::IpHelperPort& ip, std::string_view prefix, std::string_view gateway,
                                 std::uint32_t metric) {
  pw::InterfaceLuid luid = 0;
  if (!gateway.empty()) {
    if (const auto address = netstack::IpAddress::parse(gateway); address && address->isV4()) {
      // The system's best route to the gateway names the interface, so a gateway on a second
      // adapter's subnet gets its route there. Without a usable gateway or route to it, the
      // physical default interface is used.
      if (const auto best = ip.bestRoute(*address); best.ok()) luid = best.value.route.luid;
    }
  }
  if (luid == 0) luid = FindDefaultRouteInterface(ip);
  if (luid == 0) return code(Win32Error::notFound);
  const auto row = FillIpv4RouteRow(luid, prefix, gateway);
  if (!row) return code(Win32Error::invalidParameter);
  return create(ip, *row, metric, nullptr);
}

std::uint32_t AddInterfaceRoute(pw::IpHelperPort& ip, pw::InterfaceLuid luid, std::string_view prefix,
                                std::string_view nextHop, std::uint32_t metric, bool* created) {
  // Cleared first so that a prefix that does not parse also reports false.
  if (created) *created = false;
  const auto row = FillIpv4RouteRow(luid, prefix, nextHop);
  if (!row) return code(Win32Error::invalidParameter);
  return create(ip, *row, metric, created);
}

std::uint32_t AddIpv6InterfaceRoute(pw::IpHelperPort& ip, pw::InterfaceLuid luid, std::string_view prefix,
                                    std::uint32_t metric, bool* created) {
  if (created) *created = false;
  const auto row = ipv6OnLinkRow(luid, prefix);
  if (!row) return code(Win32Error::invalidParameter);
  return create(ip, *row, metric, created);
}

// Windows identifies a route by interface, prefix and next hop together, so the next hop must be
// the one the route was made with.
std::uint32_t DeleteInterfaceRoute(pw::IpHelperPort& ip, pw::InterfaceLuid luid, std::string_view prefix,
                                   std::string_view nextHop) {
  const auto row = FillIpv4RouteRow(luid, prefix, nextHop);
  if (!row) return code(Win32Error::invalidParameter);
  return deleteRow(ip, *row);
}

std::uint32_t DeleteIpv6InterfaceRoute(pw::IpHelperPort& ip, pw::InterfaceLuid luid, std::string_view prefix) {
  const auto row = ipv6OnLinkRow(luid, prefix);
  if (!row) return code(Win32Error::invalidParameter);
  return deleteRow(ip, *row);
}

std::uint32_t DeleteRoutesByPrefix(pw::IpHelperPort& ip, std::string_view prefix) { return sweep(ip, prefix, false); }

std::uint32_t DeleteOwnAdapterRoutesByPrefix(pw::IpHelperPort& ip, std::string_view prefix) {
  return sweep(ip, prefix, true);
}

// Incomplete records are skipped and single failures ignored, so each usable record gets its
// attempt. The list itself is not changed.
void DeleteRecordedRoutes(pw::IpHelperPort& ip, const std::vector<RouteRecord>& records) {
  for (const auto& record : records) {
    if (record.luid == 0 || record.prefix.empty()) continue;
    DeleteInterfaceRoute(ip, record.luid, record.prefix, record.nextHop);
  }
}

}  // namespace korvel::runner::routes
