#pragma once

// SimIpHelper: the simulated machine's interfaces, routes and addresses, a facet of the
// shared SimHost. A new machine has the loopback interface "Loopback Pseudo-Interface 1"
// (index 1, 127.0.0.1/8 and ::1/128, the route 127.0.0.0/8); a test adds the rest:
//
//   auto& ip = host.facet<SimIpHelper>();
//   auto eth = ip.addInterface({.alias = "Ethernet", .ipv4Metric = 25});
//   auto port = makeSimIpHelperPort(host);
//   port->createUnicastAddress({.luid = eth, .address = *IpAddress::parse("192.168.1.20"),
//                               .onLinkPrefixLength = 24});
//   port->createRoute({.luid = eth, .destination = {IpAddress{}, 0},
//                      .nextHop = *IpAddress::parse("192.168.1.1"), .metric = 0});
//   ip.failNext(IpHelperCall::routeTable, 5);      // the next table read fails
//
// Tables keep creation order. Creating an address also creates its on-link subnet route
// (protocol local, metric 256), and deleting it removes that route, as the system does;
// removing an interface takes its routes and addresses with it. The interface's static
// gateways are written to the registry's per-interface TCP/IP key, where the system keeps
// them.

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/win/iphelper/iphelper_port.h"

namespace korvel::platform::win::sim {

class SimHost;
class SimRegistry;

inline constexpr const char* kLoopbackAlias = "Loopback Pseudo-Interface 1";

struct SimInterfaceConfig {
  std::string alias;
  std::string description;
  InterfaceType type = InterfaceType::ethernet;
  bool up = true;
  std::uint32_t mtu = 1500;
  std::uint32_t ipv4Metric = 25;
  std::uint32_t ipv6Metric = 25;
  bool ipv4 = true;  // bound to IPv4 (has IPv4 settings)
  bool ipv6 = true;
  std::vector<netstack::IpAddress> dnsServers;
  // What the adapter list reports as its connection-specific suffix and suffix list.
  std::string dnsSuffix;
  std::vector<std::string> dnsSuffixList;
  // Registry values: "DefaultGateway" (REG_MULTI_SZ) and "DhcpDefaultGateway" (REG_SZ);
  // not written when empty.
  std::vector<std::string> defaultGateway;
  std::string dhcpDefaultGateway;
};

// The calls a failure can be scripted for.
enum class IpHelperCall {
  interfaceTable,
  interfaceEntry,
  ipInterfaceEntry,
  setIpInterfaceEntry,
  conversion,  // every LUID, index, alias and GUID conversion
  routeTable,
  createRoute,
  deleteRoute,
  bestRoute,  // bestRoute and bestInterface
  unicastAddressTable,
  createUnicastAddress,
  deleteUnicastAddress,
  adapterAddresses,
};

class SimIpHelper {
 public:
  explicit SimIpHelper(SimHost& host);

  InterfaceLuid addInterface(SimInterfaceConfig config);
  // The interface goes with its routes and addresses (an adapter removed or closed).
  void removeInterface(InterfaceLuid luid);
  void setOperUp(InterfaceLuid luid, bool up);
  // Binds the interface to a family or unbinds it (an adapter whose IPv4 side comes late).
  void setFamilyBound(InterfaceLuid luid, IpFamily family, bool bound);
  void setDnsServers(InterfaceLuid luid, std::vector<netstack::IpAddress> servers);
  void setDnsSuffixes(InterfaceLuid luid, std::string suffix, std::vector<std::string> list);
  // The next `times` calls of that kind fail with `code` and change nothing.
  void failNext(IpHelperCall call, std::uint32_t code, int times = 1);

  InterfaceLuid loopbackLuid() const { return _loopback; }
  // The route sockets of that mark leave by (IpHelperPort::createMarkedRoute); none when
  // the mark has none.
  std::optional<RouteRow> markedRoute(std::uint32_t mark, IpFamily family) const;

 private:
  friend class SimIpHelperPort;

  struct FamilySettings {
    bool bound = true;
    std::uint32_t metric = 0;
    bool automaticMetric = true;
    std::uint32_t mtu = 0;
    std::uint8_t sitePrefixLength = 0;
  };
  struct Interface {
    InterfaceRow row;
    FamilySettings v4;
    FamilySettings v6;
    std::vector<netstack::IpAddress> dnsServers;
    std::string dnsSuffix;
    std::vector<std::string> dnsSuffixList;
    FamilySettings& settings(IpFamily family) { return family == IpFamily::ipv4 ? v4 : v6; }
  };

  // With _mutex held.
  Interface* find(InterfaceLuid luid);
  std::optional<std::uint32_t> takeFailure(IpHelperCall call);
  std::uint32_t createRouteLocked(RouteRow route);

  SimRegistry& _registry;
  mutable std::mutex _mutex;
  std::vector<Interface> _interfaces;  // in creation order
  std::vector<RouteRow> _routes;       // in table order
  std::vector<UnicastAddressRow> _addresses;
  std::map<std::pair<std::uint32_t, IpFamily>, RouteRow> _markedRoutes;
  std::map<IpHelperCall, std::deque<std::uint32_t>> _failures;
  std::map<InterfaceType, std::uint32_t> _nextNetIndex;
  InterfaceIndex _nextIndex = 1;
  InterfaceLuid _loopback = 0;
};

}  // namespace korvel::platform::win::sim
