// The tunnel end to end: the kernel's TCP and UDP inside a network namespace send into a
// TUN device, the tunnel forwards every flow through the operating system's socket dialer
// to servers on loopback, and the bytes come back the same way.

#include "lib/netstack/e2e/e2e_fixture.h"
#include "lib/runtime/dialer.h"
#include "lib/runtime/runtime.h"
#include "lib/time/system_clock.h"
#include "native/draxo/tunnel/e2e/loopback_dialer.h"
#include "native/draxo/tunnel/e2e/loopback_servers.h"
#include "native/draxo/tunnel/e2e/socket_info.h"
#include "native/draxo/tunnel/e2e/tun_adapter_side.h"
#include "native/draxo/tunnel/tunnel.h"
#include "testing/support/peer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>

namespace korvel::core::tunnel::e2e {
namespace {

using namespace std::chrono_literals;
using netstack::IpAddress;
using netstack::e2e::connectSocket;
using netstack::e2e::eventually;
using netstack::e2e::exchange;
using netstack::e2e::pattern;
using netstack::e2e::socketAddress;

class TunnelThroughTun : public ::testing::Test {
 protected:
  virtual TunnelSettings settings() { return {}; }
  virtual bool remoteHalfCloses() { return true; }

  void SetUp() override {
    auto side = TunAdapterSide::create();
    if (!side) KORVEL_PEER_UNAVAILABLE("namespace with a TUN device: " + side.error().message());
    adapter = std::move(*side);
    runtime::Runtime::Options options;
    options.threads = 4;
    rt = std::make_unique<runtime::Runtime>(time::SystemClock::instance(), options);
    auto made = Tunnel::newTunnel(*rt, runtime::CancelToken(), std::make_shared<LoopbackSocketDialer>(*rt, remoteHalfCloses()), *adapter,
                                  [this] { carrierClosed.fetch_add(1); }, settings());
    ASSERT_TRUE(made) << made.error().message();
    tunnel = std::move(*made);
    adapter->start(tunnel);
  }

  void TearDown() override {
    for (int fd : fds) ::close(fd);
    if (!tunnel) return;
    adapter->stop();
    tunnel->Stop();
    // Every flow task lets go of the tunnel once its relays ended.
    EXPECT_TRUE(eventually([&] { return tunnel.use_count() == 1; })) << "flow tasks still hold the tunnel";
    EXPECT_EQ(tunnel->slots().live(), 0);
    tunnel.reset();
    rt.reset();
    adapter.reset();
  }

  int socketInside(int domain, int type) {
    auto fd = adapter->ns().socket(domain, type);
    EXPECT_TRUE(fd) << fd.error().message();
    if (!fd) return -1;
    fds.push_back(*fd);
    return *fd;
  }

  // A TCP connection from inside the namespace to the remote of `family` on `port`.
  int connectInside(const IpAddress& remote, std::uint16_t port) {
    const int fd = socketInside(remote.isV4() ? AF_INET : AF_INET6, SOCK_STREAM);
    if (fd < 0) return -1;
    if (!connectSocket(fd, socketAddress(remote, port))) return -1;
    return fd;
  }

  bool flowsEnded() {
    return eventually([&] { return tunnel->slots().live() == 0 && tunnel->trackedConnections() == 0; });
  }

