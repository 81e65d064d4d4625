#pragma once

// What rtnetlink tells about links, routes and addresses, in our own types (no libnl type
// leaves lib/rtnl).

#include <cstdint>
#include <optional>
#include <string>

#include "lib/netstack/ip/ip_address.h"

namespace korvel::rtnl {

// Why a request failed, from the kernel's or libnl's answer.
enum class Failure {
  none,
  exists,       // the object is there already
  notFound,     // no such route, address or link
  invalid,      // the kernel refused the arguments
  noDevice,     // the link named is gone
  unreachable,  // a lookup found no route
  permission,   // no CAP_NET_ADMIN
  other,        // anything else (socket errors, out of memory)
};

// A failure with libnl's or the kernel's text, for logs.
struct Status {
  Failure failure = Failure::none;
  std::string text;
  bool ok() const { return failure == Failure::none; }
};

template <class T>
struct Answer {
  Status status;
  T value{};
  bool ok() const { return status.ok(); }
};

struct Link {
  int index = 0;
  std::string name;   // the device name ("eth0", "tun3")
  std::string alias;  // IFLA_IFALIAS, any text; empty when none is set
  std::string kind;   // the link kind ("veth", "tun", ...); empty for a plain device
  unsigned flags = 0;     // IFF_* flags
  unsigned arpType = 0;   // ARPHRD_* (ARPHRD_LOOPBACK, ARPHRD_NONE for TUN, ...)
  unsigned mtu = 0;
  bool up() const;        // administratively up and its lower layer running
  bool loopback() const;
};

// The kernel's main routing table (RT_TABLE_MAIN), where routes go unless another is named.
inline constexpr std::uint32_t kMainTable = 254;

// One route of a routing table (the main one unless `table` names another). A route with
// several next hops is reported by its first.
struct Route {
  netstack::IpAddress destination;  // the network, host bits clear
  std::uint8_t prefixLength = 0;
  std::optional<netstack::IpAddress> gateway;  // empty: on-link
  int outputIndex = 0;                          // the link it leaves through
  std::uint32_t priority = 0;                   // the route metric
  std::uint8_t protocol = 0;                    // RTPROT_*
  std::uint8_t type = 0;                        // RTN_* (RTN_UNICAST for ordinary routes)
  std::optional<netstack::IpAddress> preferredSource;
  std::uint32_t table = kMainTable;
};

// A routing policy rule that sends the packets of sockets carrying a mark (SO_MARK) to a
// routing table of their own: `ip rule add fwmark <mark>/<mask> lookup <table> pref <priority>`.
// Rules are tried by priority, lowest first; the main table's rule has 32766.
struct Rule {
  netstack::IpVersion version = netstack::IpVersion::v4;
  std::uint32_t priority = 0;
  std::uint32_t mark = 0;
  std::uint32_t mask = 0xFFFFFFFF;
  std::uint32_t table = 0;
  friend bool operator==(const Rule&, const Rule&) = default;
};

struct Address {
  int index = 0;  // the link
  netstack::IpAddress local;
  std::uint8_t prefixLength = 0;
  std::uint32_t flags = 0;  // IFA_F_* (IFA_F_TENTATIVE while duplicate detection runs)
};

}  // namespace korvel::rtnl
