#pragma once

// The split dialer's answer to a TCP dial of the tunnel's resolver: an in-process DNS over
// TCP server. Each query gets the split DNS's own answer when it has one, an override
// name goes to the local network router, and the rest is forwarded over one DNS over TCP
// connection through the tunnel, whose replies come back unchanged.
//
//   auto relay = newSplitTCPDNS(rt, {.localDNSAnswer = ..., .localNet = router, .vpnDial = ...});
//   co_return relay;   // the application's connection

#include "lib/runtime/conn.h"
#include "lib/runtime/runtime.h"
#include "native/draxo/localnet/local_router.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace korvel::core::localnet {

inline constexpr std::size_t kRelayMinQueryBytes = 12;
inline constexpr std::size_t kRelayMaxQueryBytes = 4096;
inline constexpr std::size_t kRelayReplyQueue = 64;
// Override resolutions at once.
inline constexpr int localDNSTCPWorkers = 2;
inline constexpr time::Duration kRelayDialLimit = std::chrono::seconds(10);
inline constexpr time::Duration kRelayWriteLimit = std::chrono::seconds(5);
inline constexpr time::Duration kRelayReplyIdle = std::chrono::seconds(20);
inline constexpr time::Duration kRelayReplyPartial = std::chrono::seconds(10);

// What the relay takes from the split dialer.
struct splitDNSAccess {
  // The split DNS's own answer to a query: a reply, none (answer elsewhere), or an error for
  // a malformed query, which ends the relay.
  std::function<runtime::Result<std::optional<DnsBytes>>(std::span<const std::byte> query)> localDNSAnswer;
  // The dialer's local network router; may be empty.
  std::shared_ptr<localNetRouter> localNet;
  // The dialer serves a resolver twin: every named query is answered locally.
  bool rawLocalDNS = false;
  // The carrier dialer, through the tunnel.
  std::function<asio::awaitable<ConnResult>(runtime::CancelToken, std::string network, std::string address)> vpnDial;
};

// Starts the relay's query reader and writer at once. Closing the connection shuts the
// relay down; its tasks end on their own right after.
std::shared_ptr<runtime::Conn> newSplitTCPDNS(runtime::Runtime& rt, splitDNSAccess dialer);

}  // namespace korvel::core::localnet
