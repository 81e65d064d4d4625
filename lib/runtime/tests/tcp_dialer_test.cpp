#include "lib/runtime/tcp_dialer.h"

#include "lib/runtime/cancel_token.h"
#include "lib/runtime/runtime.h"
#include "lib/runtime/tests/conn_test_support.h"
#include "lib/time/system_clock.h"
#include "lib/time/virtual_clock.h"

#include <gtest/gtest.h>

#include <asio/connect.hpp>

#include <net/if.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <memory>
#include <string>

namespace korvel::runtime {
namespace {

using namespace std::chrono_literals;
using conntest::spawnOn;

asio::awaitable<Result<std::shared_ptr<Conn>>> dialText(const TcpDialer* dialer,
                                                         CancelToken token,
                                                         std::string address) {
  co_return co_await dialer->dial(std::move(token), std::move(address));
}

int intOption(SocketControl& s, int level, int name) {
  int value = -1;
  socklen_t length = sizeof(value);
  getsockopt(s.nativeHandle(), level, name, &value, &length);
  return value;
}

// A listener on a loopback address, accepting with blocking calls from the test thread.
struct Listener {
  asio::io_context io;
  asio::ip::tcp::acceptor acceptor{io};

  bool open(const std::string& host, int backlog = asio::socket_base::max_listen_connections) {
    std::error_code ec;
    const asio::ip::tcp::endpoint at(asio::ip::make_address(host), 0);
    acceptor.open(at.protocol(), ec);
    if (!ec) acceptor.bind(at, ec);
    if (!ec) acceptor.listen(backlog, ec);
    return !ec;
  }
  std::string address() const {
    const auto at = acceptor.local_endpoint();
    return joinHostPort(at.address().to_string(), std::to_string(at.port()));
  }
};

// A loopback port with nothing listening: bound once, then released.
std::string closedPort(const std::string& host) {
  Listener probe;
  if (!probe.open(host)) return {};
  const std::string address = probe.address();
  probe.acceptor.close();
  return address;
}

class TcpDialerTest : public ::testing::TestWithParam<const char*> {
 protected:
  Runtime rt{time::SystemClock::instance(), Runtime::Options{.threads = 2}};
};

INSTANTIATE_TEST_SUITE_P(Loopback, TcpDialerTest, ::testing::Values("127.0.0.1", "::1"));

TEST_P(TcpDialerTest, HookAndKeepAliveShapeTheSocketBeforeItConnects) {
  Listener listener;
  if (!listener.open(GetParam())) GTEST_SKIP() << "no loopback address " << GetParam();
  bool hookRan = false;
  bool hookSawIpv6 = false;
  TcpDialer dialer(rt, {.connectTimeout = 10s,
                        .keepAlive = {.enabled = true, .idle = 15s, .interval = 5s, .count = 3},
                        .beforeConnect = [&](SocketControl& s) -> Error {
                          hookRan = true;
                          hookSawIpv6 = s.isIpv6();
                          if (auto e = s.bindLocal(asio::ip::make_address(GetParam()))) return e;
                          if (auto e = s.setMaxSegment(1220)) return e;
                          return s.setMaxRetransmitTime(30s);
                        }});
  auto dial = spawnOn(rt, dialText(&dialer, {}, listener.address()));
  ASSERT_TRUE(dial.waitDone());
  ASSERT_TRUE(dial.value().ok()) << dial.value().error();
  EXPECT_TRUE(hookRan);
  EXPECT_EQ(hookSawIpv6, std::string(GetParam()) == "::1");

  auto conn = *dial.value();
  EXPECT_EQ(conn->remoteAddress().toString(), listener.address());
  EXPECT_EQ(conn->localAddress().host(), GetParam());
  int userTimeout = 0, keepAlive = 0, idle = 0, interval = 0, count = 0, maxSeg = 0;
  ASSERT_NE(conn->as<RawSocketAccess>(), nullptr);
  conn->as<RawSocketAccess>()->controlSocket([&](SocketControl& s) {
    userTimeout = intOption(s, IPPROTO_TCP, TCP_USER_TIMEOUT);
    keepAlive = intOption(s, SOL_SOCKET, SO_KEEPALIVE);
    idle = intOption(s, IPPROTO_TCP, TCP_KEEPIDLE);
    interval = intOption(s, IPPROTO_TCP, TCP_KEEPINTVL);
    count = intOption(s, IPPROTO_TCP, TCP_KEEPCNT);
    maxSeg = intOption(s, IPPROTO_TCP, TCP_MAXSEG);
  });
  EXPECT_EQ(userTimeout, 30000);
  EXPECT_EQ(keepAlive, 1);
  EXPECT_EQ(idle, 15);
  EXPECT_EQ(interval, 5);
  EXPECT_EQ(count, 3);
  EXPECT_LE(maxSeg, 1220);
  conn->close();
}

TEST_P(TcpDialerTest, TheHookCanPinTheSocketToAnInterface) {
  Listener listener;
  if (!listener.open(GetParam())) GTEST_SKIP() << "no loopback address " << GetParam();
  const unsigned loopback = if_nametoindex("lo");
  if (loopback == 0) GTEST_SKIP() << "no interface named lo";
  Error bindError;
  TcpDialer dialer(rt, {.connectTimeout = 10s, .beforeConnect = [&](SocketControl& s) {
                          bindError = s.bindToInterfaceIndex(loopback);
                          return Error();
                        }});
  auto dial = spawnOn(rt, dialText(&dialer, {}, listener.address()));
  ASSERT_TRUE(dial.waitDone());
  if (is(bindError, ErrorKind::other) && bindError.osCode().value() == EPERM) {
    GTEST_SKIP() << "binding to an interface needs a right this process lacks";
  }
  EXPECT_TRUE(bindError.ok()) << bindError;
  ASSERT_TRUE(dial.value().ok()) << dial.value().error();
  int bound = 0;
  (*dial.value())->as<RawSocketAccess>()->controlSocket([&](SocketControl& s) {
    bound = intOption(s, SOL_SOCKET, SO_BINDTOIFINDEX);
  });
  EXPECT_EQ(bound, static_cast<int>(loopback));
  (*dial.value())->close();
}

TEST_P(TcpDialerTest, AHookErrorFailsTheDial) {
  Listener listener;
  if (!listener.open(GetParam())) GTEST_SKIP() << "no loopback address " << GetParam();
  TcpDialer dialer(rt, {.beforeConnect = [](SocketControl&) {
                          return Error::make(ErrorKind::invalidArgument, "no such interface");
                        }});
  auto dial = spawnOn(rt, dialText(&dialer, {}, listener.address()));
  ASSERT_TRUE(dial.waitDone());
  EXPECT_TRUE(is(dial.value().error(), ErrorKind::invalidArgument));
}

TEST_P(TcpDialerTest, AClosedPortIsRefused) {
  const std::string address = closedPort(GetParam());
  if (address.empty()) GTEST_SKIP() << "no loopback address " << GetParam();
  TcpDialer dialer(rt, {.connectTimeout = 10s});
  auto dial = spawnOn(rt, dialText(&dialer, {}, address));
  ASSERT_TRUE(dial.waitDone());
  const Error error = dial.value().error();
  EXPECT_TRUE(is(error, ErrorKind::refused)) << error;
  EXPECT_EQ(error.message(), "dial tcp " + address + ": connection refused");
}

TEST_F(TcpDialerTest, ANameIsResolvedAndItsAddressesTriedInTurn) {
  // "localhost" may give ::1 before 127.0.0.1; only one of them listens.
  Listener listener;
  ASSERT_TRUE(listener.open("127.0.0.1"));
  TcpDialer dialer(rt, {.connectTimeout = 10s});
  const auto port = std::to_string(listener.acceptor.local_endpoint().port());
  auto dial = spawnOn(rt, dialText(&dialer, {}, "localhost:" + port));
  ASSERT_TRUE(dial.waitDone());
  ASSERT_TRUE(dial.value().ok()) << dial.value().error();
  EXPECT_EQ((*dial.value())->remoteAddress().host(), "127.0.0.1");
  (*dial.value())->close();
}

TEST_F(TcpDialerTest, MalformedAddressesAreInvalidArguments) {
  TcpDialer dialer(rt);
  for (const char* address : {"127.0.0.1", "::1:80", "127.0.0.1:http", "127.0.0.1:70000"}) {
    auto dial = spawnOn(rt, dialText(&dialer, {}, address));
    ASSERT_TRUE(dial.waitDone());
    EXPECT_TRUE(is(dial.value().error(), ErrorKind::invalidArgument)) << address;
  }
}

// Connect time-outs on virtual time. A listener whose accept queue is full drops further
// SYNs, so a connect to it waits (the kernel retries for minutes) until stopped.
// A loopback listener whose accept queue is full, shared by the time-out tests: filling
// it costs one wait for a connect that does not complete.
struct FullListener {
  Listener listener;
  std::vector<asio::ip::tcp::socket> fillers;

