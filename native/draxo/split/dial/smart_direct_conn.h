#pragma once

// A watched direct connection of smart split. Until the direct server answers, the client's
// early writes are kept (up to 4096 bytes); when the first read meets silence (2.5 s), a
// refusal or an early end, the connection moves to the tunnel for good and, where sending
// them again cannot repeat an action, the early bytes are replayed there. The caller sees
// one connection throughout.
//
// The early bytes are not replayed, and the connection stays direct with the first read's
// error, when they are a plain HTTP request other than GET or HEAD, or when more was written
// than could be kept: the tunnel's server would otherwise see a cut stream. The destination
// is remembered for the tunnel either way, so the client's next attempt goes there.

#include "lib/netstack/ip/ip_address.h"
#include "lib/runtime/conn.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace korvel::core::split {

class splitDialer;

class smartDirectConn final : public runtime::Conn {
 public:
  smartDirectConn(std::shared_ptr<splitDialer> d, std::string network, std::string host, netstack::IpAddress ip,
                  std::string port, std::shared_ptr<runtime::Conn> conn);

  asio::awaitable<runtime::IoResult> read(std::span<std::byte> buffer) override;
  asio::awaitable<runtime::IoResult> write(std::span<const std::byte> data) override;
  runtime::Error close() override;
  runtime::ConnAddress localAddress() const override;
  runtime::ConnAddress remoteAddress() const override;
  runtime::Error setReadDeadline(time::MonoTime at) override;
  runtime::Error setWriteDeadline(time::MonoTime at) override;

  bool switched() const;

 private:
  asio::awaitable<runtime::IoResult> fallBack(std::shared_ptr<runtime::Conn> old, runtime::IoResult first,
                                              std::span<std::byte> buffer);
  std::shared_ptr<runtime::Conn> current() const;

  std::shared_ptr<splitDialer> _d;
  std::string _network;
  std::string _host;
  netstack::IpAddress _ip;
  std::string _port;
  mutable std::mutex _mu;
  std::shared_ptr<runtime::Conn> _conn;
  std::optional<std::vector<std::byte>> _firstWriteBuf;
  bool _wroteOnce = false;
  bool _overflowed = false;  // early writes went past what is kept
  bool _readConfirmed = false;
  bool _switched = false;
  bool _closed = false;  // a close racing a fallback ends the new connection too
  time::MonoTime _readDeadline{};
  time::MonoTime _writeDeadline{};
};

}  // namespace korvel::core::split
