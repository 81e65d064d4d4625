#pragma once

// Small DNS peers for the router's tests: servers on loopback addresses (each host and
// port a setting) answering UDP and TCP from a handler on a thread of their own, a
// physical dialer that sends the private resolver addresses of a test to those servers,
// a view of the physical network the test sets, and DNS messages written byte by byte.

#include "lib/runtime/conn_address.h"
#include "lib/runtime/dialer.h"
#include "lib/runtime/runtime.h"
#include "lib/time/virtual_clock.h"
#include "native/draxo/localnet/local_network.h"
#include "testing/support/peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace korvel::core::localnet::testing {

using Wire = std::vector<std::byte>;

// A query for `name` (dotted), RD set, QTYPE A unless given, QCLASS IN.
inline Wire dnsQuery(std::uint16_t id, const std::string& name, std::uint16_t qtype = 1) {
  Wire w = {std::byte(id >> 8), std::byte(id & 0xFF), std::byte{0x01}, std::byte{0}, std::byte{0}, std::byte{1},
            std::byte{0},       std::byte{0},         std::byte{0},    std::byte{0}, std::byte{0}, std::byte{0}};
  std::size_t start = 0;
  while (start < name.size()) {
    std::size_t dot = name.find('.', start);
    if (dot == std::string::npos) dot = name.size();
    w.push_back(std::byte(dot - start));
    for (std::size_t i = start; i < dot; ++i) w.push_back(std::byte(name[i]));
    start = dot + 1;
  }
  for (int b : {0, qtype >> 8, qtype & 0xFF, 0, 1}) w.push_back(std::byte(b));
  return w;
}

// The reply to `query`: QR and RA set, the response code, TC when asked, and `extra`
// bytes after the question standing in for records.
inline Wire dnsReply(const Wire& query, int rcode = 0, bool truncated = false, std::size_t extra = 0) {
  Wire w = query;
  w[2] = std::byte{0x81} | (truncated ? std::byte{0x02} : std::byte{0});
  w[3] = std::byte(0x80 | rcode);
  for (std::size_t i = 0; i < extra; ++i) w.push_back(std::byte(i & 0xFF));
  return w;
}

inline std::uint16_t idOf(const Wire& m) {
  return static_cast<std::uint16_t>((std::to_integer<unsigned>(m[0]) << 8) | std::to_integer<unsigned>(m[1]));
}
inline int rcodeOf(const Wire& m) { return std::to_integer<int>(m[3]) & 0x0F; }

// What a server does with a query: a reply, or silence.
using DnsHandler = std::function<std::optional<Wire>(const Wire& query, bool overTcp)>;

// UDP and TCP DNS on one loopback address and port, answering from a handler.
class LoopbackDnsServer {
 public:
  ~LoopbackDnsServer() { stop(); }