  bool fill() {
    if (!listener.open("127.0.0.1", 0)) return false;
    // Connects that complete sit in the queue; the first that does not shows it is full.
    for (int i = 0; i < 8; ++i) {
      auto& filler = fillers.emplace_back(listener.io);
      filler.open(asio::ip::tcp::v4());
      filler.non_blocking(true);
      const auto target = listener.acceptor.local_endpoint();
      ::connect(filler.native_handle(), target.data(), static_cast<socklen_t>(target.size()));
      pollfd p{filler.native_handle(), POLLOUT, 0};
      if (::poll(&p, 1, 500) == 0) return true;
    }
    return false;
  }
};

// Connect time-outs on virtual time. A listener whose accept queue is full drops further
// SYNs, so a connect to it waits (the kernel retries for minutes) until stopped.
class TcpDialerTimeoutTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    full = new FullListener;
    if (!full->fill()) {
      delete full;
      full = nullptr;
    }
  }
  static void TearDownTestSuite() {
    delete full;
    full = nullptr;
  }
  void SetUp() override {
    if (!full) GTEST_SKIP() << "could not fill the accept queue of a loopback listener";
  }
  void TearDown() override { clock.runUntilIdle(); }

  // Drives the virtual runtime until the dial ends; real time passes too, for the socket.
  bool finish(conntest::Spawned<Result<std::shared_ptr<Conn>>>& dial) {
    return conntest::driveUntil(clock, [&] { return dial.done(); });
  }
  std::string address() const { return full->listener.address(); }

