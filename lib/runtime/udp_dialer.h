#pragma once

#include "lib/runtime/cancel_token.h"
#include "lib/runtime/conn_address.h"
#include "lib/runtime/datagram_conn.h"
#include "lib/runtime/result.h"
#include "lib/runtime/runtime.h"
#include "lib/runtime/tcp_dialer.h"

#include <asio/awaitable.hpp>
#include <asio/ip/udp.hpp>

#include <memory>
#include <string>

namespace korvel::runtime {

struct UdpDialOptions {
  SocketHook beforeConnect;
};

// Opens connected UDP sockets (one peer each) over IPv4 and IPv6. Connecting sends
// nothing; a peer that is not there shows as the refused error on a later read or write.
// A name is looked up and its addresses tried in order until one connects; the token
// bounds the lookup. The dialer must outlive its dials.
class UdpDialer {
 public:
  explicit UdpDialer(Runtime& runtime, UdpDialOptions options = {})
      : _runtime(runtime), _options(std::move(options)) {}

  asio::awaitable<Result<std::shared_ptr<DatagramConn>>> dial(
      CancelToken token, std::string address, IpFamily family = IpFamily::any) const;
  asio::awaitable<Result<std::shared_ptr<DatagramConn>>> dial(
      CancelToken token, asio::ip::udp::endpoint endpoint) const;

 private:
  Runtime& _runtime;
  UdpDialOptions _options;
};

}  // namespace korvel::runtime
