#pragma once

// SilentPeer: a TCP peer for tests on 127.0.0.1 (or a given address) and a port the system
// chooses; it takes every connection and keeps what arrives, but never answers, so a client
// waiting for a reply can only time out.
//
//   SilentPeer peer(executor);               // throws SocketException when it cannot listen
//   connect to peer.address() ...;  executor.pumpUntil([&] { return !peer.received().empty(); }, 10s);

#include <memory>
#include <string>
#include <vector>

#include "platform/toolkit/io/net/tcp_listener.h"

namespace korvel::toolkit::io::net::testing {

class SilentPeer {
 public:
  explicit SilentPeer(async::Executor& executor, IpAddress at = IpAddress::loopbackV4())
      : _listener(TcpListener::bind(executor, {at, 0})) {
    _listener->start([this](std::shared_ptr<TcpStream> client) { keep(std::move(client)); });
  }

  SocketAddress address() const { return _listener->localAddress(); }
  std::uint16_t port() const { return address().port; }
  const std::string& received() const { return _received; }
  int connections() const { return static_cast<int>(_clients.size()); }

 private:
  void keep(std::shared_ptr<TcpStream> client) {
    TcpStream* raw = client.get();
    _clients.push_back(std::move(client));
    raw->listen([this](std::span<const std::uint8_t> bytes) {
      _received.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }, [raw](std::error_code) { raw->close(); });
  }

  std::unique_ptr<TcpListener> _listener;
  std::vector<std::shared_ptr<TcpStream>> _clients;
  std::string _received;
};

}  // namespace korvel::toolkit::io::net::testing
