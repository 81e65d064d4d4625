#pragma once

// LanProxyHotspotService: a small HTTP proxy on this computer for devices on the same
// local network (games consoles, smart TVs) that cannot run the VPN client themselves;
// every connection they open through it is made from this computer, so it goes through
// the tunnel when one is up.
//
//   bool running = co_await LanProxyHotspotService::start();   // listens on 8080, or the
//                                                               // system's choice of port
//   std::optional<std::string> a = LanProxyHotspotService::proxyAddress();   // "192.168.1.20:8080"
//   co_await LanProxyHotspotService::stop();
//
// It serves HTTP CONNECT tunnels, plain requests with an absolute URI (forwarded unchanged)
// and SOCKS version 5 (the greeting, then CONNECT requests; a client that goes on with an
// HTTP head after the greeting is served as HTTP). It never answers an HTTP error: a bad
// request, a refused or unreachable destination or a time-out closes the connection.
// Clients and destinations pass the policies of lan_proxy_policy.h, and no destination is
// one of this computer's own addresses. A client has headTimeout to send its head, and the
// proxy serves at most maxConnectionsPerClient connections of one client address and
// maxConnections in all. Connections whose head is still coming have a smaller share:
// maxHeadsPerClient of one address and maxHeads in all. A client past its own address's
// limits is closed when it is accepted; when the proxy as a whole is full (all its
// connections, or all its places for heads), the unfinished head that has gone longest
// without a byte from its client is closed to make room, so clients that trickle or stall
// their heads cannot lock a device that asks properly out. Only when every place holds an
// established connection is a newcomer closed.
//
// Process-wide, static members only, on the app's event loop. It keeps running after the
// consoles page is left, and nothing starts it by itself. Stopping closes the listening
// socket; connections already accepted go on until they end.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/services/lan_proxy/lan_proxy_policy.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/io/net/ip_address.h"
#include "platform/toolkit/io/net/network_interfaces.h"

namespace korvel::app {

// What the service works with; tests build their own (see LanProxyHotspotService::reset).
struct LanProxyEnvironment {
  // Null: the executor current at start().
  toolkit::async::Executor* executor = nullptr;
  // The IPv4 any-address in the app; tests listen on loopback only.
  toolkit::io::net::IpAddress listenAddress = toolkit::io::net::IpAddress::anyV4();
  std::uint16_t preferredPort = 8080;
  std::function<std::vector<toolkit::io::net::NetworkInterface>()> listInterfaces =
      toolkit::io::net::listIpv4Interfaces;
  std::function<bool(const toolkit::io::net::IpAddress&)> acceptClient = isLanProxyClient;
  DestinationPolicy destinations;
  // This computer's own addresses on every interface. A destination among them is refused
  // whatever `destinations` says: the proxy must not chain through itself (its LAN address
  // and port lead back to it) or hand the network what listens here.
  std::function<std::vector<toolkit::io::net::IpAddress>()> ownAddresses = toolkit::io::net::listInterfaceAddresses;
  // How long a client may take to send its whole request head (or SOCKS greeting and
  // request); then it is closed.
  time::Duration headTimeout = std::chrono::seconds(10);
  // Connections served at once for one client address, and for all clients together.
  std::size_t maxConnectionsPerClient = 64;
  std::size_t maxConnections = 256;
  // Of those, connections still reading their request head: for one client address (room
  // for a browser's burst of parallel requests), and for all clients together.
  std::size_t maxHeadsPerClient = 32;
  std::size_t maxHeads = 128;
  // Resolving and connecting to a destination, all told.
  time::Duration connectTimeout = std::chrono::seconds(10);
  // How long a side whose peer ended may take to deliver what is still queued for it.
  time::Duration drainBound = std::chrono::seconds(10);
};

class LanProxyHotspotService {
 public:
  static constexpr const char* kEnabledKey = "lan_proxy_hotspot_enabled";
  static constexpr const char* kPortKey = "lan_proxy_hotspot_port";

  // This computer's address on the local network (see lan_address.h), remembered as the
  // last LAN address; when none is found or listing fails, the last one found, else none.
  static toolkit::async::Future<std::optional<std::string>> detectLanIp();
  // The last LAN address, ":" and the bound port; none while no LAN address was found.
  static std::optional<std::string> proxyAddress();
  // True when the proxy runs (it did already, or it could listen).
  static toolkit::async::Future<bool> start();
  static toolkit::async::Future<void> stop();

  static bool isRunning();
  // 8080 until a start bound another port.
  static std::uint16_t boundPort();
  // Client connections being served, and those of them still reading their head.
  static std::size_t connectionCount();
  static std::size_t headCount();

  static LanProxyEnvironment& environment();
  // Closes the listener and every connection at once and forgets all state, then uses
  // `environment` (tests, a new world).
  static void reset(LanProxyEnvironment environment = {});
};

}  // namespace korvel::app
