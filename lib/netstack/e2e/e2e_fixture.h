#pragma once

// The fixture of the end-to-end tests: the namespace's kernel routes everything into a
// TUN device bridged to our stack, with the in-process services of e2e_services.h behind
// its forwarders; the kernel's sockets, curl and ping inside the namespace are the
// applications. Waits on real time are hang guards, never timing checks.

#include "lib/netstack/e2e/e2e_services.h"
#include "testing/netns/tun_stack_harness.h"
#include "testing/support/peer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace korvel::netstack::e2e {

using namespace std::chrono_literals;
using testing::netns::TunStackHarness;

inline constexpr auto kHangGuard = 20s;

// An address and port as the socket calls take them.
struct SocketAddress {
  sockaddr_storage storage{};
  socklen_t length = 0;
  const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&storage); }
};

inline SocketAddress socketAddress(const IpAddress& address, std::uint16_t port) {
  SocketAddress out;
  if (address.isV4()) {
    auto* in = reinterpret_cast<sockaddr_in*>(&out.storage);
    in->sin_family = AF_INET;
    in->sin_port = htons(port);
    std::memcpy(&in->sin_addr, address.bytes().data(), 4);
    out.length = sizeof(sockaddr_in);
  } else {
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&out.storage);
    in6->sin6_family = AF_INET6;
    in6->sin6_port = htons(port);
    std::memcpy(&in6->sin6_addr, address.bytes().data(), 16);
    out.length = sizeof(sockaddr_in6);
  }
  return out;
}

// Polls `done` until it holds or the hang guard passes.
inline bool eventually(const std::function<bool()>& done, std::chrono::milliseconds guard = kHangGuard) {
  const auto until = std::chrono::steady_clock::now() + guard;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// Lets the process hold `needed` descriptors (the soft limit is often 1024); false when
// the hard limit does not allow it.
inline bool raiseFileLimit(rlim_t needed) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
  if (limit.rlim_cur >= needed) return true;
  if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < needed) return false;
  limit.rlim_cur = needed;
  return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

inline void setNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Connects a (blocking) socket; false on failure or when the guard passes.
inline bool connectSocket(int fd, const SocketAddress& to) {
  setNonBlocking(fd);
  if (::connect(fd, to.get(), to.length) == 0) return true;
  if (errno != EINPROGRESS) return false;
  pollfd p{fd, POLLOUT, 0};
  if (::poll(&p, 1, static_cast<int>(std::chrono::milliseconds(kHangGuard).count())) != 1) return false;
  int error = 0;
  socklen_t len = sizeof error;
  ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len);
  return error == 0;
}

struct Exchange {
  std::vector<std::byte> received;
  bool sentAll = false;
  bool endOfStream = false;  // the peer closed cleanly
  int error = 0;             // the socket error that ended it, if any
};

// Sends `data` (then half-closes when asked) while reading everything until the peer
// closes, on a non-blocking socket, so that neither direction waits on the other.
inline Exchange exchange(int fd, std::span<const std::byte> data, bool halfClose) {
  setNonBlocking(fd);
  Exchange out;
  std::size_t sent = 0;
  bool shut = false;
  std::vector<std::byte> buffer(262144);
  const auto until = std::chrono::steady_clock::now() + kHangGuard;
  while (std::chrono::steady_clock::now() < until) {
    if (sent == data.size() && halfClose && !shut) {
      ::shutdown(fd, SHUT_WR);
      shut = true;
    }
    pollfd p{fd, static_cast<short>(POLLIN | (sent < data.size() ? POLLOUT : 0)), 0};
    if (::poll(&p, 1, 100) < 0) break;
    if (p.revents & POLLOUT) {
      const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
      if (n > 0) sent += static_cast<std::size_t>(n);
    }
    if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
      const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
      if (n > 0) {
        out.received.insert(out.received.end(), buffer.begin(), buffer.begin() + n);
      } else if (n == 0) {
        out.endOfStream = true;
        break;
      } else if (errno != EAGAIN && errno != EINTR) {
        out.error = errno;
        break;
      }
    }
  }
  out.sentAll = sent == data.size();
  return out;
}

// The set-up of one test: harness, services and the counters of what they served.
class TunE2eTest : public ::testing::Test {
 protected:
  virtual TunStackHarness::Options harnessOptions() { return {}; }

  void SetUp() override {
    auto made = TunStackHarness::create(harnessOptions());
    if (!made) KORVEL_PEER_UNAVAILABLE("namespace and TUN harness: " + made.error().message());
    harness = std::move(*made);
    harness->onStrand([this] { forwarder = installTcpServices(harness->tcp(), harness->runtime(), services); });
    installUdpServices(harness->udp(), harness->runtime(), services);
  }

  void TearDown() override {
    forwarder.reset();
    harness.reset();
  }

  // A socket of the namespace; fails the test when none can be made.
  int socketInside(int domain, int type, int protocol = 0) {
    auto fd = harness->ns().socket(domain, type, protocol);
    EXPECT_TRUE(fd) << fd.error();
    if (!fd) return -1;
    openFds.push_back(*fd);
    return *fd;
  }

  void closeSocket(int fd) {
    std::erase(openFds, fd);
    ::close(fd);
  }

  // TCP connections the stack still has.
  std::size_t tcpConnections() {
    std::size_t n = 0;
    harness->onStrand([&] { n = harness->tcp().connectionCount(); });
    return n;
  }

  std::unique_ptr<TunStackHarness> harness;
  std::shared_ptr<ServiceCounters> services = std::make_shared<ServiceCounters>();
  std::shared_ptr<tcp::TcpForwarder> forwarder;
  std::vector<int> openFds;

 public:
  ~TunE2eTest() override {
    for (int fd : openFds) ::close(fd);
  }
};

}  // namespace korvel::netstack::e2e
