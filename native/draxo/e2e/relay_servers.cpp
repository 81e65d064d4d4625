#include "native/draxo/e2e/relay_servers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string>

namespace korvel::core::e2e {
namespace {

// Copies one direction until it ends, then half-closes the other side.
void copyStream(int from, int to) {
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(from, buffer, sizeof buffer);
    if (n <= 0) break;
    ssize_t sent = 0;
    while (sent < n) {
      // A peer gone meanwhile ends the copy, not the test process.
      const ssize_t w = ::send(to, buffer + sent, static_cast<std::size_t>(n - sent), MSG_NOSIGNAL);
      if (w <= 0) return;
      sent += w;
    }
  }
  ::shutdown(to, SHUT_WR);
}

}  // namespace

TcpServer::TcpServer(const std::string& address, std::uint16_t target, std::uint16_t listenPort) : _target(target) {
  listenOn(address, listenPort);
}

TcpServer::TcpServer(const std::string& address, std::string page) : _page(std::move(page)) { listenOn(address, 0); }

void TcpServer::listenOn(const std::string& address, std::uint16_t listenPort) {
  _fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(listenPort);
  if (_fd < 0 || ::inet_pton(AF_INET, address.c_str(), &addr.sin_addr) != 1) return;
  const int one = 1;
  ::setsockopt(_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  socklen_t len = sizeof addr;
  if (::bind(_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(_fd, 64) != 0 ||
      ::getsockname(_fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    return;
  _port = ntohs(addr.sin_port);
  _acceptor = std::thread([this] {
    for (;;) {
      const int client = ::accept4(_fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0 || _stopping) {
        if (client >= 0) ::close(client);
        return;
      }
      _connections.fetch_add(1);
      std::lock_guard lock(_mu);
      _open.push_back(client);
      _workers.emplace_back([this, client] { serve(client); });
    }
  });
}

void TcpServer::serve(int client) {
  if (!_page.empty()) {
    answerPage(client);
    return;
  }
  if (_target == 0) {
    copyStream(client, client);
    return;
  }
  const int upstream = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(_target);
  if (upstream < 0 || ::connect(upstream, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    if (upstream >= 0) ::close(upstream);
    ::shutdown(client, SHUT_RDWR);
    return;
  }
  {
    std::lock_guard lock(_mu);
    _open.push_back(upstream);
  }
  std::thread back([client, upstream] { copyStream(upstream, client); });
  copyStream(client, upstream);
  back.join();
}

void TcpServer::answerPage(int client) const {
  // The request up to its blank line (bounded), then the page, then the end of the stream.
  std::string request;
  char buffer[4096];
  while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
    const ssize_t n = ::read(client, buffer, sizeof buffer);
    if (n <= 0) return;
    request.append(buffer, static_cast<std::size_t>(n));
  }
  const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                             std::to_string(_page.size()) + "\r\nConnection: close\r\n\r\n" + _page;
  std::size_t sent = 0;
  while (sent < answer.size()) {
    const ssize_t w = ::send(client, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
    if (w <= 0) return;
    sent += static_cast<std::size_t>(w);
  }
  ::shutdown(client, SHUT_WR);
  while (::read(client, buffer, sizeof buffer) > 0) {
  }
}

TcpServer::~TcpServer() {
  _stopping = true;
  if (_fd >= 0) ::shutdown(_fd, SHUT_RDWR);
  if (_acceptor.joinable()) _acceptor.join();
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(_mu);
    for (int fd : _open) ::shutdown(fd, SHUT_RDWR);
    workers = std::move(_workers);
  }
  for (auto& worker : workers) worker.join();
  std::lock_guard lock(_mu);
  for (int fd : _open) ::close(fd);
  if (_fd >= 0) ::close(_fd);
}

}  // namespace korvel::core::e2e
