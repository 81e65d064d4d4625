#pragma once

#include "lib/netstack/ip/transport_endpoint_id.h"
#include "lib/netstack/tcp/socket_state.h"
#include "lib/netstack/tcp/strand_gate.h"
#include "lib/netstack/tcp/tcp_settings.h"
#include "lib/runtime/conn.h"
#include "lib/runtime/conn_capabilities.h"
#include "lib/runtime/conn_deadline.h"
#include "lib/runtime/result.h"

#include <memory>

namespace korvel::netstack::tcp {

class Connection;

// A TCP connection of the stack as an ordinary stream connection: reads take what arrived
// in order, writes queue bytes for sending (waiting while the send buffer is full),
// closeWrite() sends a FIN once the queue has gone out, close() ends both ways (a RST
// when received bytes were never read). Its local address is the destination the
// application addressed, its remote address the application's socket.
//
// Thread-safe as runtime::Conn asks. Everything it does to the connection is posted to
// the stack's strand; once the stack has stopped, operations fail with the closed error
// and nothing waits.
class TcpStreamConn final : public runtime::Conn,
                            public runtime::HalfCloser,
                            public runtime::ChunkReader,
                            public std::enable_shared_from_this<TcpStreamConn> {
 public:
  static std::shared_ptr<TcpStreamConn> make(std::shared_ptr<SocketState> socket, std::shared_ptr<StrandGate> gate,
                                             std::weak_ptr<Connection> connection, TransportEndpointId id);
  ~TcpStreamConn() override;

  asio::awaitable<runtime::IoResult> read(std::span<std::byte> buffer) override;
  asio::awaitable<runtime::IoResult> write(std::span<const std::byte> data) override;
  asio::awaitable<runtime::Result<std::vector<std::byte>>> readChunk() override;
  runtime::Error close() override;
  runtime::Error closeWrite() override;

  runtime::ConnAddress localAddress() const override;
  runtime::ConnAddress remoteAddress() const override;
  runtime::Error setReadDeadline(time::MonoTime at) override;
  runtime::Error setWriteDeadline(time::MonoTime at) override;
  void* findCapability(const std::type_info& type) override;

  // Turns keep-alive probing on or off for this connection.
  void setKeepAlive(const KeepAlive& keepAlive);
  const TransportEndpointId& id() const { return _id; }

  struct PrivateTag {};
  TcpStreamConn(PrivateTag, std::shared_ptr<SocketState> socket, std::shared_ptr<StrandGate> gate,
                std::weak_ptr<Connection> connection, TransportEndpointId id);

 private:
  // Under the socket mutex.
  runtime::Error readFailure() const;
  bool readReady() const;
  runtime::Error writeFailure() const;
  bool writeReady() const;
  // Under the socket's mutex: moves up to `max` received bytes into `taken`.
  std::size_t take(std::size_t max, ByteQueue& taken, bool& postWindow);
  void postToConnection(void (Connection::*fn)());

  std::shared_ptr<SocketState> _socket;
  std::shared_ptr<StrandGate> _gate;
  std::weak_ptr<Connection> _connection;
  TransportEndpointId _id;
  runtime::detail::ConnDeadline _readDeadline;
  runtime::detail::ConnDeadline _writeDeadline;
  bool _closed = false;  // under the socket mutex
};

// Waits until the handshake of `socket` ended and answers the stream, or the error that
// ended it.
asio::awaitable<runtime::Result<std::shared_ptr<TcpStreamConn>>> awaitEstablished(
    std::shared_ptr<SocketState> socket, std::shared_ptr<StrandGate> gate, std::weak_ptr<Connection> connection,
    TransportEndpointId id);

// Opens a connection from id.local to id.remote (an active open) and waits for its
// handshake.
asio::awaitable<runtime::Result<std::shared_ptr<TcpStreamConn>>> dialTcp(std::shared_ptr<StrandGate> gate,
                                                                         TransportEndpointId id);

}  // namespace korvel::netstack::tcp
