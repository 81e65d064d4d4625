#pragma once

// The servers beside the node in an end-to-end test: a TCP echo server (the destination the
// node dials), a web server answering one page (the destination of a real HTTP client) and
// a TCP relay that gives the loopback-only sshd an address a profile may name. Both listen on an IPv4 address of the calling thread's network namespace, on a port
// given or of the kernel's choosing, and serve each connection on a thread of its own until destroyed.

#include <atomic>
#include <cstdint>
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
  std::mutex _mu;
  std::vector<int> _open;  // under _mu: every descriptor still served
  std::vector<std::thread> _workers;  // under _mu
};

}  // namespace korvel::core::e2e
