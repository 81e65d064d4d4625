#pragma once

// The destinations the tunnel benchmarks open their flows to, on 127.0.0.1 of the
// namespace they run in: a sink that answers each connection with the count of bytes it
// carried, and an echo that sends every byte back.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>

namespace korvel::testing::draxo_node::bench {

// At most this many round trips are timed in one run.
inline constexpr std::size_t kMaxRoundTrips = 20000;

// Accepts on 127.0.0.1 (a port of the kernel's choosing); each connection is served on a
// thread of its own until the peer's end.
class LoopbackServer {
 public:
  enum class Kind {
    counting,  // reads to the end, then answers the count as decimal text and a newline
    echo,      // writes back what it reads
  };
  explicit LoopbackServer(Kind kind);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  std::string address() const { return "127.0.0.1:" + std::to_string(_port); }
  std::uint16_t port() const { return _port; }
  bool ok() const { return _port != 0; }

 private:
  Kind _kind;
  int _fd = -1;
  std::uint16_t _port = 0;
  std::atomic<bool> _stopping{false};
  std::thread _acceptor;
};

}  // namespace korvel::testing::draxo_node::bench
