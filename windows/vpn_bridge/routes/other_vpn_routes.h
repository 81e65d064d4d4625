#pragma once

// Keeping other VPNs' private ranges reachable while a tunnel holds the default route: the
// ranges 10.0.0.0/8, 172.16.0.0/12, 192.168.0.0/16 and 100.64.0.0/10 go onto each other
// VPN's adapter, via its own default gateway when it has one.
//
//   auto made = AddPrivateRangeRoutesViaOtherVpns(ip, tunnelLuid);   // delete them later
//   DeleteRecordedRoutes(ip, made);

#include <vector>

#include "platform/win/iphelper/iphelper_port.h"
#include "windows/vpn_bridge/routes/route_record.h"

namespace korvel::runner::routes {

// The adapters IsOtherVpnAdapter accepts, in the system's order; empty when the list
// cannot be read.
std::vector<platform::win::InterfaceLuid> ListOtherVpnAdapters(platform::win::IpHelperPort& ip,
                                                               platform::win::InterfaceLuid leaveOut);

// Only the routes this call created; one that was there already is neither reported nor
// later deleted.
std::vector<RouteRecord> AddPrivateRangeRoutesViaOtherVpns(platform::win::IpHelperPort& ip,
                                                           platform::win::InterfaceLuid leaveOut);

}  // namespace korvel::runner::routes
