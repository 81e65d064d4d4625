#pragma once

#include "lib/runtime/cancel_token.h"
#include "lib/runtime/conn.h"
#include "lib/runtime/result.h"
#include "lib/runtime/runtime.h"
#include "lib/runtime/tcp_dialer.h"
#include "lib/runtime/udp_dialer.h"

#include <asio/awaitable.hpp>

#include <memory>
#include <string>

namespace korvel::runtime {

// Anything that opens connections by network name and address: networks "tcp", "tcp4", "tcp6", "udp", "udp4", "udp6"; addresses "host:port".
// UDP connections come back as DatagramConn objects behind the Conn pointer.
class Dialer {
 public:
  virtual ~Dialer() = default;
  virtual asio::awaitable<Result<std::shared_ptr<Conn>>> dial(CancelToken token,
                                                              std::string network,
                                                              std::string address) = 0;
};

// The operating system's sockets, with one set of TCP and UDP options (the pre-connect
// hook is where a physical-interface binding goes). An unknown network fails with the
// invalid-argument kind. Must outlive its dials.
class SocketDialer final : public Dialer {
 public:
  SocketDialer(Runtime& runtime, TcpDialOptions tcp = {}, UdpDialOptions udp = {})
      : _tcp(runtime, std::move(tcp)), _udp(runtime, std::move(udp)) {}

  asio::awaitable<Result<std::shared_ptr<Conn>>> dial(CancelToken token, std::string network,
                                                      std::string address) override;

  const TcpDialer& tcp() const { return _tcp; }
  const UdpDialer& udp() const { return _udp; }

 private:
  TcpDialer _tcp;
  UdpDialer _udp;
};

}  // namespace korvel::runtime
