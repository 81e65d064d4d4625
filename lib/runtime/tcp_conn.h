#pragma once

#include "lib/runtime/conn.h"
#include "lib/runtime/runtime.h"
#include "lib/runtime/socket_conn.h"

#include <asio/ip/tcp.hpp>

#include <memory>

namespace korvel::runtime {

// A TCP connection over a connected Asio socket, with deadlines on the runtime's clock.
// Offers HalfCloser (shutdown of the sending side), ReadyReader, RawSocketAccess and
// WaitObserver.
class TcpConn final : public detail::SocketConn<asio::ip::tcp, Conn>, public HalfCloser, public ReadyReader {
 public:
  // Takes over a connected socket (from a dialer or an acceptor). The socket's executor
  // should be the runtime's.
  static std::shared_ptr<TcpConn> adopt(Runtime& runtime, asio::ip::tcp::socket socket);

  // Use adopt(): deadlines need the shared owner.
  TcpConn(Runtime& runtime, asio::ip::tcp::socket socket)
      : SocketConn(runtime, std::move(socket), "tcp") {}

  Error closeWrite() override { return shutdownSend(); }
  IoResult readReady(std::span<std::byte> buffer) override { return receiveReady(buffer); }

  void* findCapability(const std::type_info& type) override {
    return detail::offerCapability<HalfCloser, ReadyReader, RawSocketAccess, WaitObserver>(this, type);
  }
};

}  // namespace korvel::runtime
