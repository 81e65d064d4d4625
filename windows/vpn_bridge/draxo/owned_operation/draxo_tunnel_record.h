#pragma once

// DraxoTunnelRecord: what a Draxo connect installed on the machine, each route and address
// written as soon as it exists, so that the stop (draxo/stop/draxo_stop.h) finds a complete record after a
// failure or a cancellation at any point. The DNS filter session and the adapter's DNS
// suffixes live in the bridge's DnsPolicyState, the IPv6 blackhole in its
// NetworkPolicyState. Touched only under `engineLock`, except the two atomics the channel's
// queries read on the UI thread.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/iphelper/interface_identity.h"
#include "windows/vpn_bridge/routes/route_record.h"

namespace korvel::runner {

// A carrier's host route ("<address>/32") through the physical network.
struct CarrierRoute {
  std::string address;                  // dotted IPv4, no prefix
  platform::win::InterfaceLuid luid = 0;
  std::string nextHop;                  // empty: on-link
  friend bool operator==(const CarrierRoute&, const CarrierRoute&) = default;
};

struct DraxoTunnelRecord {
  std::string physicalGateway;                     // the default gateway before the start
  platform::win::InterfaceLuid physicalInterfaceLuid = 0;
  std::vector<CarrierRoute> carrierRoutes;         // only the routes the start created
  std::atomic<platform::win::InterfaceLuid> tunnelAdapterLuid{0};  // read by the UI thread's queries
  std::atomic<std::uint32_t> tunnelInterfaceIndex{0};
  std::string tunnelInterfaceText;
  std::vector<routes::RouteRecord> otherVpnRoutes;  // private ranges kept on other VPNs
  // The adapter a tunnel that moved left open for the next start, its capture routes in
  // place (0: none); the physical gateway and the IPv6 blackhole stay recorded with it.
  std::atomic<platform::win::InterfaceLuid> heldAdapterLuid{0};  // read by the disconnect handler
  // While the place is held: the program's own sockets leave by the physical default route
  // (draxo/stop/program_lane.h).
  bool programLaneOpen = false;
};

}  // namespace korvel::runner
