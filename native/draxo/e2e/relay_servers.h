#pragma once

// The servers beside the node in an end-to-end test: a TCP echo server (the destination the
// node dials), a web server answering one page (the destination of a real HTTP client) and
// a TCP relay that gives the loopback-only sshd an address a profile may name; the relay
// can also end or freeze one of its connections, as a failing path would. Each listens on
// an IPv4 address of the calling thread's network namespace, on a port given or of the
// kernel's choosing, records where each connection came from, and serves each connection
// on a thread of its own until destroyed.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace korvel::core::e2e {

class TcpServer {
 public:
  // Echoes every connection (target 0), or relays it to 127.0.0.1:`target`; listens on
  // `listenPort`, or on a port of the kernel's choosing for 0.
  TcpServer(const std::string& address, std::uint16_t target, std::uint16_t listenPort = 0);
  // Answers every HTTP request with `page` (status 200, then the connection ends).
  TcpServer(const std::string& address, std::string page);
  ~TcpServer();
  TcpServer(const TcpServer&) = delete;
  TcpServer& operator=(const TcpServer&) = delete;

  // 0 when it could not listen.
  std::uint16_t port() const { return _port; }
  std::size_t connections() const { return _connections.load(); }
  // The address each accepted connection came from, in the order accepted.
  std::vector<std::string> peers() const;
  // Relayed connections still open at both ends and not frozen.
  std::size_t liveRelays() const;
  // Ends the oldest live relayed connection, both ways at once (the node's side and the
  // client's side see its end together); false when none is live.
  bool cutOldestRelay();
  // Freezes the oldest relayed connection still live: from now on it carries nothing either
  // way while staying open, a path that went silent; the kernel's buffers fill and the
  // carrier stalls. False when none is live.
  bool freezeOldestRelay();

 private:
  void listenOn(const std::string& address, std::uint16_t listenPort);
  void serve(int client);
  void answerPage(int client) const;

  int _fd = -1;
  std::uint16_t _port = 0;
  std::uint16_t _target = 0;
  std::string _page;  // served as a web page when not empty
  std::atomic<bool> _stopping{false};
  std::atomic<std::size_t> _connections{0};
  std::thread _acceptor;
  mutable std::mutex _mu;
  std::vector<int> _open;  // under _mu: every descriptor still served
  std::vector<std::thread> _workers;  // under _mu
  std::vector<std::string> _peers;    // under _mu
  struct Relaying {
    int client;
    std::shared_ptr<std::atomic<bool>> frozen;
  };
  static bool isLive(const Relaying& r) { return !r.frozen->load(); }
  std::vector<Relaying> _relaying;    // under _mu: relays still open, oldest first
};

}  // namespace korvel::core::e2e