  std::unique_ptr<TunAdapterSide> adapter;
  std::unique_ptr<runtime::Runtime> rt;
  std::shared_ptr<Tunnel> tunnel;
  std::atomic<int> carrierClosed{0};
  std::vector<int> fds;
};

// Echoes until the client half-closes, then closes its side (a FIN).
void serveEcho(int fd) {
  std::vector<std::byte> buffer(65536);
  for (;;) {
    const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
    if (n <= 0) return;
    if (!writeAll(fd, buffer.data(), static_cast<std::size_t>(n))) return;
  }
}

// Reads an 8-byte length, sends that much of a pattern and closes at once: the close must
// not lose any byte still on its way.
void serveSource(int fd) {
  std::byte header[8];
  if (!readExactly(fd, header, sizeof header)) return;
  std::uint64_t size = 0;
  for (auto b : header) size = (size << 8) | std::to_integer<std::uint64_t>(b);
  const auto data = pattern(static_cast<std::size_t>(size), 19);
  (void)writeAll(fd, data.data(), data.size());
}

class TunnelBulk : public TunnelThroughTun, public ::testing::WithParamInterface<bool> {};

TEST_P(TunnelBulk, BulkEchoArrivesByteForByteBothWaysAndEndsWithFin) {
  LoopbackTcpServer server(serveEcho);
  ASSERT_TRUE(server.ok());
  const IpAddress remote = GetParam() ? kRemote6 : kRemote4;
  const int fd = connectInside(remote, server.port());
  ASSERT_GE(fd, 0);
  const auto data = pattern(4 << 20, 7);
  const auto result = exchange(fd, data, /*halfClose=*/true);
  EXPECT_TRUE(result.sentAll);
  EXPECT_EQ(result.error, 0) << std::strerror(result.error);
  EXPECT_TRUE(result.endOfStream) << "the flow ended with a FIN";
  ASSERT_EQ(result.received.size(), data.size());
  EXPECT_TRUE(result.received == data) << "bytes differ";
  EXPECT_TRUE(flowsEnded());
  EXPECT_EQ(tunnel->failedDials().failed(), 0);
}

INSTANTIATE_TEST_SUITE_P(Families, TunnelBulk, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "IPv6" : "IPv4"); });

TEST_F(TunnelThroughTun, ARemoteThatClosesAtOnceStillDeliversEveryByteThenFin) {
  LoopbackTcpServer server(serveSource);
  ASSERT_TRUE(server.ok());
  const int fd = connectInside(kRemote4, server.port());
  ASSERT_GE(fd, 0);
  constexpr std::uint64_t kSize = 8 << 20;
  std::vector<std::byte> request(8);
  for (int i = 0; i < 8; ++i) request[i] = static_cast<std::byte>(kSize >> (56 - 8 * i));
  const auto result = exchange(fd, request, /*halfClose=*/false);
  EXPECT_EQ(result.error, 0) << std::strerror(result.error);
  EXPECT_TRUE(result.endOfStream);
  ASSERT_EQ(result.received.size(), kSize);
  EXPECT_TRUE(result.received == pattern(kSize, 19)) << "bytes differ";
  // The application closes its side too, which ends the flow normally.
  ::close(fd);
  std::erase(fds, fd);
  EXPECT_TRUE(flowsEnded());
}

