#pragma once

// A UDP echo server beside the node for the end-to-end tests: every datagram goes back to
// its sender unchanged. It listens on an IPv4 address of the calling thread's network
// namespace and counts the distinct senders it has seen (the node's flows).

#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace korvel::core::e2e {

class UdpEchoServer {
 public:
  explicit UdpEchoServer(const std::string& address);
  ~UdpEchoServer();
  UdpEchoServer(const UdpEchoServer&) = delete;
  UdpEchoServer& operator=(const UdpEchoServer&) = delete;

  // 0 when it could not listen.
  std::uint16_t port() const { return _port; }
  std::size_t echoed() const { return _echoed.load(); }
  // Distinct "address:port" senders so far.
  std::size_t senders() const;

 private:
  int _fd = -1;
  std::uint16_t _port = 0;
  std::atomic<bool> _stopping{false};
  std::atomic<std::size_t> _echoed{0};
  mutable std::mutex _mu;
  std::set<std::string> _senders;  // under _mu
  std::thread _thread;
};

}  // namespace korvel::core::e2e
