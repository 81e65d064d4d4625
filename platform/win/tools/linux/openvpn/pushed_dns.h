#pragma once

// The DNS a server pushed to openvpn, read from the environment openvpn reports when its
// tunnel comes up (the variables it hands an "up" script): "foreign_option_<n>" values
// "dhcp-option DNS <address>", "dhcp-option DNS6 <address>", "dhcp-option DOMAIN <name>",
// "dhcp-option DOMAIN-SEARCH <name>", and the "dns" option's "dns_server_<n>_address_<m>"
// and "dns_search_domain_<n>". What the server sent is data: an entry that is not an address
// or a DNS name is left out and named in `refused`.
//
//   pushedDns({"foreign_option_1=dhcp-option DNS 10.8.0.1", "dev=tun0"}).dns.servers;   // {"10.8.0.1"}

#include <string>
#include <vector>

#include "platform/win/tools/linux/tunnel_dns.h"

namespace korvel::platform::win::tools {

struct PushedDns {
  TunnelDns dns;
  std::vector<std::string> refused;
};

// `environment`: "name=value" entries in the order openvpn reported them.
PushedDns pushedDns(const std::vector<std::string>& environment);

}  // namespace korvel::platform::win::tools