  // False (with `failure` set) when the address cannot be bound.
  bool start(const std::string& host, std::uint16_t port, DnsHandler handler) {
    _handler = std::move(handler);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) return fail("bad host " + host);
    _tcp = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(_tcp, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(_tcp, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return fail("bind tcp " + host);
    socklen_t length = sizeof address;
    ::getsockname(_tcp, reinterpret_cast<sockaddr*>(&address), &length);
    if (::listen(_tcp, 8) != 0) return fail("listen");
    _udp = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (::bind(_udp, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return fail("bind udp " + host);
    _address = host + ":" + std::to_string(ntohs(address.sin_port));
    _thread = std::thread([this] { serve(); });
    return true;
  }

  void stop() {
    _stopping = true;
    if (_thread.joinable()) _thread.join();
    for (int fd : {_tcp, _udp}) {
      if (fd >= 0) ::close(fd);
    }
    _tcp = _udp = -1;
  }

  const std::string& address() const { return _address; }
  const std::string& failure() const { return _failure; }
  int udpQueries() const { return _udpQueries.load(); }
  int tcpQueries() const { return _tcpQueries.load(); }
  int tcpConnections() const { return _accepted.load(); }

 private:
  bool fail(std::string why) {
    _failure = std::move(why);
    return false;
  }

  void serve() {
    while (!_stopping) {
      pollfd fds[2] = {{_udp, POLLIN, 0}, {_tcp, POLLIN, 0}};
      if (::poll(fds, 2, 10) <= 0) continue;
      if (fds[0].revents & POLLIN) serveDatagram();
      if (fds[1].revents & POLLIN) serveStream();
    }
  }

  void serveDatagram() {
    Wire buffer(65535);
    sockaddr_in from{};
    socklen_t length = sizeof from;
    const ssize_t got = ::recvfrom(_udp, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
    if (got <= 0) return;
    buffer.resize(static_cast<std::size_t>(got));
    ++_udpQueries;
    if (auto reply = _handler(buffer, false)) {
      ::sendto(_udp, reply->data(), reply->size(), 0, reinterpret_cast<sockaddr*>(&from), length);
    }
  }

  // One connection, served until the client closes it.
  void serveStream() {
    const int conn = ::accept(_tcp, nullptr, nullptr);
    if (conn < 0) return;
    ++_accepted;
    for (;;) {
      std::byte prefix[2];
      if (!readAll(conn, prefix, 2)) break;
      Wire query((std::to_integer<std::size_t>(prefix[0]) << 8) | std::to_integer<std::size_t>(prefix[1]));
      if (!readAll(conn, query.data(), query.size())) break;
      ++_tcpQueries;
      if (auto reply = _handler(query, true)) {
        Wire frame = {std::byte(reply->size() >> 8), std::byte(reply->size() & 0xFF)};
        frame.insert(frame.end(), reply->begin(), reply->end());
        if (::send(conn, frame.data(), frame.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(frame.size())) break;
      }
    }
    ::close(conn);
  }

  bool readAll(int fd, std::byte* data, std::size_t size) {
    std::size_t filled = 0;
    while (filled < size && !_stopping) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 10) <= 0) continue;
      const ssize_t got = ::recv(fd, data + filled, size - filled, 0);
      if (got <= 0) return false;
      filled += static_cast<std::size_t>(got);
    }
    return filled == size;
  }

  DnsHandler _handler;
  int _tcp = -1;
  int _udp = -1;
  std::string _address;
  std::string _failure;
  std::thread _thread;
  std::atomic<bool> _stopping{false};
  std::atomic<int> _udpQueries{0};
  std::atomic<int> _tcpQueries{0};
  std::atomic<int> _accepted{0};
};

// The machine's sockets, with the test's private addresses sent to loopback servers; any
// other address is unreachable, so nothing leaves the machine.
class LoopbackPhysical final : public runtime::Dialer {
 public:
  explicit LoopbackPhysical(runtime::Runtime& rt) : _sockets(rt) {}

  void route(const std::string& from, const std::string& to) {
    std::lock_guard lock(_mu);
    _routes[from] = to;
  }
  std::vector<std::string> dialled() const {
    std::lock_guard lock(_mu);
    return _dialled;
  }

  asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> dial(runtime::CancelToken token,
                                                                        std::string network,
                                                                        std::string address) override {
    std::string target;
    {
      std::lock_guard lock(_mu);
      _dialled.push_back(network + " " + address);
      auto it = _routes.find(address);
      if (it != _routes.end()) target = it->second;
    }
    if (target.empty()) co_return runtime::Error::make(runtime::ErrorKind::unreachable, "no route to " + address);
    auto conn = co_await _sockets.dial(std::move(token), std::move(network), std::move(target));
    co_return conn;
  }

 private:
  runtime::SocketDialer _sockets;
  mutable std::mutex _mu;
  std::map<std::string, std::string> _routes;
  std::vector<std::string> _dialled;
};

// The physical network as the test sets it.
class TestNetwork final : public LocalNetwork {
 public:
  std::string LocalDNSServers() override {
    std::lock_guard lock(mu);
    ++reads;
    return servers;
  }
  std::string LocalDNSSuffixes() override {
    std::lock_guard lock(mu);
    return suffixes;
  }
  bool LocalNetworkUp() override {
    std::lock_guard lock(mu);
    return up;
  }

  std::mutex mu;
  std::string servers;
  std::string suffixes;
  bool up = true;
  int reads = 0;
};

// Runs the virtual runtime, without moving time, until `done` holds or a real-time guard
// passes; for work that waits on loopback sockets.
inline bool driveUntil(time::VirtualClock& clock, const std::function<bool()>& done) {
  const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < guard) {
    clock.runUntilIdle();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// A loopback host for the tests' servers, from the environment.
inline std::string loopbackHost(const char* setting, const char* fallback) {
  return korvel::testing::peerSetting(setting, fallback);
}

}  // namespace korvel::core::localnet::testing
