#pragma once

#include "lib/runtime/cancel_token.h"
#include "lib/runtime/conn_address.h"
#include "lib/runtime/conn.h"
#include "lib/runtime/result.h"
#include "lib/runtime/runtime.h"
#include "lib/runtime/socket_control.h"

#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>

#include <functional>
#include <memory>
#include <string>

namespace korvel::runtime {

// Runs on each socket after it is opened and before it connects: bind to an address or an
// interface, set the maximum segment size or the maximum retransmission time. An error
// fails that connect attempt.
using SocketHook = std::function<Error(SocketControl&)>;

struct TcpDialOptions {
  // Bound on the whole dial (name lookup and every address tried); zero means none but the
  // token's. With several addresses each attempt gets an even share of what remains, at
  // least 2 s (or all of it when less is left), so one silent address does not starve the rest.
  time::Duration connectTimeout{};
  KeepAlive keepAlive{};
  SocketHook beforeConnect;
};

// Dials TCP connections over IPv4 and IPv6. Failures keep their kinds: refused, unreachable,
// reset, no such host, an I/O time-out for the connect time-out (or the system's own), and
// cancelled or deadline exceeded when the token ends first; the text names the address, as
// "dial tcp 127.0.0.1:9: connection refused". The dialer must outlive its dials.
class TcpDialer {
 public:
  explicit TcpDialer(Runtime& runtime, TcpDialOptions options = {})
      : _runtime(runtime), _options(std::move(options)) {}

  // `address` is "host:port" with an IP literal ("[v6]:port") or a name; a name's
  // addresses (of `family` only) are tried in the resolver's order until one connects, and
  // the first failure is reported.
  asio::awaitable<Result<std::shared_ptr<Conn>>> dial(CancelToken token, std::string address,
                                                      IpFamily family = IpFamily::any) const;
  asio::awaitable<Result<std::shared_ptr<Conn>>> dial(CancelToken token,
                                                      asio::ip::tcp::endpoint endpoint) const;

  const TcpDialOptions& options() const { return _options; }

 private:
  Runtime& _runtime;
  TcpDialOptions _options;
};

}  // namespace korvel::runtime
