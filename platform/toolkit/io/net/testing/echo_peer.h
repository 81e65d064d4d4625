#pragma once

// EchoPeer: a TCP peer for tests on 127.0.0.1 and a port the system chooses; it sends every
// byte back on the connection it came from and keeps a copy of what it received.
//
//   EchoPeer peer(executor);                 // throws SocketException when it cannot listen
//   connect to peer.address() ...;  peer.received();  peer.connections();

#include <memory>
#include <string>
#include <vector>

#include "platform/toolkit/io/net/tcp_listener.h"

namespace korvel::toolkit::io::net::testing {

class EchoPeer {
 public:
  explicit EchoPeer(async::Executor& executor)
      : _listener(TcpListener::bind(executor, {IpAddress::loopbackV4(), 0})) {
    _listener->start([this](std::shared_ptr<TcpStream> client) { serve(std::move(client)); });
  }

  SocketAddress address() const { return _listener->localAddress(); }
  std::uint16_t port() const { return address().port; }
  const std::string& received() const { return _received; }
  int connections() const { return _connections; }
  // Ends every connection it holds.
  void closeAll() {
    for (auto& client : _clients) client->close();
    _clients.clear();
  }

 private:
  void serve(std::shared_ptr<TcpStream> client) {
    ++_connections;
    TcpStream* raw = client.get();
    _clients.push_back(client);
    client->listen(
        [this, raw](std::span<const std::uint8_t> bytes) {
          _received.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
          raw->write(bytes);
        },
        [raw](std::error_code) { raw->close(); });
  }

  std::unique_ptr<TcpListener> _listener;
  std::vector<std::shared_ptr<TcpStream>> _clients;
  std::string _received;
  int _connections = 0;
};

}  // namespace korvel::toolkit::io::net::testing
