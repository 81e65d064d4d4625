#include "lib/netstack/bench/kernel_side.h"

#include <cerrno>
#include <cstring>
#include <map>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace korvel::netstack::bench {

void makeBlocking(int fd) {
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  timeval guard{};
  guard.tv_sec = static_cast<time_t>(kBulkGuard.count());
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &guard, sizeof guard);
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
}

bool connectBlocking(int fd, const SocketAddress& to) {
  if (!e2e::connectSocket(fd, to)) return false;
  makeBlocking(fd);
  return true;
}

bool sendAndAwaitClose(int fd, std::span<const std::byte> data) {
  std::size_t sent = 0;
  while (sent < data.size()) {
    const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      return false;
    }
    sent += static_cast<std::size_t>(n);
  }
  ::shutdown(fd, SHUT_WR);
  std::byte scratch[512];
  for (;;) {
    const ssize_t n = ::recv(fd, scratch, sizeof scratch, 0);
    if (n == 0) return true;
    if (n < 0 && errno != EINTR) return false;
  }
}

std::optional<std::size_t> receiveUntilClose(int fd, std::span<std::byte> into) {
  std::size_t got = 0;
  for (;;) {
    if (got == into.size()) {
      // Full: only the close may follow.
      std::byte extra;
      const ssize_t n = ::recv(fd, &extra, 1, 0);
      if (n == 0) return got;
      if (n < 0 && errno == EINTR) continue;
      return std::nullopt;
    }
    const ssize_t n = ::recv(fd, into.data() + got, into.size() - got, 0);
    if (n == 0) return got;
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    got += static_cast<std::size_t>(n);
  }
}

