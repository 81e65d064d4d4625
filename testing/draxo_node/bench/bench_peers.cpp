/*
 * Serves loopback connections for the benches: one acceptor thread hands each connection to a
 * detached thread that counts or echoes until the peer stops sending. The destructor stops the
 * acceptor but does not wait for those threads.
 */
#include "testing/draxo_node/bench/bench_peers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace korvel::testing::draxo_node::bench {
namespace {

void countToEnd(int conn) {
  std::vector<char> buffer(1 << 20);
  unsigned long long count = 0;
  for (;;) {
    const ssize_t n = ::read(conn, buffer.data(), buffer.size());
    if (n <= 0) break;
    count += static_cast<unsigned long long>(n);
  }
  const std::string answer = std::to_string(count) + "\n";
  (void)::write(conn, answer.data(), answer.size());
}

void echoToEnd(int conn) {
  const int one = 1;
  (void)::setsockopt(conn, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(conn, buffer, sizeof buffer);
    if (n <= 0) break;
    // A write may take only part of the data, so it continues from the first unsent byte.
    for (ssize_t sent = 0; sent < n;) {
      const ssize_t w = ::write(conn, buffer + sent, static_cast<std::size_t>(n - sent));
      if (w <= 0) return;
      sent += w;
    }
  }
}

}  // namespace

LoopbackServer::LoopbackServer(Kind kind) : _kind(kind) {
  _fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  // Port 0 lets the kernel choose, and getsockname reads the choice back. On failure _port stays
  // 0, which ok() reports, and no thread starts.
  if (_fd < 0 || ::bind(_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::getsockname(_fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0 || ::listen(_fd, SOMAXCONN) != 0) {
    return;
  }
  _port = ntohs(addr.sin_port);
  _acceptor = std::thread([this] {
    for (;;) {
      const int conn = ::accept4(_fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (conn < 0) {
        if (_stopping) return;
        continue;
      }
      // Captures copies rather than `this`, because a detached thread may outlive the server.
      std::thread([conn, kind = _kind] {
        if (kind == Kind::counting) {
          countToEnd(conn);
        } else {
          echoToEnd(conn);
        }
        ::close(conn);
      }).detach();
    }
  });
}

LoopbackServer::~LoopbackServer() {
  // Set before the shutdown that wakes accept, or the acceptor would retry instead of returning.
  // The descriptor is closed only after the join, while nothing can still accept on it.
  _stopping = true;
  if (_fd >= 0) {
    ::shutdown(_fd, SHUT_RDWR);
    if (_acceptor.joinable()) _acceptor.join();
    ::close(_fd);
  }
}

}  // namespace korvel::testing::draxo_node::bench
