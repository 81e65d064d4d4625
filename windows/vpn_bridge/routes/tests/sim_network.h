#pragma once

// A simulated machine for the network policy tests: the sim host's IP helper, registry and
// DNS behind their ports, an Ethernet adapter with its gateway, and the route table as
// lines ("Ethernet 0.0.0.0/0 via 192.168.1.1 metric 0") for golden comparisons.

#include <string>
#include <vector>

#include "lib/time/virtual_clock.h"
#include "platform/win/dns/dns_port.h"
#include "platform/win/dns/sim_dns.h"
#include "platform/win/iphelper/iphelper_port.h"
#include "platform/win/iphelper/sim_iphelper.h"
#include "platform/win/registry/registry_port.h"
#include "platform/win/registry/sim_registry.h"
#include "platform/win/sim/sim_host.h"

namespace korvel::runner::testing {

namespace pw = platform::win;

inline netstack::IpAddress ipOf(const char* text) { return *netstack::IpAddress::parse(text); }

// The routes of one family made by programs and by hand (not the system's subnet and
// loopback routes), in table order: "Ethernet 0.0.0.0/0 via 192.168.1.1 metric 0".
inline std::vector<std::string> routeLines(pw::IpHelperPort& ip, pw::IpFamily family = pw::IpFamily::ipv4) {
  std::vector<std::string> lines;
  for (const auto& row : ip.routeTable(family).value) {
    if (row.protocol == pw::RouteProtocol::local) continue;
    const auto alias = ip.luidToAlias(row.luid);
    std::string line = (alias.ok() ? alias.value : std::string("?")) + " " + row.destination.address.toString() +
                       "/" + std::to_string(row.destination.length);
    line += row.onLink() ? " on-link" : " via " + row.nextHop.toString();
    line += " metric " + std::to_string(row.metric);
    lines.push_back(line);
  }
  return lines;
}

// The home network of the tunnel tests: an up Ethernet adapter at 192.168.1.20/24 with its
// default route via 192.168.1.1, and the loopback pseudo-interface. Answers the Ethernet's luid.
inline pw::InterfaceLuid addHomeNetwork(pw::sim::SimHost& host, pw::IpHelperPort& ip) {
  auto& sim = host.facet<pw::sim::SimIpHelper>();
  const auto ethernet = sim.addInterface({.alias = "Ethernet", .description = "Intel(R) Ethernet Connection"});
  host.facet<pw::sim::SimDns>().addInterface(ethernet);
  ip.createUnicastAddress({.luid = ethernet, .address = ipOf("192.168.1.20"), .onLinkPrefixLength = 24});
  ip.createRoute({.luid = ethernet, .destination = {ipOf("0.0.0.0"), 0}, .nextHop = ipOf("192.168.1.1"), .metric = 0});
  sim.addInterface({.alias = "Loopback Pseudo-Interface 1", .type = pw::InterfaceType::softwareLoopback});
  return ethernet;
}

struct SimNetwork {
  time::VirtualClock clock;
  pw::sim::SimHost host{clock};
  pw::sim::SimIpHelper& sim = host.facet<pw::sim::SimIpHelper>();
  pw::sim::SimDns& simDns = host.facet<pw::sim::SimDns>();
  pw::sim::SimRegistry& simRegistry = host.facet<pw::sim::SimRegistry>();
  std::unique_ptr<pw::IpHelperPort> ip = pw::makeSimIpHelperPort(host);
  std::unique_ptr<pw::RegistryPort> registry = pw::makeSimRegistryPort(host);
  std::unique_ptr<pw::DnsPort> dns = pw::makeSimDnsPort(host);

  // An up adapter with an address in `subnet`.1x/24 and, when `gateway` is given, its
  // default route via it.
  pw::InterfaceLuid addAdapter(pw::sim::SimInterfaceConfig config, const char* address = nullptr,
                               const char* gateway = nullptr, std::uint32_t routeMetric = 0) {
    const auto luid = sim.addInterface(std::move(config));
    simDns.addInterface(luid);
    if (address) ip->createUnicastAddress({.luid = luid, .address = ipOf(address), .onLinkPrefixLength = 24});
    if (gateway) {
      ip->createRoute(
          {.luid = luid, .destination = {ipOf("0.0.0.0"), 0}, .nextHop = ipOf(gateway), .metric = routeMetric});
    }
    return luid;
  }

  pw::InterfaceLuid addEthernet() {
    return addAdapter({.alias = "Ethernet", .description = "Intel(R) Ethernet Connection", .ipv4Metric = 25},
                      "192.168.1.20", "192.168.1.1");
  }

  void addRoute(pw::InterfaceLuid luid, const char* prefix, std::uint8_t length, const char* nextHop = "0.0.0.0",
                std::uint32_t metric = 1) {
    ip->createRoute({.luid = luid, .destination = {ipOf(prefix), length}, .nextHop = ipOf(nextHop), .metric = metric});
  }

  std::vector<std::string> routeLines(pw::IpFamily family = pw::IpFamily::ipv4) {
    return testing::routeLines(*ip, family);
  }
};

}  // namespace korvel::runner::testing
