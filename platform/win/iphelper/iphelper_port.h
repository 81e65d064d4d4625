#pragma once

// IpHelperPort: the system's route, interface, unicast-address and adapter tables, the
// best-route and best-interface lookups, and the LUID, index, alias and GUID conversions.
// Every call answers a Win32 result code (platform/win/errors/win32_error.h), 0 for
// success:
//   87   a row that is malformed (prefix length, host bits, next hop of another family);
//   2    an interface that does not exist;
//   1168 no such route or address, or no interface of that alias, index or GUID;
//   1231 no route to a destination;
//   5010 creating a route or an address that is there already.
//
//   auto ip = makeSimIpHelperPort(host);
//   ip->createRoute({.luid = tun, .destination = {*IpAddress::parse("0.0.0.0"), 1}, .metric = 1});
//   auto best = ip->bestRoute(*IpAddress::parse("1.1.1.1"));   // best.value.route.luid == tun
//
// The choice among routes is the system's: the longest prefix that holds the destination,
// then the lowest route metric plus interface metric, then the first in table order; only
// routes whose interface is up count.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/iphelper/iphelper_rows.h"

namespace korvel::rtnl {
class Connection;
}

namespace korvel::platform::win {

namespace sim {
class SimHost;
}

template <class T>
struct IpHelperResult {
  std::uint32_t error = 0;
  T value{};
  bool ok() const { return error == 0; }
};

class IpHelperPort {
 public:
  virtual ~IpHelperPort() = default;

  // Interfaces, in the system's order.
  virtual IpHelperResult<std::vector<InterfaceRow>> interfaceTable() = 0;
  virtual IpHelperResult<InterfaceRow> interfaceEntry(InterfaceLuid luid) = 0;
  // 1168 when the interface has no settings of that family (it is not bound to it, or not
  // yet).
  virtual IpHelperResult<IpInterfaceRow> ipInterfaceEntry(InterfaceLuid luid, IpFamily family) = 0;
  // Writes metric, automatic-metric flag, MTU and site prefix length of the row's interface.
  virtual std::uint32_t setIpInterfaceEntry(const IpInterfaceRow& row) = 0;

  virtual IpHelperResult<InterfaceIndex> luidToIndex(InterfaceLuid luid) = 0;
  virtual IpHelperResult<InterfaceLuid> indexToLuid(InterfaceIndex index) = 0;
  // The alias compares exactly, as the system compares aliases.
  virtual IpHelperResult<InterfaceLuid> aliasToLuid(std::string_view alias) = 0;
  virtual IpHelperResult<std::string> luidToAlias(InterfaceLuid luid) = 0;
  virtual IpHelperResult<InterfaceGuid> luidToGuid(InterfaceLuid luid) = 0;
  virtual IpHelperResult<InterfaceLuid> guidToLuid(const InterfaceGuid& guid) = 0;

  // Routes of one family, in table order.
  virtual IpHelperResult<std::vector<RouteRow>> routeTable(IpFamily family) = 0;
  virtual std::uint32_t createRoute(const RouteRow& route) = 0;
  virtual std::uint32_t deleteRoute(const RouteRow& route) = 0;
  // The route the system would send a packet to `destination` by, with no source address
  // and no interface given.
  virtual IpHelperResult<BestRoute> bestRoute(const netstack::IpAddress& destination) = 0;
  // The index of that route's interface.
  virtual IpHelperResult<InterfaceIndex> bestInterface(const netstack::IpAddress& destination) = 0;

  // Routing by socket mark (SO_MARK): the packets of sockets that carry `mark` leave by
  // `route` (a default route) ahead of every route of the routing table above, while every
  // other socket keeps that table. The mark has a table of its own for it, which one rule
  // sends the mark's packets to; a route the mark had of that family is replaced. Best
  // route lookups, which carry no mark, do not see it.
  virtual std::uint32_t createMarkedRoute(std::uint32_t mark, const RouteRow& route) = 0;
  // The mark's rule and route of that family go; 1168 when there were none.
  virtual std::uint32_t deleteMarkedRoute(std::uint32_t mark, IpFamily family) = 0;

  virtual IpHelperResult<std::vector<UnicastAddressRow>> unicastAddressTable(IpFamily family) = 0;
  // Key: interface and address. An address already on the interface (with any prefix
  // length) gives 5010.
  virtual std::uint32_t createUnicastAddress(const UnicastAddressRow& row) = 0;
  virtual std::uint32_t deleteUnicastAddress(const UnicastAddressRow& row) = 0;

  // The adapter list with the unicast addresses of one family, or of both when none is
  // given.
  virtual IpHelperResult<std::vector<AdapterEntry>> adapterAddresses(std::optional<IpFamily> family) = 0;
};

std::unique_ptr<IpHelperPort> makeSimIpHelperPort(sim::SimHost& host);

// The real tables of the network namespace the connection was opened in, through
// rtnetlink. Only for a namespace made for the program or a test: its routes and
// addresses change for real. Linux keeps name servers outside the kernel: an adapter's DNS
// servers in the adapter list are what `dnsServersOf` answers for its LUID (none without it).
using AdapterDnsServers = std::function<std::vector<std::string>(InterfaceLuid)>;
std::unique_ptr<IpHelperPort> makeLinuxIpHelperPort(std::shared_ptr<rtnl::Connection> connection,
                                                    AdapterDnsServers dnsServersOf = {});

}  // namespace korvel::platform::win
