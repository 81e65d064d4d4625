#include "native/draxo/e2e/relay_servers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>

namespace korvel::core::e2e {
namespace {

using Frozen = std::shared_ptr<std::atomic<bool>>;

// Every byte goes on as it comes: with Nagle's algorithm a small write behind one not yet
// acknowledged waits for the acknowledgement, which a peer that delays its acknowledgements
// holds back for up to 40 ms, so a relayed round trip of two small writes would stall.
void sendWithoutDelay(int fd) {
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// Copies one direction until it ends, then half-closes the other side. Once `frozen` is
// set, nothing more is read or passed on.
void copyStream(int from, int to, const Frozen& frozen = nullptr) {
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(from, buffer, sizeof buffer);
    if (n <= 0) break;
    while (frozen && frozen->load()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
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
      sockaddr_in from{};
      socklen_t fromLen = sizeof from;
      const int client = ::accept4(_fd, reinterpret_cast<sockaddr*>(&from), &fromLen, SOCK_CLOEXEC);
      if (client < 0 || _stopping) {
        if (client >= 0) ::close(client);
        return;
      }
      sendWithoutDelay(client);
      char text[INET_ADDRSTRLEN] = {};
      ::inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
      std::lock_guard lock(_mu);
      _peers.emplace_back(text);
      _connections.fetch_add(1);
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
  if (upstream >= 0) sendWithoutDelay(upstream);
  if (upstream < 0 || ::connect(upstream, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    if (upstream >= 0) ::close(upstream);
    ::shutdown(client, SHUT_RDWR);
    return;
  }
  auto frozen = std::make_shared<std::atomic<bool>>(false);
  {
    std::lock_guard lock(_mu);
    _open.push_back(upstream);
    _relaying.push_back({client, frozen});
  }
  std::thread back([client, upstream, frozen] { copyStream(upstream, client, frozen); });
  copyStream(client, upstream, frozen);
  back.join();
  std::lock_guard lock(_mu);
  std::erase_if(_relaying, [client](const Relaying& r) { return r.client == client; });
}

std::vector<std::string> TcpServer::peers() const {
  std::lock_guard lock(_mu);
  return _peers;
}

std::size_t TcpServer::liveRelays() const {
  std::lock_guard lock(_mu);
  return static_cast<std::size_t>(std::count_if(_relaying.begin(), _relaying.end(), isLive));
}

bool TcpServer::cutOldestRelay() {
  std::lock_guard lock(_mu);
  const auto live = std::find_if(_relaying.begin(), _relaying.end(), isLive);
  if (live == _relaying.end()) return false;
  // The descriptor stays open until the server goes, so it is never another's by then.
  ::shutdown(live->client, SHUT_RDWR);
  _relaying.erase(live);
  return true;
}

bool TcpServer::freezeOldestRelay() {
  std::lock_guard lock(_mu);
  const auto live = std::find_if(_relaying.begin(), _relaying.end(), isLive);
  if (live == _relaying.end()) return false;
  live->frozen->store(true);
  return true;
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
    // Frozen copies wake, find their ends shut and finish.
    for (const auto& r : _relaying) r.frozen->store(false);
    workers = std::move(_workers);
  }
  for (auto& worker : workers) worker.join();
  std::lock_guard lock(_mu);
  for (int fd : _open) ::close(fd);
  if (_fd >= 0) ::close(_fd);
}

}  // namespace korvel::core::e2e
