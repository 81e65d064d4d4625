#pragma once

// The program's own lane while a moved tunnel's place is kept (draxo/stop/draxo_stop.h):
// the kept adapter's capture routes take all IPv4 traffic and nothing reads the adapter
// until the next start takes it over, so the program's own requests of that start (its
// backend's, made before the start reaches the bridge) would wait there for a tunnel that
// waits for them. Sockets carrying the program's mark (netif::kProgramSocketMark) leave by
// the physical default route the tunnel recorded instead; every other socket stays behind
// the capture routes, so nothing of the user's leaves outside the tunnel.
//
//   OpenProgramLane(bridge);   // a stop kept the place (under engineLock)
//   CloseProgramLane(bridge);  // a start took the place over, or the place was given up
//
// Log line: "WARNING: the program's own requests wait for the next tunnel (<why>)".

namespace korvel::platform::win {
class IpHelperPort;
}

namespace korvel::runner {

class VpnBridge;

void OpenProgramLane(VpnBridge& bridge);
// Nothing when the lane is not open.
void CloseProgramLane(VpnBridge& bridge);
// A lane an earlier run left open (it ended while a place was kept); at start-up.
void RemoveLeftProgramLane(platform::win::IpHelperPort& ip);

}  // namespace korvel::runner
