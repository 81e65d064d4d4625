#pragma once

// The destinations of the end-to-end tests: plain kernel sockets on loopback in the test's
// own namespace, served by threads. Every port is chosen by the kernel.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <netinet/in.h>

namespace korvel::core::tunnel::e2e {

// A TCP listener on 127.0.0.1 and ::1 whose every accepted connection runs `serve` on a
// thread of its own (blocking socket; the handler closes nothing, the server does after).
class LoopbackTcpServer {
 public:
  using Serve = std::function<void(int fd)>;
  // `receiveBuffer` (0: the kernel's default) is set on the listeners, so accepted
  // connections start with it.
  LoopbackTcpServer(Serve serve, int receiveBuffer = 0);
  ~LoopbackTcpServer();
  bool ok() const { return _port != 0; }
  std::uint16_t port() const { return _port; }

 private:
  void acceptLoop();

  Serve _serve;
  int _v4 = -1;
  int _v6 = -1;
  std::uint16_t _port = 0;
  std::atomic<bool> _stop{false};
  std::thread _acceptor;
  std::mutex _mutex;
  std::vector<std::thread> _connections;
  std::vector<int> _open;  // accepted and not yet closed
};

// A UDP echo socket on 127.0.0.1 and ::1.
class LoopbackUdpEcho {
 public:
  LoopbackUdpEcho();
  ~LoopbackUdpEcho();
  bool ok() const { return _port != 0; }
  std::uint16_t port() const { return _port; }

 private:
  int _v4 = -1;
  int _v6 = -1;
  std::uint16_t _port = 0;
  std::atomic<bool> _stop{false};
  std::thread _thread;
};

// Blocking helpers of the handlers.
bool readExactly(int fd, std::byte* out, std::size_t size);
bool writeAll(int fd, const std::byte* data, std::size_t size);

}  // namespace korvel::core::tunnel::e2e
