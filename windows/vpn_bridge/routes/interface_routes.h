#pragma once

// Adding and deleting the routes the tunnels use. Every call answers a Win32 code, 0 for
// success: 87 for a text that does not parse, 1168 when no interface qualifies. Creating a
// route that is there already succeeds, and so does deleting one that is gone (2, 55, 87
// and 1168 from the system), so one clean-up pass can run again.
//
//   AddInterfaceRoute(ip, tun, "0.0.0.0/1", "", 1, &created);
//   DeleteRecordedRoutes(ip, records);

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/win/iphelper/iphelper_port.h"
#include "windows/vpn_bridge/routes/route_record.h"

namespace korvel::runner::routes {

// On the interface of the best route to the gateway; with no usable gateway, on the physical
// default-route interface.
std::uint32_t AddRouteViaGateway(platform::win::IpHelperPort& ip, std::string_view prefix, std::string_view gateway,
                                 std::uint32_t metric);
// `created` becomes true only when this call made the route.
std::uint32_t AddInterfaceRoute(platform::win::IpHelperPort& ip, platform::win::InterfaceLuid luid,
                                std::string_view prefix, std::string_view nextHop, std::uint32_t metric,
                                bool* created = nullptr);
std::uint32_t AddIpv6InterfaceRoute(platform::win::IpHelperPort& ip, platform::win::InterfaceLuid luid,
                                    std::string_view prefix, std::uint32_t metric, bool* created = nullptr);
std::uint32_t DeleteInterfaceRoute(platform::win::IpHelperPort& ip, platform::win::InterfaceLuid luid,
                                   std::string_view prefix, std::string_view nextHop);
std::uint32_t DeleteIpv6InterfaceRoute(platform::win::IpHelperPort& ip, platform::win::InterfaceLuid luid,
                                       std::string_view prefix);
// Every route of that destination on any interface; 87 for a default route, so default
// routes are never swept.
std::uint32_t DeleteRoutesByPrefix(platform::win::IpHelperPort& ip, std::string_view prefix);
// The same sweep limited to this product's adapters (own_adapters.h): the clean-up of an
// earlier run's split default routes leaves another VPN's halves alone.
std::uint32_t DeleteOwnAdapterRoutesByPrefix(platform::win::IpHelperPort& ip, std::string_view prefix);
void DeleteRecordedRoutes(platform::win::IpHelperPort& ip, const std::vector<RouteRecord>& records);

// A delete or clear result that means the object is gone (or never was): 0, 2, 55, 87, 1168.
bool ResultMeansGone(std::uint32_t result);

}  // namespace korvel::runner::routes
