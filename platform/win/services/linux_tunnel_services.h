#pragma once

// The service manager of the Linux program with the Linux IP helper: the WireGuard tool's
// tunnel services read from the network namespace, every other service the given port's
// (the stand-in machine's).
//
//   auto services = makeLinuxTunnelServicePort(rtnetlink, makeSimServicePort(host));
//   // "WireGuardTunnel$KorvelVPN" exists and runs while the link "KorvelVPN" exists
//
// The Linux wireguard.exe makes the tunnel's interface and leaves no service behind it: the
// interface is the service. While a link of the tunnel's name exists the service is there
// and RUNNING; without one, opening it fails with 1060 (no such service), as after the
// Windows tool removed it. A handle opened while the link was there reads STOPPED once it
// is gone. A route table that cannot be read answers with the Win32 code of its failure.

#include <memory>

#include "platform/win/services/service_port.h"

namespace korvel::rtnl {
class Connection;
}

namespace korvel::platform::win {

// The services whose name starts with this (in any case) are the WireGuard tool's; the
// rest of the name is the tunnel's.
inline constexpr char kWireGuardTunnelServicePrefix[] = "WireGuardTunnel$";

std::unique_ptr<ServicePort> makeLinuxTunnelServicePort(std::shared_ptr<rtnl::Connection> rtnetlink,
                                                        std::unique_ptr<ServicePort> others);

}  // namespace korvel::platform::win
