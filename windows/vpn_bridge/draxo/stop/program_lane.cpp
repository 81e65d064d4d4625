/*
 * Creates and deletes an IPv4 default route for sockets with the program's mark, through the
 * physical gateway and interface the tunnel recorded. `programLaneOpen` is set once the route is
 * made, so a close without an open lane touches no route. An open that fails is logged and does
 * not fail the stop that asked for it.
 */
#include "windows/vpn_bridge/draxo/stop/program_lane.h"

#include <string>

#include "lib/netif/program_socket_mark.h"
#include "windows/vpn_bridge/vpn_bridge.h"

namespace korvel::runner {

namespace pw = platform::win;

void OpenProgramLane(VpnBridge& bridge) {
  DraxoTunnelRecord& record = bridge.draxoTunnel;
  const auto gateway = netstack::IpAddress::parse(record.physicalGateway);
  if (!gateway || !gateway->isV4() || record.physicalInterfaceLuid == 0) {
    bridge.log.write("WARNING: the program's own requests wait for the next tunnel (no physical gateway known)");
    return;
  }
  const pw::RouteRow route{.luid = record.physicalInterfaceLuid,
                           .destination = {netstack::IpAddress::any(netstack::IpVersion::v4), 0},
                           .nextHop = *gateway};
  if (const std::uint32_t result = bridge.ip.createMarkedRoute(netif::kProgramSocketMark, route); result != 0) {
    bridge.log.write("WARNING: the program's own requests wait for the next tunnel (" + std::to_string(result) + ")");
    return;
  }
  record.programLaneOpen = true;
}

void CloseProgramLane(VpnBridge& bridge) {
  DraxoTunnelRecord& record = bridge.draxoTunnel;
  if (!record.programLaneOpen) return;
  record.programLaneOpen = false;
  (void)bridge.ip.deleteMarkedRoute(netif::kProgramSocketMark, pw::IpFamily::ipv4);
}

// Goes by mark and address family alone, because the `programLaneOpen` of the earlier run did not
// outlive it.
void RemoveLeftProgramLane(pw::IpHelperPort& ip) {
  (void)ip.deleteMarkedRoute(netif::kProgramSocketMark, pw::IpFamily::ipv4);
}

}  // namespace korvel::runner
