#pragma once

// The WireGuard tool's two calls on Linux, in the network namespace the process runs in:
//
//   installTunnel(paths, "/…/KorvelVPN.conf");   // the tunnel "KorvelVPN" up, or the reason
//   uninstallTunnel(paths, "KorvelVPN");          // gone (also when there was nothing)
//
// Install reads the file (lib/wgconf), makes the interface named by the file's stem (the
// kernel's WireGuard where `ip link add ... type wireguard` works, wireguard-go otherwise),
// hands it its keys and peers with `wg setconf` (the text on a pipe, never in a file), sets
// its addresses and MTU (1420 unless the file names one), brings it up and routes each
// peer's AllowedIPs on it (routesForAllowedIps). Before that, each peer endpoint gets a host
// route through the route it had, so the tunnel's own packets do not enter the tunnel; last,
// the file's DNS servers and domains are put in force (tunnel_dns.h). A failed install
// undoes what it did; the uninstall puts the earlier DNS back first.
//
// Those endpoint routes are marked with a route protocol of our own
// (kEndpointRouteProtocol): the uninstall, in any later process, finds them by it. The
// tunnel's own routes go with its interface. One WireGuard tunnel per namespace is assumed:
// the uninstall removes every marked route of the namespace.
//
// Both end a wireguard-go daemon of the tunnel with its interface, and wait for it to end.

#include <cstdint>
#include <string>

#include "platform/win/tools/linux/tool_paths.h"

namespace korvel::platform::win::tools {

inline constexpr std::uint8_t kEndpointRouteProtocol = 75;
inline constexpr std::uint32_t kEndpointRouteMetric = 2;
inline constexpr unsigned kDefaultMtu = 1420;

// Empty on success, the reason otherwise.
std::string installTunnel(const ToolPaths& paths, const std::string& configPath);
std::string uninstallTunnel(const ToolPaths& paths, const std::string& name);

// Whether `name` may name a tunnel: 1 to 15 of A-Z a-z 0-9 _ = + . -, as interface names
// and the Windows tool allow.
bool validTunnelName(const std::string& name);

}  // namespace korvel::platform::win::tools
