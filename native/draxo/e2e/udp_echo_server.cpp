/*
 * Binds a UDP socket, then echoes on one thread until the destructor wakes and joins it.
 */
#include "native/draxo/e2e/udp_echo_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace korvel::core::e2e {

UdpEchoServer::UdpEchoServer(const std::string& address) {
  sockaddr_in at{};
  at.sin_family = AF_INET;
  if (::inet_pton(AF_INET, address.c_str(), &at.sin_addr) != 1) return;
  _fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  socklen_t len = sizeof at;
  // Port 0 in `at` lets the kernel choose, and getsockname writes the choice back; a failure
  // leaves _port 0 and no thread.
  if (_fd < 0 || ::bind(_fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
      ::getsockname(_fd, reinterpret_cast<sockaddr*>(&at), &len) != 0)
    return;
  _port = ntohs(at.sin_port);
  _thread = std::thread([this] {
    char buffer[65536];
    for (;;) {
      sockaddr_in from{};
      socklen_t fromLen = sizeof from;
      const ssize_t n = ::recvfrom(_fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
      // An empty datagram also gives n == 0 and is echoed, so the flag marks the end.
      if (n < 0 || _stopping) return;
      char text[INET_ADDRSTRLEN] = {};
      ::inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
      {
        // Recorded before the echo leaves, so a client holding its echo is already counted.
        std::lock_guard lock(_mu);
        _senders.insert(std::string(text) + ":" + std::to_string(ntohs(from.sin_port)));
      }
      if (::sendto(_fd, buffer, static_cast<std::size_t>(n), 0, reinterpret_cast<sockaddr*>(&from), fromLen) == n) {
        _echoed.fetch_add(1);
      }
    }
  });
}

UdpEchoServer::~UdpEchoServer() {
  _stopping = true;
  // The flag is already set when this wakes recvfrom; closing waits for the join, so the thread
  // never uses a reused descriptor.
  if (_fd >= 0) ::shutdown(_fd, SHUT_RDWR);
  if (_thread.joinable()) _thread.join();
  if (_fd >= 0) ::close(_fd);
}

std::size_t UdpEchoServer::senders() const {
  std::lock_guard lock(_mu);
  return _senders.size();
}

}  // namespace korvel::core::e2e
