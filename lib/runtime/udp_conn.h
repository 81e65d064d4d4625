#pragma once

#include "lib/runtime/datagram_conn.h"
#include "lib/runtime/runtime.h"
#include "lib/runtime/socket_conn.h"

#include <asio/ip/udp.hpp>

#include <memory>

namespace korvel::runtime {

// A UDP connection over a connected Asio socket (one peer), with deadlines on the
// runtime's clock. Offers DatagramReader, RawSocketAccess and WaitObserver. An ICMP "port
// unreachable" from the peer shows as the refused error on a later read or write.
class UdpConn final : public detail::SocketConn<asio::ip::udp, DatagramConn> {
 public:
  // The largest datagram readDatagram() takes whole.
  static constexpr std::size_t kMaxDatagram = 65535;

  // Takes over a connected socket. The socket's executor should be the runtime's.
  static std::shared_ptr<UdpConn> adopt(Runtime& runtime, asio::ip::udp::socket socket);

  // Use adopt(): deadlines need the shared owner.
  UdpConn(Runtime& runtime, asio::ip::udp::socket socket)
      : SocketConn(runtime, std::move(socket), "udp") {}

  asio::awaitable<Result<std::vector<std::byte>>> readDatagram() override;

  void* findCapability(const std::type_info& type) override {
    return detail::offerCapability<DatagramReader, RawSocketAccess, WaitObserver>(this, type);
  }
};

}  // namespace korvel::runtime