TEST_F(TunnelThroughTun, UdpDatagramsAreEchoedWhole) {
  LoopbackUdpEcho echo;
  ASSERT_TRUE(echo.ok());
  for (const IpAddress& remote : {kRemote4, kRemote6}) {
    const int fd = socketInside(remote.isV4() ? AF_INET : AF_INET6, SOCK_DGRAM);
    ASSERT_GE(fd, 0);
    const auto to = socketAddress(remote, echo.port());
    ASSERT_EQ(::connect(fd, to.get(), to.length), 0);
    timeval timeout{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    for (std::size_t size : {1u, 512u, 1400u}) {
      const auto datagram = pattern(size, static_cast<std::uint32_t>(size));
      ASSERT_EQ(::send(fd, datagram.data(), datagram.size(), 0), static_cast<ssize_t>(size));
      std::vector<std::byte> reply(2048);
      const ssize_t n = ::recv(fd, reply.data(), reply.size(), 0);
      ASSERT_EQ(n, static_cast<ssize_t>(size)) << remote.toString() << " size " << size;
      reply.resize(static_cast<std::size_t>(n));
      EXPECT_TRUE(reply == datagram);
    }
  }
  EXPECT_EQ(tunnel->slots().live(), 2) << "one flow per family, alive until idle";
}

// A server that does not read until it is told to, with a small receive buffer, so that
// the tunnel's relay towards it stalls and the application's data backs up.
class StalledSink {
 public:
  explicit StalledSink(std::size_t expect) : _expect(expect) {}
  void serve(int fd) {
    {
      std::unique_lock lock(_mutex);
      _cv.wait_for(lock, 60s, [&] { return _released; });
    }
    std::vector<std::byte> buffer(65536);
    std::vector<std::byte> got;
    got.reserve(_expect);
    for (;;) {
      const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
      if (n <= 0) break;
      got.insert(got.end(), buffer.begin(), buffer.begin() + n);
    }
    std::lock_guard lock(_mutex);
    _received = std::move(got);
    _done = true;
    _cv.notify_all();
  }
  // Lets a handler still waiting go (also when a test ends early).
  struct ReleaseOnExit {
    StalledSink& sink;
    ~ReleaseOnExit() { sink.release(); }
  };
  void release() {
    std::lock_guard lock(_mutex);
    _released = true;
    _cv.notify_all();
  }
  std::optional<std::vector<std::byte>> received(std::chrono::seconds guard) {
    std::unique_lock lock(_mutex);
    if (!_cv.wait_for(lock, guard, [&] { return _done; })) return std::nullopt;
    return _received;
  }

 private:
  std::size_t _expect;
  std::mutex _mutex;
  std::condition_variable _cv;
  bool _released = false;
  bool _done = false;
  std::vector<std::byte> _received;
};

// Sends from `data` without blocking until the socket has not taken a byte for `quiet`;
// answers how far it got.
std::size_t sendUntilStalled(int fd, std::span<const std::byte> data, std::size_t from,
                             std::chrono::milliseconds quiet) {
  netstack::e2e::setNonBlocking(fd);
  auto lastProgress = std::chrono::steady_clock::now();
  while (from < data.size() && std::chrono::steady_clock::now() - lastProgress < quiet) {
    const ssize_t n = ::send(fd, data.data() + from, data.size() - from, MSG_NOSIGNAL);
    if (n > 0) {
      from += static_cast<std::size_t>(n);
      lastProgress = std::chrono::steady_clock::now();
    } else {
      std::this_thread::sleep_for(5ms);
    }
  }
  return from;
}

class TunnelFlowShare : public TunnelThroughTun {
 protected:
  static constexpr std::uint64_t kShare = 256 << 10;
  TunnelSettings settings() override {
    TunnelSettings s;
    s.stackMemoryPerFlow = kShare;
    return s;
  }
};

TEST_F(TunnelFlowShare, AFlowAtItsShareGetsAClosedWindowNotMoreBufferAndOthersStillFlow) {
  constexpr std::size_t kTotal = 32 << 20;
  StalledSink sink(kTotal);
  LoopbackTcpServer stalled([&](int fd) { sink.serve(fd); }, /*receiveBuffer=*/65536);
  LoopbackTcpServer echo(serveEcho);
  StalledSink::ReleaseOnExit releaseOnExit{sink};
  ASSERT_TRUE(stalled.ok() && echo.ok());
  const int fd = connectInside(kRemote4, stalled.port());
  ASSERT_GE(fd, 0);
  const auto data = pattern(kTotal, 3);
  const std::size_t pushed = sendUntilStalled(fd, data, 0, 1500ms);
  ASSERT_LT(pushed, kTotal) << "the stalled flow never pushed back";

  // The application sees a closed window and its bytes wait in its own socket, not in
  // the tunnel's stack.
  const auto window = peerWindow(fd);
  ASSERT_TRUE(window) << "the kernel does not report the peer's window";
  EXPECT_EQ(*window, 0u) << "the window stayed open";
  int queued = 0;
  ASSERT_EQ(::ioctl(fd, SIOCOUTQ, &queued), 0);
  EXPECT_GT(queued, 0) << "the application's data should wait in its own send queue";
  const auto memory = tunnel->stackMemory();
  EXPECT_LE(memory.peak, kShare) << "the stack buffered past the flow's share";

  // The share of one flow refuses no other flow.
  const int other = connectInside(kRemote4, echo.port());
  ASSERT_GE(other, 0);
  const auto small = pattern(100000, 9);
  const auto echoed = exchange(other, small, /*halfClose=*/true);
  EXPECT_TRUE(echoed.received == small);
  EXPECT_EQ(tunnel->diagnostics().memoryRefused.load(), 0u);

  // Once the destination reads, the window opens again and every byte arrives.
  sink.release();
  std::size_t sent = pushed;
  const auto until = std::chrono::steady_clock::now() + 30s;
  while (sent < kTotal && std::chrono::steady_clock::now() < until) sent = sendUntilStalled(fd, data, sent, 2000ms);
  ASSERT_EQ(sent, kTotal);
  ::shutdown(fd, SHUT_WR);
  const auto received = sink.received(30s);
  ASSERT_TRUE(received) << "the sink never saw the end of the stream";
  ASSERT_EQ(received->size(), kTotal);
  EXPECT_TRUE(*received == data) << "bytes differ";
}

class TunnelMemoryTotal : public TunnelThroughTun {
 protected:
  // One stalled flow's buffers (a third of its share) come near this total.
  static constexpr std::uint64_t kShare = 256 << 10;
  static constexpr std::uint64_t kTotal = 96 << 10;
  TunnelSettings settings() override {
    TunnelSettings s;
    s.stackMemoryPerFlow = kShare;
    s.stackMemoryTotal = kTotal;
    return s;
  }
};

TEST_F(TunnelMemoryTotal, AnExhaustedTotalRefusesNewFlows) {
  StalledSink sink(1);
  LoopbackTcpServer stalled([&](int fd) { sink.serve(fd); }, /*receiveBuffer=*/65536);
  LoopbackTcpServer echo(serveEcho);
  StalledSink::ReleaseOnExit releaseOnExit{sink};
  ASSERT_TRUE(stalled.ok() && echo.ok());
  const int fd = connectInside(kRemote4, stalled.port());
  ASSERT_GE(fd, 0);
  const auto data = pattern(32 << 20, 3);
  (void)sendUntilStalled(fd, data, 0, 1500ms);
  ASSERT_GT(tunnel->stackMemory().used, kTotal - (64 << 10)) << "the stalled flow should hold most of the total";

  const int refused = socketInside(AF_INET, SOCK_STREAM);
  ASSERT_GE(refused, 0);
  EXPECT_FALSE(connectSocket(refused, socketAddress(kRemote4, echo.port())));
  EXPECT_GE(tunnel->diagnostics().memoryRefused.load(), 1u);

  // Ending the stalled flow gives the memory back, and new flows are admitted again.
  sink.release();
  ::close(fd);
  std::erase(fds, fd);
  EXPECT_TRUE(flowsEnded());
  EXPECT_TRUE(eventually([&] { return tunnel->stackMemory().used + tunnel->settings().flowAdmissionRoom <= kTotal; }))
      << tunnel->stackMemory().used << " bytes still charged";
  const int again = connectInside(kRemote4, echo.port());
  ASSERT_GE(again, 0);
  const auto small = pattern(1000, 4);
  EXPECT_TRUE(exchange(again, small, true).received == small);
}

class TunnelWithoutRemoteHalfClose : public TunnelThroughTun {
 protected:
  TunnelSettings settings() override {
    TunnelSettings s;
    s.halfCloseDrain = 1s;
    return s;
  }
  bool remoteHalfCloses() override { return false; }
};

TEST_F(TunnelWithoutRemoteHalfClose, TheDrainBoundEndsTheFlowWithoutLosingAByte) {
  // The echo server waits for an end of stream the tunnel cannot pass on; once the drain
  // bound has passed, the flow is closed in order and every echoed byte has arrived.
  LoopbackTcpServer server(serveEcho);
  ASSERT_TRUE(server.ok());
  const int fd = connectInside(kRemote4, server.port());
  ASSERT_GE(fd, 0);
  const auto data = pattern(1 << 20, 11);
  const auto started = std::chrono::steady_clock::now();
  const auto result = exchange(fd, data, /*halfClose=*/true);
  EXPECT_GE(std::chrono::steady_clock::now() - started, 1s) << "the flow ended before its drain bound";
  EXPECT_EQ(result.error, 0) << std::strerror(result.error) << ": the flow was reset";
  EXPECT_TRUE(result.endOfStream);
  ASSERT_EQ(result.received.size(), data.size());
  EXPECT_TRUE(result.received == data);
  EXPECT_TRUE(flowsEnded());
}

class TunnelShortDrain : public TunnelThroughTun {
 protected:
  TunnelSettings settings() override {
    TunnelSettings s;
    s.halfCloseDrain = 1s;
    return s;
  }
};

TEST_F(TunnelShortDrain, AHalfClosedFlowIsNotCutShortWhileTheOtherSideHeardTheEnd) {
  // The application half-closes at once; the remote answers only after longer than the
  // drain bound. Both sides heard every end, so the flow runs to its natural end.
  LoopbackTcpServer server([](int fd) {
    std::byte header[8];
    if (!readExactly(fd, header, sizeof header)) return;
    std::byte rest;
    if (::recv(fd, &rest, 1, 0) != 0) return;  // the application's end of stream
    std::this_thread::sleep_for(1500ms);
    const auto data = pattern(1 << 20, 23);
    (void)writeAll(fd, data.data(), data.size());
  });
  ASSERT_TRUE(server.ok());
  const int fd = connectInside(kRemote4, server.port());
  ASSERT_GE(fd, 0);
  const std::vector<std::byte> request(8, std::byte{0});
  const auto result = exchange(fd, request, /*halfClose=*/true);
  EXPECT_EQ(result.error, 0) << std::strerror(result.error);
  EXPECT_TRUE(result.endOfStream);
  EXPECT_TRUE(result.received == pattern(1 << 20, 23)) << result.received.size() << " bytes arrived";
  EXPECT_TRUE(flowsEnded());
}

// Dials nothing: every dial waits until its token ends, as one towards a destination that is
// slow to answer does.
class UnansweredDialer final : public runtime::Dialer {
 public:
  asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> dial(runtime::CancelToken token, std::string,
                                                                        std::string) override {
    waiting.fetch_add(1);
    auto ended = co_await token.done();
    waiting.fetch_sub(1);
    co_return ended;
  }
  std::atomic<int> waiting{0};
};

// The fixture's tunnel is the next one; the first, reading the adapter from the start,
// dials for nobody.
class TunnelMoveThroughTun : public TunnelThroughTun {
 protected:
  void SetUp() override {
    TunnelThroughTun::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    adapter->stop();
    auto made = Tunnel::newTunnel(*rt, runtime::CancelToken(), firstDialer(), *adapter, [] {});
    ASSERT_TRUE(made) << made.error().message();
    first = *made;
    adapter->start(first);
  }
  void TearDown() override {
    // The first tunnel goes before the fixture's runtime, as the next one does.
    if (first) {
      first->Stop();
      EXPECT_TRUE(eventually([&] { return first.use_count() == 1; })) << "flow tasks still hold the first tunnel";
      first.reset();
    }
    TunnelThroughTun::TearDown();
  }
  // The move: the adapter is no longer read, what the first tunnel left unanswered goes
  // with it, and the first tunnel stops.
  std::vector<netstack::PacketBuffer> move() {
    adapter->stop();
    std::vector<netstack::PacketBuffer> unanswered = first->handOverUnansweredOpens();
    first->Stop();
    return unanswered;
  }

  virtual std::shared_ptr<runtime::Dialer> firstDialer() { return dialer; }

  std::shared_ptr<UnansweredDialer> dialer = std::make_shared<UnansweredDialer>();
  std::shared_ptr<Tunnel> first;
};

// The same with a first tunnel whose dials are answered.
class TunnelMoveAfterAnswers : public TunnelMoveThroughTun {
 protected:
  std::shared_ptr<runtime::Dialer> firstDialer() override { return std::make_shared<LoopbackSocketDialer>(*rt, true); }
};

// A connection the tunnel that moves has answered cannot go with it: its application, which
// waits for the answer to what it sent, learns at once that the connection ended (a reset)
// instead of waiting on for as long as it waits.
TEST_F(TunnelMoveAfterAnswers, AConnectionTheMovedTunnelAnsweredIsResetTowardsItsApplication) {
  LoopbackTcpServer server(serveEcho);
  ASSERT_TRUE(server.ok());
  const int fd = connectInside(kRemote4, server.port());
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::fcntl(fd, F_SETFL, 0), 0);
  const auto data = pattern(1000, 5);
  ASSERT_TRUE(writeAll(fd, data.data(), data.size()));
  std::vector<std::byte> echoed(data.size());
  ASSERT_TRUE(readExactly(fd, echoed.data(), echoed.size()));

  EXPECT_TRUE(move().empty());

  timeval timeout{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  std::byte byte{};
  const ssize_t n = ::recv(fd, &byte, 1, 0);
  const int error = errno;
  ASSERT_EQ(n, -1) << "the connection gave " << n;
  EXPECT_EQ(error, ECONNRESET) << std::strerror(error);
}

// A tunnel that stops while the next takes its adapter over hands on the connection request
// it is still dialling for: the next tunnel answers the application's SYN at once, without
// the kernel's retransmission a second later and without a reset from the tunnel that went.
TEST_F(TunnelMoveThroughTun, AMovedTunnelsUnansweredOpenIsAnsweredByTheNextOneWithoutARetransmission) {
  LoopbackTcpServer server(serveEcho);
  ASSERT_TRUE(server.ok());

  const int fd = socketInside(AF_INET, SOCK_STREAM);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::fcntl(fd, F_SETFL, O_NONBLOCK), 0);
  const auto to = socketAddress(kRemote4, server.port());
  ASSERT_NE(::connect(fd, reinterpret_cast<const sockaddr*>(&to.storage), to.length), 0);
  ASSERT_EQ(errno, EINPROGRESS);
  ASSERT_TRUE(eventually([&] { return dialer->waiting.load() == 1; })) << "the SYN never reached a dial";

  std::vector<netstack::PacketBuffer> unanswered = move();
  ASSERT_EQ(unanswered.size(), 1u);
  EXPECT_TRUE(eventually([&] { return dialer->waiting.load() == 0; }));

  // The next tunnel takes the request before anything the device queued.
  ASSERT_TRUE(tunnel->WritePacketList(std::move(unanswered)).ok());
  adapter->start(tunnel);
  pollfd writable{fd, POLLOUT, 0};
  ASSERT_EQ(::poll(&writable, 1, 10000), 1) << "the connection was never answered";
  int error = -1;
  socklen_t size = sizeof error;
  ASSERT_EQ(::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size), 0);
  EXPECT_EQ(error, 0) << std::strerror(error);
  tcp_info info{};
  size = sizeof info;
  ASSERT_EQ(::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size), 0);
  EXPECT_EQ(info.tcpi_total_retrans, 0u) << "the SYN was answered only after its retransmission";

  const auto data = pattern(64 << 10, 3);
  ASSERT_EQ(::fcntl(fd, F_SETFL, 0), 0);
  const auto result = exchange(fd, data, /*halfClose=*/true);
  EXPECT_TRUE(result.received == data) << result.received.size() << " bytes came back";
}

