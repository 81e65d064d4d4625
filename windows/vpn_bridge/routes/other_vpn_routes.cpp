#include "windows/vpn_bridge/routes/other_vpn_routes.h"

#include <array>
#include <string>

#include "windows/vpn_bridge/routes/interface_routes.h"
#include "windows/vpn_bridge/routes/own_adapters.h"

namespace korvel::runner::routes {

namespace pw = platform::win;

namespace {

constexpr std::array<const char*, 4> kPrivateRanges = {"10.0.0.0/8", "172.16.0.0/12", "192.168.0.0/16",
                                                       "100.64.0.0/10"};

}  // namespace

std::vector<pw::InterfaceLuid> ListOtherVpnAdapters(pw::IpHelperPort& ip, pw::InterfaceLuid leaveOut) {
  std::vector<pw::InterfaceLuid> found;
  const auto adapters = ip.adapterAddresses(pw::IpFamily::ipv4);
  if (!adapters.ok()) return found;
  for (const auto& adapter : adapters.value) {
    if (IsOtherVpnAdapter(&adapter, leaveOut)) found.push_back(adapter.luid);
  }
  return found;
}

std::vector<RouteRecord> AddPrivateRangeRoutesViaOtherVpns(pw::IpHelperPort& ip, pw::InterfaceLuid leaveOut) {
  std::vector<RouteRecord> made;
  const auto adapters = ListOtherVpnAdapters(ip, leaveOut);
  if (adapters.empty()) return made;
  const auto table = ip.routeTable(pw::IpFamily::ipv4);
  for (const auto luid : adapters) {
    std::string gateway;
    if (table.ok()) {
      for (const auto& row : table.value) {
        if (row.luid == luid && row.destination.length == 0 && !row.nextHop.isUnspecified()) {
          gateway = row.nextHop.toString();
        }
      }
    }
    for (const char* range : kPrivateRanges) {
      bool created = false;
      AddInterfaceRoute(ip, luid, range, gateway, 1, &created);
      if (created) made.push_back({luid, range, gateway});
    }
  }
  return made;
}

}  // namespace korvel::runner::routes
