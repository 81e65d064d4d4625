#include "native/draxo/bench/counting_sink.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <unordered_map>
#include <vector>

namespace korvel::core::bench {
namespace {

// What is known of one connection.
struct Reading {
  std::string head;            // its first bytes, until the header is decided
  bool decided = false;
  bool announced = false;
  bool source = false;         // asked for bytes: sending them back
  std::uint64_t expected = 0;  // announced payload length, or the bytes asked for
  std::uint64_t count = 0;     // payload counted
};

}  // namespace

namespace {

std::string headerOf(const char (&magic)[8], std::uint64_t length) {
  std::string header(magic, sizeof magic);
  for (int i = 7; i >= 0; --i) header.push_back(static_cast<char>((length >> (8 * i)) & 0xff));
  return header;
}

}  // namespace

std::string announceHeader(std::uint64_t length) { return headerOf(kAnnounceMagic, length); }
std::string sourceHeader(std::uint64_t length) { return headerOf(kSourceMagic, length); }

CountingSink::CountingSink() {
  _listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (_listener < 0 || ::bind(_listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::getsockname(_listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0 || ::listen(_listener, 4096) != 0) {
    return;
  }
  _epoll = ::epoll_create1(EPOLL_CLOEXEC);
  _wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (_epoll < 0 || _wake < 0) return;
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.fd = _listener;
  ::epoll_ctl(_epoll, EPOLL_CTL_ADD, _listener, &ev);
  ev.data.fd = _wake;
  ::epoll_ctl(_epoll, EPOLL_CTL_ADD, _wake, &ev);
  _port = ntohs(addr.sin_port);
  _thread = std::thread([this] { serve(); });
}

CountingSink::~CountingSink() {
  if (_thread.joinable()) {
    const std::uint64_t one = 1;
    (void)::write(_wake, &one, sizeof one);
    _thread.join();
  }
  if (_wake >= 0) ::close(_wake);
  if (_epoll >= 0) ::close(_epoll);
  if (_listener >= 0) ::close(_listener);
}

void CountingSink::serve() {
  std::unordered_map<int, Reading> counts;
  std::vector<char> buffer(1 << 20);
  std::vector<char> payload(1 << 20);
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>((i * 2654435761u) >> 13);
  std::vector<epoll_event> events(256);
  auto finish = [&](int fd, bool answer) {
    if (answer) {
      // A short answer into an empty send buffer: one write does it.
      const std::string text = std::to_string(counts[fd].count) + "\n";
      (void)::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
    }
    ::epoll_ctl(_epoll, EPOLL_CTL_DEL, fd, nullptr);
    ::close(fd);
    counts.erase(fd);
    _open.fetch_sub(1);
  };
  for (;;) {
    const int n = ::epoll_wait(_epoll, events.data(), static_cast<int>(events.size()), -1);
    if (n < 0) continue;
    for (int i = 0; i < n; ++i) {
      const int fd = events[i].data.fd;
      if (fd == _wake) {
        for (auto& [open, count] : counts) ::close(open);
        return;
      }
      if (fd == _listener) {
        for (;;) {
          const int conn = ::accept4(_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
          if (conn < 0) break;
          counts[conn] = Reading{};
          epoll_event ev{};
          ev.events = EPOLLIN | EPOLLRDHUP;
          ev.data.fd = conn;
          ::epoll_ctl(_epoll, EPOLL_CTL_ADD, conn, &ev);
          const auto open = _open.fetch_add(1) + 1;
          auto peak = _peak.load();
          while (open > peak && !_peak.compare_exchange_weak(peak, open)) {
          }
        }
        continue;
      }
      if (auto it = counts.find(fd); it != counts.end() && it->second.source) {
        // Sending what was asked for, as fast as the connection takes it.
        Reading& r = it->second;
        bool failed = false;
        while (r.count < r.expected) {
          const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(payload.size(), r.expected - r.count));
          const ssize_t sent = ::send(fd, payload.data(), n, MSG_NOSIGNAL);
          if (sent > 0) {
            r.count += static_cast<std::uint64_t>(sent);
            continue;
          }
          failed = sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK;
          break;
        }
        if (failed || r.count >= r.expected) finish(fd, false);
        continue;
      }
      for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got > 0) {
          Reading& r = counts[fd];
          std::size_t used = 0;
          if (!r.decided) {
            used = std::min(kAnnounceHeader - r.head.size(), static_cast<std::size_t>(got));
            r.head.append(buffer.data(), used);
            const std::size_t same = std::min(r.head.size(), sizeof kAnnounceMagic);
            const bool announcing = std::memcmp(r.head.data(), kAnnounceMagic, same) == 0;
            const bool asking = std::memcmp(r.head.data(), kSourceMagic, same) == 0;
            if (!announcing && !asking) {
              r.decided = true;
              r.count = r.head.size();
            } else if (r.head.size() == kAnnounceHeader) {
              r.decided = true;
              r.announced = announcing;
              r.source = asking && !announcing;
              for (std::size_t i = sizeof kAnnounceMagic; i < kAnnounceHeader; ++i)
                r.expected = (r.expected << 8) | static_cast<unsigned char>(r.head[i]);
            }
          }
          if (r.source) {
            // From now on the connection is written to: wake when it has room.
            epoll_event ev{};
            ev.events = EPOLLOUT;
            ev.data.fd = fd;
            ::epoll_ctl(_epoll, EPOLL_CTL_MOD, fd, &ev);
            break;
          }
          r.count += static_cast<std::uint64_t>(got) - used;
          if (r.announced && r.count >= r.expected) {
            finish(fd, true);
            break;
          }
          if (static_cast<std::size_t>(got) < buffer.size()) break;
          continue;
        }
        if (got == 0) {
          Reading& r = counts[fd];
          if (!r.decided) r.count = r.head.size();
          finish(fd, true);
        } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
          finish(fd, false);
        }
        break;
      }
    }
  }
}

}  // namespace korvel::core::bench
