/*
 * Opens an IPv4 and an IPv6 loopback socket on one shared port and serves both from threads,
 * either as a TCP listener with a handler thread per connection or as a UDP echo. When no pair can
 * be opened the port stays 0 and no thread starts. The serving loops poll for at most 50 ms at a
 * time, so they notice the stop flag without being woken. Both destructors set that flag and join
 * the loop before closing the sockets it polls.
 */
#include "native/draxo/tunnel/e2e/loopback_servers.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace korvel::core::tunnel::e2e {

namespace {

int listenOn(int family, std::uint16_t port, int receiveBuffer, int type) {
  const int fd = ::socket(family, type | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  // Set before listen(), because TCP settles a connection's window scale during the handshake,
  // before accept returns it.
  if (receiveBuffer > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  sockaddr_storage storage{};
  socklen_t length = 0;
  if (family == AF_INET) {
    auto* in = reinterpret_cast<sockaddr_in*>(&storage);
    in->sin_family = AF_INET;
    in->sin_port = htons(port);
    in->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    length = sizeof(sockaddr_in);
  } else {
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
    in6->sin6_family = AF_INET6;
    in6->sin6_port = htons(port);
    in6->sin6_addr = in6addr_loopback;
    ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
    length = sizeof(sockaddr_in6);
  }
  if (::bind(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0 ||
      (type == SOCK_STREAM && ::listen(fd, 64) != 0)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Reads the address as IPv4, which fits its one caller; 0 stands for failure.
std::uint16_t boundPort(int fd) {
  sockaddr_storage storage{};
  socklen_t length = sizeof storage;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length) != 0) return 0;
  return ntohs(reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
}

// A port free on both loopback addresses: the kernel picks it for IPv4, IPv6 takes the same.
void openPair(int type, int receiveBuffer, int& v4, int& v6, std::uint16_t& port) {
  for (int attempt = 0; attempt < 20; ++attempt) {
    v4 = listenOn(AF_INET, 0, receiveBuffer, type);
    if (v4 < 0) return;
    const std::uint16_t p = boundPort(v4);
    v6 = listenOn(AF_INET6, p, receiveBuffer, type);
    if (v6 >= 0) {
      port = p;
      return;
    }
    ::close(v4);
    v4 = -1;
  }
}

}  // namespace

bool readExactly(int fd, std::byte* out, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    // A stream may deliver 8 bytes as 3 and then 5, hence the loop. End of stream or an error
    // gives false, with the bytes read so far left in the buffer.
    const ssize_t n = ::recv(fd, out + got, size - got, 0);
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

bool writeAll(int fd, const std::byte* data, std::size_t size) {
  std::size_t sent = 0;
  while (sent < size) {
    // With MSG_NOSIGNAL a peer that has gone makes the send fail instead of raising SIGPIPE, which
    // would end the test process.
    const ssize_t n = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

LoopbackTcpServer::LoopbackTcpServer(Serve serve, int receiveBuffer) : _serve(std::move(serve)) {
  openPair(SOCK_STREAM, receiveBuffer, _v4, _v6, _port);
  if (_port != 0) _acceptor = std::thread([this] { acceptLoop(); });
}

LoopbackTcpServer::~LoopbackTcpServer() {
  _stop = true;
  // The acceptor ends first, so no connection can be added after the list is swapped out below.
  if (_acceptor.joinable()) _acceptor.join();
  std::vector<std::thread> connections;
  {
    std::lock_guard lock(_mutex);
    connections.swap(_connections);
    // Handlers still blocked in a read or write end now.
    for (int fd : _open) ::shutdown(fd, SHUT_RDWR);
  }
  // Joined without the lock, since a handler thread needs the mutex to finish.
  for (auto& t : connections) t.join();
  if (_v4 >= 0) ::close(_v4);
  if (_v6 >= 0) ::close(_v6);
}

void LoopbackTcpServer::acceptLoop() {
  pollfd fds[2] = {{_v4, POLLIN, 0}, {_v6, POLLIN, 0}};
  while (!_stop) {
    if (::poll(fds, 2, 50) <= 0) continue;
    for (auto& p : fds) {
      if (!(p.revents & POLLIN)) continue;
      const int fd = ::accept4(p.fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      std::lock_guard lock(_mutex);
      _open.push_back(fd);
      _connections.emplace_back([this, fd] {
        _serve(fd);
        // Erasing and closing under one lock keeps the destructor from shutting down a descriptor
        // number that was closed and given out again.
        std::lock_guard done(_mutex);
        std::erase(_open, fd);
        ::close(fd);
      });
    }
  }
}

LoopbackUdpEcho::LoopbackUdpEcho() {
  openPair(SOCK_DGRAM, 0, _v4, _v6, _port);
  if (_port == 0) return;
  _thread = std::thread([this] {
    pollfd fds[2] = {{_v4, POLLIN, 0}, {_v6, POLLIN, 0}};
    // Larger than the biggest UDP payload, so no datagram is cut.
    std::vector<std::byte> buffer(65536);
    while (!_stop) {
      if (::poll(fds, 2, 50) <= 0) continue;
      for (auto& p : fds) {
        if (!(p.revents & POLLIN)) continue;
        sockaddr_storage from{};
        socklen_t length = sizeof from;
        const ssize_t n = ::recvfrom(p.fd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
        // Zero is a valid empty datagram and is echoed too.
        if (n >= 0) ::sendto(p.fd, buffer.data(), static_cast<std::size_t>(n), 0, reinterpret_cast<sockaddr*>(&from), length);
      }
    }
  });
}

LoopbackUdpEcho::~LoopbackUdpEcho() {
  _stop = true;
  if (_thread.joinable()) _thread.join();
  if (_v4 >= 0) ::close(_v4);
  if (_v6 >= 0) ::close(_v6);
}

}  // namespace korvel::core::tunnel::e2e
