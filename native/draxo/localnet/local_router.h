#pragma once

// The local network router of one running tunnel: it keeps the user's own network usable
// while the tunnel carries the machine's traffic. Flows to private addresses go direct over
// the physical interface, DNS queries to the tunnel's resolver meet the local DNS
// connection, and the user's DNS overrides are answered only by their own resolvers.
//
// Callers hold the router as a shared pointer that may be empty: an absent router covers
// nothing, has no overrides and handles no dial.

#include "lib/runtime/cancel_token.h"
#include "lib/runtime/conn.h"
#include "lib/runtime/result.h"

#include <asio/awaitable.hpp>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::core::localnet {

using DnsBytes = std::vector<std::byte>;
using ConnResult = runtime::Result<std::shared_ptr<runtime::Conn>>;
// Dials the same flow through the tunnel.
using TunnelDialFunc = std::function<asio::awaitable<ConnResult>(runtime::CancelToken)>;

// What `dial` did: not handled leaves the flow to the caller's own dialer.
struct LocalDial {
  bool handled = false;
  ConnResult conn = runtime::Error{};
};

class localNetRouter {
 public:
  virtual ~localNetRouter() = default;

  // The resolvers ("a.b.c.d:53") of the DNS override that covers the host name, if any.
  virtual std::optional<std::vector<std::string>> explicitServers(std::string_view host) const = 0;
  // The reply to a query for an override name, from that override's resolvers; none when
  // the query's name is not overridden.
  virtual asio::awaitable<std::optional<DnsBytes>> explicitAnswer(runtime::CancelToken ctx, DnsBytes query) = 0;
  // The address ("host:port") lies on the local network.
  virtual bool covers(std::string_view address) const = 0;
  // Offers a new flow to the router: local flows are dialled direct, DNS flows to the
  // tunnel's resolver become local DNS connections; anything else is not handled.
  virtual asio::awaitable<LocalDial> dial(runtime::CancelToken ctx, std::string network, std::string address,
                                          TunnelDialFunc tunnel) = 0;

  // The router holds at least one DNS override.
  virtual bool hasOverrides() const = 0;
  // The physical network's interface is present.
  virtual bool localNetworkUp() const = 0;
  // Set once by the split dialer's installation, before the router is used: the split DNS
  // behind the tunnel's dialer then answers override names itself.
  virtual void setOverridesInDialer() = 0;
};

}  // namespace korvel::core::localnet