// The same for a datagram whose flow the tunnel that moves is still dialling (a name
// lookup's query, say): the next tunnel carries it and the application has its answer at
// once, not after its own retry seconds later.
TEST_F(TunnelMoveThroughTun, AMovedTunnelsDatagramStillBeingDialledIsCarriedByTheNextOne) {
  LoopbackUdpEcho echo;
  ASSERT_TRUE(echo.ok());

  const int fd = socketInside(AF_INET, SOCK_DGRAM);
  ASSERT_GE(fd, 0);
  const auto to = socketAddress(kRemote4, echo.port());
  ASSERT_EQ(::connect(fd, to.get(), to.length), 0);
  timeval timeout{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  const auto query = pattern(48, 7);
  ASSERT_EQ(::send(fd, query.data(), query.size(), 0), static_cast<ssize_t>(query.size()));
  ASSERT_TRUE(eventually([&] { return dialer->waiting.load() == 1; })) << "the datagram never reached a dial";

  std::vector<netstack::PacketBuffer> unanswered = move();
  ASSERT_EQ(unanswered.size(), 1u);

  ASSERT_TRUE(tunnel->WritePacketList(std::move(unanswered)).ok());
  adapter->start(tunnel);
  std::vector<std::byte> reply(2048);
  const ssize_t n = ::recv(fd, reply.data(), reply.size(), 0);
  ASSERT_EQ(n, static_cast<ssize_t>(query.size())) << "the datagram was never answered";
  reply.resize(static_cast<std::size_t>(n));
  EXPECT_TRUE(reply == query);
}

TEST_F(TunnelThroughTun, StopEndsOpenFlowsAndClosesTheCarrierOnce) {
  LoopbackTcpServer server(serveEcho);
  ASSERT_TRUE(server.ok());
  const int fd = connectInside(kRemote4, server.port());
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(eventually([&] { return tunnel->slots().live() == 1; }));
  tunnel->Stop();
  tunnel->Stop();
  EXPECT_EQ(carrierClosed.load(), 1);
  EXPECT_TRUE(eventually([&] { return tunnel->slots().live() == 0; })) << "a flow kept its slot after Stop";
  EXPECT_EQ(tunnel->trackedConnections(), 0u);
}

}  // namespace
}  // namespace korvel::core::tunnel::e2e
