#pragma once

// HostNamesPort: the system resolver as a blocking call, for the runner's worker threads
// (getaddrinfo for IPv4 stream addresses).
//
//   auto names = makeSimHostNamesPort(host);
//   host.facet<sim::SimHostNames>().add("vpn.example", {*IpAddress::parse("203.0.113.7")});
//   names->ipv4StreamAddresses("vpn.example");   // {203.0.113.7}; {} when unknown

#include <memory>
#include <string_view>
#include <vector>

#include "lib/netstack/ip/ip_address.h"

namespace korvel::platform::win {

namespace sim {
class SimHost;
}

class HostNamesPort {
 public:
  virtual ~HostNamesPort() = default;
  // In the resolver's order; empty when the lookup fails or finds none.
  virtual std::vector<netstack::IpAddress> ipv4StreamAddresses(std::string_view host) = 0;
};

// Over the host's SimHostNames facet (sim_host_names.h).
std::unique_ptr<HostNamesPort> makeSimHostNamesPort(sim::SimHost& host);
// The machine's own resolver.
std::unique_ptr<HostNamesPort> makeLinuxHostNamesPort();

}  // namespace korvel::platform::win
