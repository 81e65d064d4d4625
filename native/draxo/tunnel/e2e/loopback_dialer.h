#pragma once

// The flow dialer of the end-to-end tests: the operating system's socket dialer, with the
// test destinations mapped onto loopback (the servers' only home).

#include "lib/netstack/ip/ip_address.h"
#include "lib/runtime/conn.h"
#include "lib/runtime/dialer.h"
#include "lib/runtime/runtime.h"

#include <memory>
#include <string>

namespace korvel::core::tunnel::e2e {

// The destinations the namespace's applications address; each is served on the loopback
// address of the same family in the test's own namespace.
inline const netstack::IpAddress kRemote4 = netstack::IpAddress::v4(198, 18, 0, 1);
inline const netstack::IpAddress kRemote6 = *netstack::IpAddress::parse("fd99::1");

// A remote connection that cannot be half-closed, as some carriers' flows are: every
// operation is the wrapped one's, no capability is offered.
class WithoutHalfClose final : public runtime::Conn {
 public:
  explicit WithoutHalfClose(std::shared_ptr<runtime::Conn> inner) : _inner(std::move(inner)) {}
  asio::awaitable<runtime::IoResult> read(std::span<std::byte> buffer) override { return _inner->read(buffer); }
  asio::awaitable<runtime::IoResult> write(std::span<const std::byte> data) override { return _inner->write(data); }
  runtime::Error close() override { return _inner->close(); }
  runtime::ConnAddress localAddress() const override { return _inner->localAddress(); }
  runtime::ConnAddress remoteAddress() const override { return _inner->remoteAddress(); }
  runtime::Error setReadDeadline(time::MonoTime at) override { return _inner->setReadDeadline(at); }
  runtime::Error setWriteDeadline(time::MonoTime at) override { return _inner->setWriteDeadline(at); }

 private:
  std::shared_ptr<runtime::Conn> _inner;
};

// Dials through the operating system's sockets, the test destinations mapped onto loopback;
// with `halfClose` false its connections cannot be half-closed.
class LoopbackSocketDialer final : public runtime::Dialer {
 public:
  explicit LoopbackSocketDialer(runtime::Runtime& rt, bool halfClose = true) : _sockets(rt), _halfClose(halfClose) {}

  asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> dial(runtime::CancelToken token, std::string network,
                                                                        std::string address) override {
    std::string mapped = address;
    const std::string v4 = kRemote4.toString() + ":";
    const std::string v6 = "[" + kRemote6.toString() + "]:";
    if (address.rfind(v4, 0) == 0) {
      mapped = "127.0.0.1:" + address.substr(v4.size());
    } else if (address.rfind(v6, 0) == 0) {
      mapped = "[::1]:" + address.substr(v6.size());
    }
    auto dialing = _sockets.dial(std::move(token), std::move(network), std::move(mapped));
    auto conn = co_await std::move(dialing);
    if (!conn || _halfClose) co_return conn;
    co_return std::shared_ptr<runtime::Conn>(std::make_shared<WithoutHalfClose>(std::move(*conn)));
  }

 private:
  runtime::SocketDialer _sockets;
  const bool _halfClose;
};

}  // namespace korvel::core::tunnel::e2e
