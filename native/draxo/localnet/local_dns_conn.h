#pragma once

// The DNS side of one UDP flow to the tunnel's resolver: each write is one query, each read
// one reply. Local names are asked of the physical network's private resolvers first,
// names under its search suffixes go through the tunnel first and locally after an
// NXDOMAIN, override names are answered by their resolvers (or left to the split DNS
// behind the upstream when the split dialer holds the router), and everything else goes
// through the upstream flow.
//
//   auto conn = newLocalDNSConn(router, upstream);   // upstream: the tunnel's UDP flow
//   co_await conn->write(query);
//   auto reply = co_await conn->readDatagram();

#include "lib/runtime/conn.h"
#include "lib/runtime/datagram_conn.h"
#include "native/draxo/localnet/local_router.h"

#include <chrono>
#include <memory>

namespace korvel::core::localnet {

class localNetworkRouter;

// Replies waiting for a read.
inline constexpr std::size_t kLocalDNSReplyQueue = 32;
// Queries of search-suffix names waiting for the tunnel's answer.
inline constexpr std::size_t kLocalDNSPendingAfter = 64;
// The tunnel may stay silent this long before the connection ends.
inline constexpr time::Duration kLocalDNSUpstreamIdle = std::chrono::seconds(60);

// Over the concrete router. The router's runtime runs the connection's tasks.
std::shared_ptr<runtime::DatagramConn> newLocalDNSConn(std::shared_ptr<localNetworkRouter> router,
                                                       std::shared_ptr<runtime::Conn> upstream);

// Over a router held by its interface (the split dialer's): override names still go to
// it; without the concrete router's view of the physical network every other name goes
// through the upstream. `rt` runs the connection's tasks.
std::shared_ptr<runtime::DatagramConn> newLocalDNSConn(runtime::Runtime& rt, std::shared_ptr<localNetRouter> router,
                                                       std::shared_ptr<runtime::Conn> upstream);

}  // namespace korvel::core::localnet
