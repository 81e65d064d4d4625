#pragma once

// DraxoNetworkFingerprint: a text that changes when the machine's physical network changes
// (another network joined, an address moved), and stays the same while the tunnel comes and
// goes: the tunnel's own adapters and addresses are left out.
//
//   std::optional<std::string> f = co_await DraxoNetworkFingerprint::read();
//   // "eth0=192.168.1.20;wlan0=10.1.2.3,2001:db8:0:1": "" without a usable interface,
//   // none when the interfaces cannot be listed within 1 s
//
// An entry is an interface's name, "=" and its distinct addresses, sorted and joined by ",";
// the entries sorted and joined by ";". An IPv6 address counts by its first four groups
// (its network prefix), so a changing interface identifier is no change of network.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/io/net/ip_address.h"

namespace korvel::app {

class DraxoNetworkFingerprint {
 public:
  struct Interface {
    std::string name;
    std::vector<toolkit::io::net::IpAddress> addresses;
  };
  // Lists the interfaces; may fail.
  using Lister = std::function<toolkit::async::Future<std::vector<Interface>>()>;

  static constexpr time::Duration kReadBound = std::chrono::seconds(1);

  // The fingerprint of the listed interfaces; reads on the current executor, never fails.
  // No lister: the system's interfaces (systemInterfaces).
  static toolkit::async::Future<std::optional<std::string>> read(Lister lister = nullptr);

  // The fingerprint text of a listing.
  static std::string of(const std::vector<Interface>& interfaces);

  // Left out: loopbacks ("lo" followed by digits) and the tunnels' own adapters (names that
  // begin, in any case, with "korvel", "wintun", "utun", "tun", "tap", "ipsec" or "wg").
  static bool countsInterface(const std::string& name);
  // Left out: the tunnel's own addresses ("10.203.0.2", "198.18.0.*", "fd20:203:*",
  // "fd00:1414:*").
  static bool countsAddress(const toolkit::io::net::IpAddress& address);
  // IPv4 as usual; IPv6 as its first four 16-bit groups in hexadecimal joined by ":".
  static std::string addressText(const toolkit::io::net::IpAddress& address);

  // The machine's interfaces with their addresses as the toolkit lists them (throws when the
  // system cannot list them). The toolkit's listing by interface holds IPv4 addresses only.
  static std::vector<Interface> systemInterfaces();
};

}  // namespace korvel::app