runtime::Result<int> listenIn(const testing::netns::NetworkNamespace& ns, const SocketAddress& at, int backlog) {
  auto fd = ns.socket(at.storage.ss_family, SOCK_STREAM);
  if (!fd) return fd.error();
  const int one = 1;
  ::setsockopt(*fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (::bind(*fd, at.get(), at.length) != 0 || ::listen(*fd, backlog) != 0) {
    const int error = errno;
    ::close(*fd);
    return runtime::Error::make(runtime::ErrorKind::other, std::string("listen: ") + std::strerror(error));
  }
  return *fd;
}

FetchOutcome fetchInParallel(const testing::netns::NetworkNamespace& ns, const std::vector<SocketAddress>& targets,
                             std::uint64_t bytes, std::chrono::seconds guard) {
  FetchOutcome outcome;
  struct Fetch {
    int fd = -1;
    enum { connecting, reading, done } stage = connecting;
    std::uint64_t got = 0;
  };
  std::vector<Fetch> fetches(targets.size());
  std::vector<int> fds;
  (void)ns.runInside([&] {
    for (std::size_t i = 0; i < targets.size(); ++i) {
      fds.push_back(::socket(targets[i].storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    }
  });
  const auto request = e2e::lengthRequest(bytes);
  std::vector<pollfd> polls(targets.size());
  for (std::size_t i = 0; i < targets.size(); ++i) {
    fetches[i].fd = fds[i];
    if (fds[i] < 0 || (::connect(fds[i], targets[i].get(), targets[i].length) != 0 && errno != EINPROGRESS)) {
      fetches[i].stage = Fetch::done;
      ++outcome.failed;
      polls[i] = pollfd{-1, 0, 0};
      continue;
    }
    polls[i] = pollfd{fds[i], POLLOUT, 0};
  }
  std::vector<std::byte> scratch(262144);
  std::size_t left = targets.size() - outcome.failed;
  const auto finish = [&](std::size_t i, bool ok) {
    fetches[i].stage = Fetch::done;
    polls[i].fd = -1;
    ok ? ++outcome.complete : ++outcome.failed;
    --left;
  };
  const auto until = std::chrono::steady_clock::now() + guard;
  while (left > 0 && std::chrono::steady_clock::now() < until) {
    if (::poll(polls.data(), polls.size(), 100) < 0 && errno != EINTR) break;
    for (std::size_t i = 0; i < polls.size(); ++i) {
      if (polls[i].fd < 0 || polls[i].revents == 0) continue;
      auto& f = fetches[i];
      if (f.stage == Fetch::connecting) {
        int error = 0;
        socklen_t length = sizeof error;
        ::getsockopt(f.fd, SOL_SOCKET, SO_ERROR, &error, &length);
        // The 8-byte request always fits a fresh socket's buffer.
        if (error != 0 || ::send(f.fd, request.data(), request.size(), MSG_NOSIGNAL) != 8) {
          finish(i, false);
          continue;
        }
        f.stage = Fetch::reading;
        polls[i].events = POLLIN;
        continue;
      }
      for (;;) {
        const ssize_t n = ::recv(f.fd, scratch.data(), scratch.size(), 0);
        if (n > 0) {
          f.got += static_cast<std::uint64_t>(n);
          continue;
        }
        if (n == 0) finish(i, f.got == bytes);
        else if (errno != EAGAIN && errno != EINTR) finish(i, false);
        break;
      }
    }
  }
  outcome.failed += left;
  for (int fd : fds) {
    if (fd >= 0) ::close(fd);
  }
  return outcome;
}

FetchServer::FetchServer(int listener, std::shared_ptr<const std::vector<std::byte>> payload)
    : _listener(listener), _payload(std::move(payload)) {
  if (::pipe2(_wake, O_CLOEXEC | O_NONBLOCK) != 0) _wake[0] = _wake[1] = -1;
  ::fcntl(_listener, F_SETFL, ::fcntl(_listener, F_GETFL) | O_NONBLOCK);
  _thread = std::thread([this] { run(); });
}

FetchServer::~FetchServer() { stop(); }

void FetchServer::stop() {
  if (!_thread.joinable()) return;
  _stopping.store(true);
  const char byte = 0;
  if (_wake[1] >= 0) (void)::write(_wake[1], &byte, 1);
  _thread.join();
  ::close(_listener);
  for (int fd : _wake) {
    if (fd >= 0) ::close(fd);
  }
}

void FetchServer::run() {
  struct Serving {
    std::size_t requestGot = 0;
    std::array<std::byte, 8> request{};
    std::size_t size = 0;  // answer length, once the request is in
    std::size_t sent = 0;
  };
  std::map<int, Serving> serving;
  while (!_stopping.load()) {
    std::vector<pollfd> polls{{_wake[0], POLLIN, 0}, {_listener, POLLIN, 0}};
    for (const auto& [fd, s] : serving) {
      polls.push_back(pollfd{fd, static_cast<short>(s.requestGot < 8 ? POLLIN : POLLOUT), 0});
    }
    if (::poll(polls.data(), polls.size(), 1000) < 0 && errno != EINTR) return;
    if (polls[0].revents) break;
    if (polls[1].revents & POLLIN) {
      for (;;) {
        const int fd = ::accept4(_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) break;
        serving.emplace(fd, Serving{});
      }
    }
    for (std::size_t k = 2; k < polls.size(); ++k) {
      if (polls[k].revents == 0) continue;
      const int fd = polls[k].fd;
      auto& s = serving[fd];
      bool end = (polls[k].revents & (POLLERR | POLLHUP)) != 0 && s.requestGot < 8;
      if (!end && s.requestGot < 8) {
        const ssize_t n = ::recv(fd, s.request.data() + s.requestGot, 8 - s.requestGot, 0);
        if (n > 0) {
          s.requestGot += static_cast<std::size_t>(n);
          if (s.requestGot == 8) {
            std::uint64_t size = 0;
            for (auto b : s.request) size = (size << 8) | std::to_integer<std::uint64_t>(b);
            s.size = static_cast<std::size_t>(std::min<std::uint64_t>(size, _payload->size()));
          }
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
          end = true;
        }
      } else if (!end) {
        while (s.sent < s.size) {
          const ssize_t n = ::send(fd, _payload->data() + s.sent, s.size - s.sent, MSG_NOSIGNAL);
          if (n <= 0) {
            if (n < 0 && errno != EAGAIN && errno != EINTR) end = true;
            break;
          }
          s.sent += static_cast<std::size_t>(n);
        }
        if (s.sent == s.size) end = true;  // all queued: the close follows it
      }
      if (end) {
        ::close(fd);
        serving.erase(fd);
      }
    }
  }
  for (const auto& [fd, s] : serving) ::close(fd);
}

}  // namespace korvel::netstack::bench
