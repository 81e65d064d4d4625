#pragma once

// One client of the LAN proxy, from its first byte to its clean-up: reading the request
// head (or a SOCKS greeting and request), opening the outbound connection, then piping
// bytes both ways. Used by LanProxyHotspotService only.
//
// The client has headTimeout from its accept to send its whole head (or SOCKS greeting and
// request); then it is closed. A destination among this computer's own addresses is
// refused like one the destination policy refuses.
//
// Bytes the client sends after its head while the outbound connection is being opened
// stay in the kernel: reading pauses until the connection exists. While piping, a side
// whose writes queue up beyond a high-water mark stops the other side's reading until its
// queue drains. When one side ends in order, what is queued for the other is delivered
// (within a bound) before that one closes; a failure closes both at once.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "app/services/lan_proxy/lan_proxy_policy.h"
#include "app/services/lan_proxy/proxy_request_head.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/io/net/host_resolver.h"
#include "platform/toolkit/io/net/tcp_stream.h"

namespace korvel::app::detail {

class LanProxyConnection : public std::enable_shared_from_this<LanProxyConnection> {
 public:
  struct Settings {
    toolkit::async::Executor* executor = nullptr;
    // Valid until the connection is closed.
    toolkit::io::net::HostResolver* resolver = nullptr;
    DestinationPolicy destinations;
    // This computer's addresses, asked again for each destination (they change).
    std::function<std::vector<toolkit::io::net::IpAddress>()> ownAddresses;
    time::Duration headTimeout{};
    time::Duration connectTimeout{};
    time::Duration drainBound{};
    // Runs once, from the clean-up.
    std::function<void(LanProxyConnection*)> onClosed;
  };

  // Bytes queued for one side beyond which the other side stops being read.
  static constexpr std::size_t kHighWater = 1 << 20;

  static std::shared_ptr<LanProxyConnection> serve(std::shared_ptr<toolkit::io::net::TcpStream> client,
                                                   Settings settings);

  // The clean-up: closes both sides at once. Safe to run more than once.
  void close();

  // Still waiting for the whole request head (or SOCKS greeting and request).
  bool readingHead() const { return !_headRead && !_closed; }
  // When the client was last heard from while its head was read: its accept, then each of
  // its chunks.
  time::MonoTime lastHeard() const { return _lastHeard; }

  // Use serve().
  LanProxyConnection(std::shared_ptr<toolkit::io::net::TcpStream> client, Settings settings);

 private:
  enum class Mode { http, httpTunnel, socks };

  void onClientData(std::span<const std::uint8_t> bytes);
  void onClientEnd(std::error_code error);
  // Reads what the buffer holds so far; answers when it needs more bytes or is done.
  void readHead();
  // The head is complete: its time limit no longer applies.
  void headDone();
  void openOutbound(ProxyTarget target, Mode mode);
  void tryAddress(std::vector<toolkit::io::net::IpAddress> addresses, std::size_t index, std::uint16_t port);
  void onOutbound(std::shared_ptr<toolkit::io::net::TcpStream> outbound);
  void giveUp(std::uint8_t socksStatus);
  // The resolved addresses the policies let through.
  std::vector<toolkit::io::net::IpAddress> allowedOf(const std::vector<toolkit::io::net::IpAddress>& found) const;
  // Pipes bytes to `to`; holds `from` back while `to` is backed up.
  void pipe(std::span<const std::uint8_t> bytes, toolkit::io::net::TcpStream& to, toolkit::io::net::TcpStream& from);
  // One side ended in order: the other gets what is queued for it, then everything closes.
  void endedInOrder(const std::shared_ptr<toolkit::io::net::TcpStream>& other);

  Settings _settings;
  std::shared_ptr<toolkit::io::net::TcpStream> _client;
  std::shared_ptr<toolkit::io::net::TcpStream> _outbound;
  std::string _buffer;
  bool _headRead = false;
  bool _greeted = false;
  bool _closed = false;
  Mode _mode = Mode::http;
  toolkit::async::Executor::TimerId _headDeadline = 0;
  toolkit::async::Executor::TimerId _deadline = 0;
  time::MonoTime _deadlineAt{};
  time::MonoTime _lastHeard{};
};

}  // namespace korvel::app::detail
