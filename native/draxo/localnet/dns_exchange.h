#pragma once

// One DNS exchange with one resolver outside the tunnel: a datagram, retried over TCP when
// the reply comes back truncated. The socket is closed when the exchange ends or the token
// does, and takes the token's deadline.
//
//   auto [token, cancel] = ctx.withTimeout(rt, 2s);
//   auto reply = co_await exchangeUDP(rt, physical, token, "192.168.1.1:53", query);

#include "lib/runtime/cancel_token.h"
#include "lib/runtime/dialer.h"
#include "lib/runtime/result.h"
#include "lib/runtime/runtime.h"

#include <asio/awaitable.hpp>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace korvel::core::localnet {

using DnsReply = runtime::Result<std::vector<std::byte>>;

// The first datagram carrying the query's ID (shorter ones and other IDs are skipped);
// with TC set, exchangeTCP's result instead. Errors: "no physical dialer" without one, the
// dial's, write's or read's.
asio::awaitable<DnsReply> exchangeUDP(runtime::Runtime& rt, std::shared_ptr<runtime::Dialer> physical,
                                      runtime::CancelToken ctx, std::string server, std::vector<std::byte> query);

// One framed query and one framed reply (2 s idle and partial limits); the ID is not
// compared here.
asio::awaitable<DnsReply> exchangeTCP(runtime::Runtime& rt, std::shared_ptr<runtime::Dialer> physical,
                                      runtime::CancelToken ctx, std::string server, std::vector<std::byte> query);

}  // namespace korvel::core::localnet
