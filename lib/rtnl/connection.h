#pragma once

// Connection: one rtnetlink socket of the network namespace the calling thread is in when
// it is opened (a socket stays in its namespace wherever it is used later), with the
// requests the host port and the tunnel core make of it. Safe from any thread: requests
// on one connection run one at a time.
//
//   auto opened = rtnl::Connection::open();
//   if (!opened.ok()) return;                        // opened.status.text says why
//   auto& rt = *opened.value;
//   rt.addRoute({.destination = *netstack::IpAddress::parse("0.0.0.0"), .prefixLength = 1,
//                .outputIndex = tunIndex, .priority = 1});
//   auto best = rt.lookup(*netstack::IpAddress::parse("1.1.1.1"));  // best.value.outputIndex

#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "lib/rtnl/rtnl_types.h"

struct nl_sock;

namespace korvel::rtnl {

class Connection {
 public:
  static Answer<std::unique_ptr<Connection>> open();
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  Answer<std::vector<Link>> links();
  Answer<Link> link(int index);
  // The link of that name; nullopt when there is none (the answer fails only when the links
  // cannot be listed).
  Answer<std::optional<Link>> linkNamed(std::string_view name);
  // Sets what is given; the rest of the link stays.
  Status setLinkMtu(int index, unsigned mtu);
  Status setLinkUp(int index, bool up);
  Status setLinkAlias(int index, const std::string& alias);

  // One table's routes of one family (netstack::IpVersion), in the kernel's order.
  Answer<std::vector<Route>> routes(netstack::IpVersion version, std::uint32_t table = kMainTable);
  // Adds the route to its table beside routes of the same destination on other links or
  // through other gateways; the same route again fails with Failure::exists.
  Status addRoute(const Route& route);
  // Deletes the route of its table with exactly this destination, link and gateway (the
  // priority too, unless it is 0); Failure::notFound when there is none.
  Status deleteRoute(const Route& route);
  // The kernel's choice for a destination: the table entry that matched (its destination,
  // prefix, priority), its link and gateway, and the source address it would use.
  Answer<Route> lookup(const netstack::IpAddress& destination);

  // The mark rules of one family (rules that match a socket mark and look a table up), by
  // priority.
  Answer<std::vector<Rule>> rules(netstack::IpVersion version);
  // The same rule again fails with Failure::exists.
  Status addRule(const Rule& rule);
  // Failure::notFound when there is no such rule.
  Status deleteRule(const Rule& rule);

  Answer<std::vector<Address>> addresses(netstack::IpVersion version);
  // IPv6 addresses are added without duplicate address detection, usable at once.
  Status addAddress(const Address& address);
  Status deleteAddress(const Address& address);

 private:
  explicit Connection(nl_sock* socket) : _socket(socket) {}

  std::mutex _mutex;
  nl_sock* _socket;
};

}  // namespace korvel::rtnl
