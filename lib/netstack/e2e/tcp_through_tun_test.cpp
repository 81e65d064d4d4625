// TCP end to end: the namespace's kernel (curl, plain sockets) reaches the in-process
// services behind the stack's forwarder through the TUN device.

#include "lib/netstack/e2e/e2e_fixture.h"

#include <algorithm>
#include <memory>
#include <optional>

namespace korvel::netstack::e2e {
namespace {

std::vector<std::byte> lengthHeader(std::uint64_t size) {
  std::vector<std::byte> out(8);
  for (int i = 7; i >= 0; --i) {
    out[static_cast<std::size_t>(i)] = static_cast<std::byte>(size & 0xff);
    size >>= 8;
  }
  return out;
}

class TcpThroughTun : public TunE2eTest {
 protected:
  // Downloads `size` bytes from the source service (through a receive buffer of that many
  // bytes, when given) and checks every byte.
  void downloadChecked(std::size_t size, int receiveBuffer = 0) {
    const int fd = socketInside(AF_INET, SOCK_STREAM);
    if (receiveBuffer > 0) {
      ASSERT_EQ(::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &receiveBuffer, sizeof receiveBuffer), 0)
          << std::strerror(errno);
    }
    ASSERT_TRUE(connectSocket(fd, socketAddress(IpAddress::v4(203, 0, 113, 19), kSourcePort)));
    const auto result = exchange(fd, lengthHeader(size), false);
    EXPECT_TRUE(result.endOfStream) << "socket error " << result.error;
    EXPECT_TRUE(result.received == pattern(size, 19));
    closeSocket(fd);
  }
  // Every connection has ended and given its memory back.
  void expectNothingLeft() {
    EXPECT_TRUE(eventually([&] { return tcpConnections() == 0; })) << tcpConnections() << " connections left";
    EXPECT_TRUE(eventually([&] { return harness->stack().memory().used() == 0; }))
        << harness->stack().memory().used() << " bytes still charged";
  }
};

TEST_F(TcpThroughTun, CurlGetsTheAnswerOfTheServerBehindTheForwarder) {
  struct Case {
    const char* url;
    const char* body;
  };
  const Case cases[] = {
      {"http://198.51.100.80/hello", "served 198.51.100.80:80 to 10.77.0.2:"},
      {"http://[2001:db8::80]/hello", "served [2001:db8::80]:80 to [fd77::2]:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto result = harness->ns().exec({"curl", "-sS", "-g", "--max-time", "8", c.url});
    ASSERT_TRUE(result.ok()) << result.output;
    EXPECT_EQ(result.output.rfind(c.body, 0), 0u) << result.output;
  }
  EXPECT_EQ(services->accepted.load(), 2u);
  expectNothingLeft();
}

TEST_F(TcpThroughTun, LargeTransfersBothWaysArriveByteForByte) {
  // Echo: 4 MiB up and the same 4 MiB down at once.
  {
    const int fd = socketInside(AF_INET, SOCK_STREAM);
    ASSERT_TRUE(connectSocket(fd, socketAddress(IpAddress::v4(203, 0, 113, 7), kEchoPort)));
    const auto up = pattern(4 << 20, 1);
    const auto result = exchange(fd, up, true);
    EXPECT_TRUE(result.sentAll);
    EXPECT_TRUE(result.endOfStream) << "socket error " << result.error;
    EXPECT_EQ(result.received.size(), up.size());
    EXPECT_TRUE(result.received == up);
    closeSocket(fd);
  }
  // Source: 8 MiB down for an 8-byte request.
  {
    const int fd = socketInside(AF_INET, SOCK_STREAM);
    ASSERT_TRUE(connectSocket(fd, socketAddress(IpAddress::v4(203, 0, 113, 19), kSourcePort)));
    const std::size_t size = 8 << 20;
    const auto result = exchange(fd, lengthHeader(size), false);
    EXPECT_TRUE(result.endOfStream) << "socket error " << result.error;
    EXPECT_EQ(result.received.size(), size);
    EXPECT_TRUE(result.received == pattern(size, 19));
    closeSocket(fd);
  }
  // IPv6 echo.
  {
    const int fd = socketInside(AF_INET6, SOCK_STREAM);
    ASSERT_TRUE(connectSocket(fd, socketAddress(*IpAddress::parse("2001:db8::7"), kEchoPort)));
    const auto up = pattern(1 << 20, 2);
    const auto result = exchange(fd, up, true);
    EXPECT_TRUE(result.endOfStream) << "socket error " << result.error;
    EXPECT_TRUE(result.received == up);
    closeSocket(fd);
  }
  EXPECT_EQ(harness->stack().counters().tcp.malformed.value(), 0u);
  EXPECT_EQ(harness->stack().counters().ip.sendErrors.value(), 0u);
  expectNothingLeft();
}

TEST_F(TcpThroughTun, AThousandConcurrentConnectionsOpenAndCloseWithoutLeaking) {
  constexpr std::size_t kConnections = 1000;
  constexpr std::size_t kWave = 250;  // connects in flight at once, to spare the kernel's queues
  ASSERT_TRUE(raiseFileLimit(kConnections + 256)) << "the descriptor limit is below " << kConnections;
  const auto baseAccounts = harness->stack().memory().stats().accounts;
  std::vector<int> fds;
  std::vector<std::vector<std::byte>> messages;
  for (std::size_t i = 0; i < kConnections; ++i) {
    const int fd = socketInside(AF_INET, SOCK_STREAM);
    ASSERT_GE(fd, 0);
    setNonBlocking(fd);
    fds.push_back(fd);
    messages.push_back(pattern(100 + i % 400, static_cast<std::uint32_t>(i)));
  }
  // Varied destinations: 20 addresses by 50 ports.
  for (std::size_t start = 0; start < kConnections; start += kWave) {
    std::vector<pollfd> waiting;
    for (std::size_t i = start; i < start + kWave; ++i) {
      const auto to = socketAddress(IpAddress::v4(198, 18, 0, static_cast<std::uint8_t>(1 + i % 20)),
                                    static_cast<std::uint16_t>(10000 + i / 20));
      const int rc = ::connect(fds[i], to.get(), to.length);
      ASSERT_TRUE(rc == 0 || errno == EINPROGRESS) << std::strerror(errno);
      waiting.push_back(pollfd{fds[i], POLLOUT, 0});
    }
    std::size_t connected = 0;
    const auto until = std::chrono::steady_clock::now() + kHangGuard;
    while (connected < waiting.size() && std::chrono::steady_clock::now() < until) {
      ::poll(waiting.data(), waiting.size(), 100);
      for (auto& p : waiting) {
        if (p.fd >= 0 && (p.revents & (POLLOUT | POLLERR | POLLHUP))) {
          int error = 0;
          socklen_t len = sizeof error;
          ::getsockopt(p.fd, SOL_SOCKET, SO_ERROR, &error, &len);
          ASSERT_EQ(error, 0) << std::strerror(error);
          p.fd = -1;
          ++connected;
        }
      }
    }
    ASSERT_EQ(connected, waiting.size());
  }
  EXPECT_TRUE(eventually([&] { return services->accepted.load() == kConnections; })) << services->accepted.load();
  EXPECT_EQ(tcpConnections(), kConnections);  // all open at once

  // Each sends its message and reads it back; then all close.
  std::vector<std::size_t> got(kConnections, 0);
  for (std::size_t i = 0; i < kConnections; ++i) {
    ASSERT_EQ(::send(fds[i], messages[i].data(), messages[i].size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(messages[i].size()));
  }
  std::size_t complete = 0;
  std::vector<std::byte> buffer(1024);
  const auto until = std::chrono::steady_clock::now() + kHangGuard;
  while (complete < kConnections && std::chrono::steady_clock::now() < until) {
    std::vector<pollfd> polls;
    std::vector<std::size_t> index;
    for (std::size_t i = 0; i < kConnections; ++i) {
      if (got[i] < messages[i].size()) {
        polls.push_back(pollfd{fds[i], POLLIN, 0});
        index.push_back(i);
      }
    }
    ::poll(polls.data(), polls.size(), 100);
    for (std::size_t k = 0; k < polls.size(); ++k) {
      if (!(polls[k].revents & POLLIN)) continue;
      const std::size_t i = index[k];
      const ssize_t n = ::recv(fds[i], buffer.data(), buffer.size(), 0);
      ASSERT_GT(n, 0) << "connection " << i << " ended early";
      ASSERT_TRUE(std::equal(buffer.begin(), buffer.begin() + n, messages[i].begin() + static_cast<std::ptrdiff_t>(got[i])));
      got[i] += static_cast<std::size_t>(n);
      if (got[i] == messages[i].size()) ++complete;
    }
  }
  ASSERT_EQ(complete, kConnections);
  for (int fd : fds) closeSocket(fd);
  expectNothingLeft();
  EXPECT_TRUE(eventually([&] { return services->finished.load() == kConnections; }));
  EXPECT_EQ(harness->stack().memory().stats().accounts, baseAccounts);
  EXPECT_EQ(harness->stack().counters().tcp.forwardInFlightDropped.value(), 0u);
}

class TcpThroughLossyTun : public TcpThroughTun {
 protected:
  TunStackHarness::Options harnessOptions() override {
    TunStackHarness::Options options;
    options.bridge.towardStack = {.loss = 0.02, .duplicate = 0.01, .reorder = 0.03, .seed = 11};
    options.bridge.towardKernel = {.loss = 0.02, .duplicate = 0.01, .reorder = 0.03, .seed = 12};
    return options;
  }
};

TEST_F(TcpThroughLossyTun, LossDuplicationAndReorderingAreSurvived) {
  const int fd = socketInside(AF_INET, SOCK_STREAM);
  ASSERT_TRUE(connectSocket(fd, socketAddress(IpAddress::v4(203, 0, 113, 8), kEchoPort)));
  const auto up = pattern(3 << 20, 5);
  const auto result = exchange(fd, up, true);
  EXPECT_TRUE(result.endOfStream) << "socket error " << result.error;
  EXPECT_EQ(result.received.size(), up.size());
  EXPECT_TRUE(result.received == up);
  closeSocket(fd);
  const auto stats = harness->bridge().stats();
  EXPECT_GT(stats.towardStack.lost, 0u);
  EXPECT_GT(stats.towardKernel.lost, 0u);
  EXPECT_GT(stats.towardStack.reordered, 0u);
  EXPECT_GT(harness->stack().counters().tcp.retransmits.value(), 0u);
  expectNothingLeft();
}

// What a TCP segment in an IPv4 packet carries.
struct TcpSegmentV4 {
  std::uint32_t seq = 0;
  std::size_t payload = 0;
  bool fin = false;
};

std::optional<TcpSegmentV4> tcpSegmentV4(std::span<const std::byte> p) {
  auto at = [&](std::size_t i) { return std::to_integer<std::size_t>(p[i]); };
  if (p.size() < 40 || (at(0) >> 4) != 4 || at(9) != kProtocolTcp) return std::nullopt;
  const std::size_t ipHeader = (at(0) & 0xf) * 4;
  const std::size_t total = (at(2) << 8) | at(3);
  if (total > p.size() || total < ipHeader + 20) return std::nullopt;
  const std::size_t tcpHeader = (at(ipHeader + 12) >> 4) * 4;
  TcpSegmentV4 s;
  s.seq = static_cast<std::uint32_t>((at(ipHeader + 4) << 24) | (at(ipHeader + 5) << 16) | (at(ipHeader + 6) << 8) |
                                     at(ipHeader + 7));
  s.payload = total > ipHeader + tcpHeader ? total - ipHeader - tcpHeader : 0;
  s.fin = (at(ipHeader + 13) & 0x01) != 0;
  return s;
}

// The TCP payload length of an IPv4 packet; 0 for anything else.
std::size_t tcpPayloadV4(std::span<const std::byte> p) {
  const auto s = tcpSegmentV4(p);
  return s ? s->payload : 0;
}

class TcpThroughTunLosingOneSegment : public TcpThroughTun {
 protected:
  static constexpr int kDropped = 40;  // deep in the transfer, with a full window behind it

  TunStackHarness::Options harnessOptions() override {
    TunStackHarness::Options options;
    // The data segment kDropped towards the kernel is lost, once.
    auto seen = std::make_shared<int>(0);
    options.bridge.towardKernel.dropIf = [seen](std::span<const std::byte> packet) {
      return tcpPayloadV4(packet) > 0 && ++*seen == kDropped;
    };
    // A loaded machine must not pass for a time-out: the timer is kept well above any
    // round trip through the TUN, so that only a missed fast retransmit lets it fire.
    options.tcp.minRto = 1s;
    return options;
  }
};

TEST_F(TcpThroughTunLosingOneSegment, FastRetransmitRepairsTheLossWithoutATimeOut) {
  // A large receive buffer: the kernel then grows its window on every segment it takes,
  // in order or not, for the whole transfer (its duplicate ACKs all differ in window).
  downloadChecked(2 << 20, 8 << 20);
  EXPECT_EQ(harness->bridge().stats().towardKernel.lost, 1u);
  const auto& tcp = harness->stack().counters().tcp;
  EXPECT_GE(tcp.fastRetransmits.value(), 1u);
  EXPECT_GE(tcp.retransmits.value(), 1u);
  EXPECT_EQ(tcp.rtoTimeouts.value(), 0u);
  expectNothingLeft();
}

// Losses that duplicate ACKs alone cannot repair, chosen on the wire towards the kernel
// during a download of kChosenSize bytes.
constexpr std::size_t kChosenSize = 2 << 20;

using DropPredicate = std::function<bool(std::span<const std::byte>)>;

struct ChosenLoss {
  const char* name;
  DropPredicate (*dropper)();
  Counter StackCounters::Tcp::*repairedBy;  // the counter that shows the repair
};

void PrintTo(const ChosenLoss& c, std::ostream* out) { *out << c.name; }

// The 40th data segment, and then its first retransmission as well.
DropPredicate loseARetransmission() {
  struct State {
    int seen = 0;
    std::optional<std::uint32_t> dropped;
    bool retransmissionDropped = false;
  };
  auto state = std::make_shared<State>();
  return [state](std::span<const std::byte> packet) {
    const auto s = tcpSegmentV4(packet);
    if (!s || s->payload == 0) return false;
    if (!state->dropped) {
      if (++state->seen != 40) return false;
      state->dropped = s->seq;
      return true;
    }
    if (state->retransmissionDropped || s->seq != *state->dropped) return false;
    state->retransmissionDropped = true;
    return true;
  };
}

// The first copy of every segment among the last two or three of the stream, and of the
// FIN: nothing after them is left to be acknowledged.
DropPredicate loseTheTail() {
  struct State {
    std::optional<std::uint32_t> base;
    std::size_t segment = 0;
    std::vector<std::uint32_t> dropped;
  };
  auto state = std::make_shared<State>();
  return [state](std::span<const std::byte> packet) {
    const auto s = tcpSegmentV4(packet);
    if (!s || (s->payload == 0 && !s->fin)) return false;
    if (!state->base) {
      state->base = s->seq;  // the first data segment
      state->segment = s->payload;
    }
    const std::size_t end = (s->seq - *state->base) + s->payload;
    if (!s->fin && end + 2 * state->segment <= kChosenSize) return false;
    if (std::find(state->dropped.begin(), state->dropped.end(), s->seq) != state->dropped.end()) return false;
    state->dropped.push_back(s->seq);
    return true;
  };
}

class TcpThroughTunLosingChosenSegments : public TcpThroughTun, public ::testing::WithParamInterface<ChosenLoss> {
 protected:
  TunStackHarness::Options harnessOptions() override {
    TunStackHarness::Options options;
    options.bridge.towardKernel.dropIf = GetParam().dropper();
    options.tcp.minRto = 1s;  // a loaded machine must not pass for a time-out
    return options;
  }
};

TEST_P(TcpThroughTunLosingChosenSegments, TheLossIsRepairedWithoutATimeOut) {
  downloadChecked(kChosenSize);
  EXPECT_GE(harness->bridge().stats().towardKernel.lost, 2u);
  const auto& tcp = harness->stack().counters().tcp;
  EXPECT_GE((tcp.*GetParam().repairedBy).value(), 1u);
  EXPECT_EQ(tcp.rtoTimeouts.value(), 0u);
  expectNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TcpThroughTunLosingChosenSegments,
    ::testing::Values(ChosenLoss{"lost_retransmission", loseARetransmission, &StackCounters::Tcp::lostRetransmits},
                      ChosenLoss{"lost_tail", loseTheTail, &StackCounters::Tcp::tailLossProbes}),
    [](const auto& info) { return std::string(info.param.name); });

class TcpThroughTunWithASmallLinkQueue : public TcpThroughTun {
 protected:
  TunStackHarness::Options harnessOptions() override {
    TunStackHarness::Options options;
    // A queue that a hundred senders' windows overrun many times over.
    options.linkQueueDepth = 32;
    options.tcp.minRto = 1s;  // as above: a loaded machine is no loss
    return options;
  }
};

TEST_F(TcpThroughTunWithASmallLinkQueue, AHundredParallelDownloadsWaitForTheLinkAndLoseNothing) {
  constexpr std::size_t kDownloads = 100;
  constexpr std::size_t kSize = 1 << 20;
  ASSERT_TRUE(raiseFileLimit(kDownloads + 256));
  const auto to = socketAddress(IpAddress::v4(203, 0, 113, 19), kSourcePort);
  std::vector<int> fds;
  for (std::size_t i = 0; i < kDownloads; ++i) {
    const int fd = socketInside(AF_INET, SOCK_STREAM);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(connectSocket(fd, to));
    const auto request = lengthHeader(kSize);
    ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
    fds.push_back(fd);
  }
  // Read all of them at once until each has ended.
  std::vector<std::vector<std::byte>> got(kDownloads);
  std::vector<bool> ended(kDownloads, false);
  std::size_t done = 0;
  std::vector<std::byte> buffer(262144);
  const auto until = std::chrono::steady_clock::now() + 3 * kHangGuard;
  while (done < kDownloads && std::chrono::steady_clock::now() < until) {
    std::vector<pollfd> polls;
    std::vector<std::size_t> index;
    for (std::size_t i = 0; i < kDownloads; ++i) {
      if (!ended[i]) {
        polls.push_back(pollfd{fds[i], POLLIN, 0});
        index.push_back(i);
      }
    }
    ::poll(polls.data(), polls.size(), 100);
    for (std::size_t k = 0; k < polls.size(); ++k) {
      if (!(polls[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const std::size_t i = index[k];
      const ssize_t n = ::recv(fds[i], buffer.data(), buffer.size(), 0);
      if (n > 0) {
        got[i].insert(got[i].end(), buffer.begin(), buffer.begin() + n);
      } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        ended[i] = true;
        ++done;
      }
    }
  }
  ASSERT_EQ(done, kDownloads);
  const auto expected = pattern(kSize, 19);
  for (std::size_t i = 0; i < kDownloads; ++i) EXPECT_TRUE(got[i] == expected) << "download " << i;
  for (int fd : fds) closeSocket(fd);
  const auto& tcp = harness->stack().counters().tcp;
  EXPECT_GT(tcp.linkWaits.value(), 0u) << "the link's queue never filled";
  // No network loss was injected: a segment found lost or sent again for a loss would be
  // one the full queue lost. (A tail probe, a copy of a flight's last segment sent when its
  // ACK is late, as a loaded machine may make it, is no repair.)
  EXPECT_EQ(tcp.segmentsDeemedLost.value(), 0u);
  EXPECT_EQ(tcp.rtoTimeouts.value(), 0u);
  EXPECT_LE(tcp.retransmits.value(), tcp.tailLossProbes.value());
  expectNothingLeft();
}

}  // namespace
}  // namespace korvel::netstack::e2e
