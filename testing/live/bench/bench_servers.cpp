#include "testing/live/bench/bench_servers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace korvel::testing::live {

using runtime::Error;
using runtime::ErrorKind;

namespace {

constexpr BenchService kServices[] = {BenchService::source, BenchService::sink, BenchService::echo,
                                      BenchService::hello};
constexpr std::size_t kBlockBytes = 1 << 20;

void sendWithoutDelay(int fd) {
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

bool sendAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool receiveAll(int fd, char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::recv(fd, data, size, 0);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

void drain(int fd) {
  char buffer[65536];
  while (::recv(fd, buffer, sizeof buffer, 0) > 0) {
  }
}

}  // namespace

runtime::Result<std::unique_ptr<BenchServers>> BenchServers::start(const netns::NetworkNamespace& ns,
                                                                   std::uint16_t basePort) {
  std::unique_ptr<BenchServers> servers(new BenchServers());
  servers->_base = basePort;
  servers->_block.resize(kBlockBytes);
  // Bytes that do not compress or repeat within a block, made before any clock starts.
  std::uint32_t state = 0x9e3779b9u;
  for (char& c : servers->_block) {
    state = state * 1664525u + 1013904223u;
    c = static_cast<char>(state >> 24);
  }
  for (BenchService service : kServices) {
    auto fd = ns.socket(AF_INET, SOCK_STREAM);
    if (!fd) return fd.error();
    servers->_listeners.push_back(*fd);
    const int one = 1;
    ::setsockopt(*fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(servers->port(service));
    if (::bind(*fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(*fd, 1024) != 0) {
      return Error::make(ErrorKind::other, "cannot listen on port " + std::to_string(servers->port(service)) + ": " +
                                               std::strerror(errno));
    }
  }
  servers->_acceptor = std::thread([self = servers.get()] { self->acceptLoop(); });
  return servers;
}

BenchServers::~BenchServers() {
  _stopping = true;
  if (_acceptor.joinable()) _acceptor.join();
  for (int fd : _listeners) ::close(fd);
  std::lock_guard lock(_mutex);
  for (Connection& c : _connections) ::shutdown(c.fd, SHUT_RDWR);
  for (Connection& c : _connections) {
    c.thread.join();
    ::close(c.fd);
  }
}

void BenchServers::acceptLoop() {
  // The listeners first, then the hello connections waiting for their byte: those are
  // answered here, on a thread that is already awake, so no thread's start is timed.
  std::vector<pollfd> ready;
  for (int fd : _listeners) ready.push_back({fd, POLLIN, 0});
  const std::size_t listeners = ready.size();
  while (!_stopping.load()) {
    if (::poll(ready.data(), ready.size(), 200) <= 0) continue;
    for (std::size_t i = listeners; i < ready.size();) {
      if (ready[i].revents == 0) {
        ++i;
        continue;
      }
      char byte = 0;
      if (::recv(ready[i].fd, &byte, 1, 0) == 1) sendAll(ready[i].fd, &byte, 1);
      ::close(ready[i].fd);
      ready.erase(ready.begin() + static_cast<std::ptrdiff_t>(i));
    }
    for (std::size_t i = 0; i < listeners; ++i) {
      if ((ready[i].revents & POLLIN) == 0) continue;
      const int fd = ::accept4(ready[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      sendWithoutDelay(fd);
      if (kServices[i] == BenchService::hello) {
        ready.push_back({fd, POLLIN, 0});
      } else {
        serve(kServices[i], fd);
      }
    }
  }
  for (std::size_t i = listeners; i < ready.size(); ++i) ::close(ready[i].fd);
}

void BenchServers::serve(BenchService service, int fd) {
  reapFinished();
  std::lock_guard lock(_mutex);
  Connection& c = _connections.emplace_back();
  c.fd = fd;
  c.thread = std::thread([this, service, fd, &c] {
    if (service == BenchService::source) {
      serveSource(fd);
    } else if (service == BenchService::sink) {
      std::uint64_t total = 0;
      std::vector<char> buffer(1 << 20);
      for (ssize_t n; (n = ::recv(fd, buffer.data(), buffer.size(), 0)) > 0;) total += static_cast<std::uint64_t>(n);
      char count[8];
      for (int i = 0; i < 8; ++i) count[i] = static_cast<char>(total >> (56 - 8 * i));
      sendAll(fd, count, sizeof count);
      ::shutdown(fd, SHUT_WR);
    } else {
      char buffer[65536];
      for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) {
        if (!sendAll(fd, buffer, static_cast<std::size_t>(n))) break;
      }
      ::shutdown(fd, SHUT_WR);
    }
    c.done = true;
  });
}

void BenchServers::serveSource(int fd) const {
  char count[8];
  if (!receiveAll(fd, count, sizeof count)) return;
  std::uint64_t left = 0;
  for (char byte : count) left = (left << 8) | static_cast<unsigned char>(byte);
  while (left > 0) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, _block.size()));
    if (!sendAll(fd, _block.data(), n)) return;
    left -= n;
  }
  ::shutdown(fd, SHUT_WR);
  drain(fd);
}

void BenchServers::reapFinished() {
  std::lock_guard lock(_mutex);
  for (auto it = _connections.begin(); it != _connections.end();) {
    if (!it->done.load()) {
      ++it;
      continue;
    }
    it->thread.join();
    ::close(it->fd);
    it = _connections.erase(it);
  }
}

}  // namespace korvel::testing::live
