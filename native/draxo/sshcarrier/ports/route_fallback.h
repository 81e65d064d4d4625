#pragma once

// The route fallback of carrier dials on the desktop: a carrier that cannot connect while
// bound to the physical interface is retried with a socket that follows the routing table,
// but only towards an address whose route leaves through a physical interface (never into
// the tunnel's own adapter). After the first such success, the start dials unbound first.

#include "lib/runtime/runtime.h"
#include "native/draxo/sshcarrier/settings/ssh_config.h"
#include "native/draxo/sshcarrier/socket/carrier_socket.h"

#include <functional>
#include <string>

namespace korvel::core::ports {

// True when the system's route to the address ("host:port") leaves through a physical
// interface.
using RouteLeavesPhysicalFunc = std::function<bool(const std::string& address)>;

// A dial function over `protectedDial` with the route fallback. Without a protector, or
// without a route test (a protector that does not report the local network), the result is
// `protectedDial` itself. Each call of this function starts a fresh unbound-first
// preference, shared by the dials of the function it returns.
draxo::SSHDialFunc desktopRouteFallbackDial(runtime::Runtime& rt, SocketProtectFunc protector,
                                            RouteLeavesPhysicalFunc routeLeavesPhysical,
                                            draxo::SSHDialFunc protectedDial);

// The dial of the unbound socket, for tests of the fallback: normally a TCP dial with the
// carrier settings whose sockets have their binding lifted and are tuned.
draxo::SSHDialFunc desktopRouteFallbackDialWith(runtime::Runtime& rt, RouteLeavesPhysicalFunc routeLeavesPhysical,
                                                draxo::SSHDialFunc protectedDial, draxo::SSHDialFunc unboundDial);

// A protected half-attempt is made only when the dial's deadline is further away than this.
inline constexpr time::Duration kRouteFallbackSplitMin = std::chrono::milliseconds(400);

}  // namespace korvel::core::ports