  static FullListener* full;
  time::VirtualClock clock;
  Runtime rt{clock};
};

FullListener* TcpDialerTimeoutTest::full = nullptr;

TEST_F(TcpDialerTimeoutTest, TheConnectTimeOutIsAnIoTimeout) {
  TcpDialer dialer(rt, {.connectTimeout = 5s});
  auto dial = spawnOn(rt, dialText(&dialer, {}, address()));
  clock.advance(4999ms);
  ASSERT_FALSE(dial.done());
  clock.advance(1ms);
  ASSERT_TRUE(finish(dial));
  const Error error = dial.value().error();
  EXPECT_TRUE(is(error, ErrorKind::ioTimeout)) << error;
  EXPECT_TRUE(error.isTimeout());
}

TEST_F(TcpDialerTimeoutTest, TheTokenStopsAWaitingConnect) {
  TcpDialer dialer(rt, {.connectTimeout = 60s});
  auto [token, cancel] = CancelToken::background().withCancel();
  auto dial = spawnOn(rt, dialText(&dialer, token, address()));
  clock.advance(1s);
  ASSERT_FALSE(dial.done());
  cancel();
  ASSERT_TRUE(finish(dial));
  EXPECT_TRUE(is(dial.value().error(), ErrorKind::cancelled)) << dial.value().error();
}

TEST_F(TcpDialerTimeoutTest, TheTokensDeadlineIsDeadlineExceeded) {
  TcpDialer dialer(rt);
  auto [token, cancel] = CancelToken::background().withTimeout(rt, 3s);
  auto dial = spawnOn(rt, dialText(&dialer, token, address()));
  clock.advance(3s);
  ASSERT_TRUE(finish(dial));
  EXPECT_TRUE(is(dial.value().error(), ErrorKind::deadlineExceeded)) << dial.value().error();
  cancel();
}

TEST_F(TcpDialerTimeoutTest, AnEndedTokenDialsNothing) {
  TcpDialer dialer(rt);
  auto [token, cancel] = CancelToken::background().withCancel();
  cancel();
  auto dial = spawnOn(rt, dialText(&dialer, token, address()));
  ASSERT_TRUE(finish(dial));
  EXPECT_TRUE(is(dial.value().error(), ErrorKind::cancelled));
}

}  // namespace
}  // namespace korvel::runtime
