#pragma once

// What installing a WireGuard tunnel from a configuration file needs, read with the one
// reader of WireGuard configurations (lib/wgconf): the text the device itself takes (`wg
// setconf`: keys, port, peers, without the interface settings the tools apply themselves,
// and as its FwMark the program's socket mark in place of any the file names, so the
// tunnel's packets pass the runner's filters as the Windows engine's application id does),
// the interface's addresses, DNS servers and search domains and MTU, every peer's AllowedIPs and the hosts of the peers'
// endpoints.
//
//   auto setup = readWireGuardSetup(text);
//   if (!setup) ... setup.error().message()     // "Address: invalid address \"10.0.0.300\""
//   setup->deviceText;                           // "[Interface]\nPrivateKey = ...\nFwMark = 1263927297\n[Peer]\n..."
//   setup->addresses[0].toString();              // "10.66.0.2/32"
//   routesForAllowedIps(setup->allowedIps);      // 0.0.0.0/0 -> 0.0.0.0/1 and 128.0.0.0/1
//
// Addresses and AllowedIPs are comma-separated lists; an address without a length is a host
// (/32, /128). A configuration without a private key, or with a value that does not read,
// is refused here, before anything is made.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/netstack/ip/ip_prefix.h"
#include "lib/runtime/result.h"
#include "platform/win/tools/linux/tunnel_dns.h"

namespace korvel::platform::win::tools {

struct WireGuardSetup {
  std::string deviceText;
  std::vector<netstack::IpPrefix> addresses;
  std::optional<unsigned> mtu;
  // Every peer's, host bits cleared, in the order of the text, each once.
  std::vector<netstack::IpPrefix> allowedIps;
  // The host part of every peer endpoint ("198.51.100.7", "vpn.example"), in order.
  std::vector<std::string> endpointHosts;
  // DNS's name servers and, for entries that are not addresses, search domains.
  TunnelDns dns;
};

runtime::Result<WireGuardSetup> readWireGuardSetup(std::string_view text);

// The routes that carry `allowedIps` on the tunnel, as the Windows tool installs them: a full
// route of a family as its two halves (0.0.0.0/1 and 128.0.0.0/1, ::/1 and 8000::/1), so the
// default route stays where it was; every other prefix as it is. Each once.
std::vector<netstack::IpPrefix> routesForAllowedIps(const std::vector<netstack::IpPrefix>& allowedIps);

}  // namespace korvel::platform::win::tools
