/*
 * Tests the connection the router returns for a UDP dial of the tunnel's resolver, by checking
 * which server answers each query. Three loopback servers stand for the tunnel's resolver, the
 * private resolver and an override's resolver, and each adds a different number of bytes to its
 * replies. The fixture opens the connection through a real router, while a virtual clock controls
 * timeouts. The servers answer on threads of their own in real time, so tests wait for their
 * effects before moving the clock.
 */
#include "native/draxo/localnet/local_dns_conn.h"

#include "lib/runtime/conn_wrapper.h"
#include "lib/runtime/tests/runtime_test_support.h"
#include "native/draxo/localnet/local_net_router.h"
#include "native/draxo/localnet/tests/localnet_test_support.h"

#include <atomic>
#include <gtest/gtest.h>

namespace korvel::core::localnet {
namespace {

using namespace std::chrono_literals;
using namespace testing;
using runtime::testing::start;

// Marks which server answered: the number of bytes after the question.
constexpr std::size_t kFromTunnel = 1;
constexpr std::size_t kFromLocal = 2;
constexpr std::size_t kFromOverride = 3;

// The tunnel's UDP flow with writes that fail at once, as when the carrier is gone.
class RefusingWrites final : public runtime::ConnWrapper {
 public:
  using ConnWrapper::ConnWrapper;
  // Reads still reach the wrapped socket; only writes fail, without suspending.
  asio::awaitable<runtime::IoResult> write(std::span<const std::byte>) override {
    co_return runtime::IoResult{0, runtime::Error::make(runtime::ErrorKind::unreachable, "DRAXO no carrier available")};
  }
};

// A failed dial is returned as it is; the wrapper goes only around an open connection.
asio::awaitable<ConnResult> dialTunnel(std::shared_ptr<runtime::SocketDialer> sockets, std::string address,
                                       bool refuseWrites, runtime::CancelToken ctx) {
  auto conn = co_await sockets->dial(std::move(ctx), "udp", std::move(address));
  if (!conn || !refuseWrites) co_return conn;
  std::shared_ptr<runtime::Conn> wrapped = std::make_shared<RefusingWrites>(std::move(conn).value());
  co_return wrapped;
}

asio::awaitable<LocalDial> dialResolver(std::shared_ptr<localNetworkRouter> r, TunnelDialFunc tunnel) {
  auto dialled = co_await r->dial(runtime::CancelToken::background(), "udp", std::string(kTunnelResolver), tunnel);
  co_return dialled;
}

// The query is taken by value so that it lives in the coroutine until the write ends, even when
// the caller passed a temporary.
asio::awaitable<runtime::Error> sendQuery(std::shared_ptr<runtime::Conn> conn, Wire query) {
  auto written = co_await conn->write(query);
  co_return written.error;
}

asio::awaitable<runtime::Result<Wire>> nextReply(std::shared_ptr<runtime::Conn> conn) {
  auto reply = co_await conn->as<runtime::DatagramReader>()->readDatagram();
  co_return reply;
}

// Sharing the buffer keeps it alive for a read that is still pending when the test gives up.
asio::awaitable<runtime::IoResult> readInto(std::shared_ptr<runtime::Conn> conn, std::shared_ptr<Wire> buffer) {
  auto read = co_await conn->read(*buffer);
  co_return read;
}

class LocalDNSConnTest : public ::testing::Test {
 protected:
  // A server that cannot start leaves its reason in `unavailable`, which the tests check through
  // `REQUIRE_PEERS` before they use a connection.
  void SetUp() override {
    if (!tunnelServer.start(loopbackHost("KORVEL_LOCALNET_TEST_HOST_T", "127.0.0.4"), 0, [this](const Wire& q, bool) {
          return tunnelAnswer(q);
        })) {
      unavailable = tunnelServer.failure();
    }
    if (!localServer.start(loopbackHost("KORVEL_LOCALNET_TEST_HOST_A", "127.0.0.2"), 0, [this](const Wire& q, bool) {
          return localAnswer(q);
        })) {
      unavailable = localServer.failure();
    }
    if (!overrideServer.start(loopbackHost("KORVEL_LOCALNET_TEST_HOST_B", "127.0.0.3"), 0,
                              [](const Wire& q, bool) { return dnsReply(q, 0, false, kFromOverride); })) {
      unavailable = overrideServer.failure();
    }
    // The router sees private addresses, with port 53 added to the bare address the network
    // reports; the physical dialer leads them to the loopback servers.
    physical->route("192.168.1.1:53", localServer.address());
    physical->route("192.168.1.53:53", overrideServer.address());
    network->servers = "192.168.1.1";
    network->suffixes = "corp.example";
  }

  // The servers are stopped while the members their handlers use still exist. Moving the clock by
  // 70 seconds passes the 60-second upstream idle limit, so remaining timers fire before the
  // runtime is destroyed.
  ~LocalDNSConnTest() override {
    if (conn) (void)conn->close();
    tunnelServer.stop();
    localServer.stop();
    overrideServer.stop();
    clock.advance(70s);
    clock.runUntilIdle();
  }

  // Runs on the server's thread and records the query before the reply is sent, so a raised count
  // does not mean that the reply has arrived.
  std::optional<Wire> tunnelAnswer(const Wire& q) {
    std::lock_guard lock(mu);
    tunnelSaw.push_back(q);
    return dnsReply(q, tunnelRcode.load(), false, kFromTunnel);
  }
  std::optional<Wire> localAnswer(const Wire& q) {
    std::lock_guard lock(mu);
    // No value means no reply; the server still counts the query, which lets tests wait for its
    // arrival.
    if (localSilent.load()) return std::nullopt;
    return dnsReply(q, localRcode.load(), false, kFromLocal);
  }

  // The connection the router's dial makes for the adapter's resolver flow.
  bool open(const std::string& overrides = "", bool overridesInDialer = false, bool refuseWrites = false) {
    std::shared_ptr<LocalNetwork> source = network;
    // The router finds overrides only on a view that carries them, so the plain network is used
    // when there are none.
    if (!overrides.empty()) source = std::make_shared<configuredLocalNetwork>(network, overrides);
    router = newLocalNetRouter(rt, source, physical);
    // The mark must be set before the dial, since the router is in use from then on.
    if (overridesInDialer) markOverridesInDialer(router);
    auto sockets = std::make_shared<runtime::SocketDialer>(rt);
    const std::string address = tunnelServer.address();
    TunnelDialFunc tunnel = [sockets, address, refuseWrites](runtime::CancelToken ctx) {
      return dialTunnel(sockets, address, refuseWrites, std::move(ctx));
    };
    auto dialled = start(rt, dialResolver(router, tunnel));
    if (!driveUntil(clock, [&] { return dialled.ready(); })) return false;
    // A flow the router left unhandled counts as a failure too, not just a failed dial.
    if (!dialled.value()->handled || !dialled.value()->conn.ok()) return false;
    conn = *dialled.value()->conn;
    return true;
  }

  runtime::Error write(const Wire& query) {
    auto written = start(rt, sendQuery(conn, query));
    driveUntil(clock, [&] { return written.ready(); });
    // Turns a write that did not finish into an ordinary error, so the test fails with a message
    // instead of reading an empty result.
    return written.value().value_or(runtime::Error::make(runtime::ErrorKind::other, "write hung"));
  }

  runtime::Result<Wire> read() {
    auto reply = start(rt, nextReply(conn));
    if (!driveUntil(clock, [&] { return reply.ready(); })) return runtime::Error::make(runtime::ErrorKind::other, "hung");
    return *reply.value();
  }

  std::size_t tunnelQueries() {
    std::lock_guard lock(mu);
    return tunnelSaw.size();
  }

  // The runtime is built on the clock and the physical dialer on the runtime, so this order of
  // declaration matters for both construction and destruction.
  time::VirtualClock clock;
  runtime::Runtime rt{clock};
  std::shared_ptr<TestNetwork> network = std::make_shared<TestNetwork>();
  std::shared_ptr<LoopbackPhysical> physical = std::make_shared<LoopbackPhysical>(rt);
  LoopbackDnsServer tunnelServer, localServer, overrideServer;
  std::string unavailable;
  std::shared_ptr<localNetworkRouter> router;
  std::shared_ptr<runtime::Conn> conn;

  std::mutex mu;
  std::vector<Wire> tunnelSaw;
  // Set by the tests, read by the servers' threads.
  std::atomic<int> tunnelRcode{0};
  std::atomic<int> localRcode{0};
  std::atomic<bool> localSilent{false};
};

// Belongs at the start of a test, because `SetUp` only records a failed server start.
#define REQUIRE_PEERS()                                     \
  do {                                                      \
    if (!unavailable.empty()) KORVEL_PEER_UNAVAILABLE(unavailable); \
  } while (0)

// A name without a dot is local, so the tunnel must not see it at all while a private resolver
// answers.
TEST_F(LocalDNSConnTest, LocalNameIsAnsweredByThePrivateResolverAlone) {
  REQUIRE_PEERS();
  ASSERT_TRUE(open());
  const Wire query = dnsQuery(0x0a0a, "printer");
  EXPECT_TRUE(write(query).ok());
  auto reply = read();
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_EQ(*reply, dnsReply(query, 0, false, kFromLocal));
  EXPECT_EQ(tunnelQueries(), 0u);
}

TEST_F(LocalDNSConnTest, WithoutPrivateResolverEveryNameGoesThroughTheTunnel) {
  REQUIRE_PEERS();
  // A public address is not accepted as a local resolver, which leaves the router with none. It is
  // set before `open`, ahead of any read of the network's view.
  network->servers = "8.8.8.8";
  ASSERT_TRUE(open());
  for (const Wire& query : {dnsQuery(1, "printer"), dnsQuery(2, "host.corp.example"), dnsQuery(3, "example.com")}) {
    EXPECT_TRUE(write(query).ok());
    auto reply = read();
    ASSERT_TRUE(reply.ok()) << reply.error();
    EXPECT_EQ(*reply, dnsReply(query, 0, false, kFromTunnel));
  }
  EXPECT_EQ(localServer.udpQueries(), 0);
}

TEST_F(LocalDNSConnTest, SilentPrivateResolverSendsTheLocalNameThroughTheTunnelAfterTwoSeconds) {
  REQUIRE_PEERS();
  localSilent = true;
  ASSERT_TRUE(open());
  const Wire query = dnsQuery(0x0b0b, "printer");
  EXPECT_TRUE(write(query).ok()) << "reported written at once";
  // The query must have reached the resolver before the clock moves, so that the two seconds are
  // spent waiting for its reply.
  ASSERT_TRUE(driveUntil(clock, [&] { return localServer.udpQueries() == 1; }));
  // The steps of 1999 ms and 1 ms add up to exactly `localDNSTimeout`: nothing may reach the
  // tunnel before the last millisecond.
  clock.advance(1999ms);
  EXPECT_EQ(tunnelQueries(), 0u);
  clock.advance(1ms);
  auto reply = read();
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_EQ(*reply, dnsReply(query, 0, false, kFromTunnel));
}

struct AfterCase {
  std::string label;
  int tunnelRcode;
  int localRcode;
  std::size_t from;  // which answer the application gets
  int localAsked;
};

class LocalAfterTest : public LocalDNSConnTest, public ::testing::WithParamInterface<AfterCase> {};

// A name under a search suffix is asked through the tunnel first, and the private resolver gets a
// turn only after NXDOMAIN, rcode 3. Its answer counts only if it succeeds.
TEST_P(LocalAfterTest, SearchSuffixNameIsAskedLocallyOnlyAfterTheTunnelsNameError) {
  REQUIRE_PEERS();
  const AfterCase& c = GetParam();
  tunnelRcode = c.tunnelRcode;
  localRcode = c.localRcode;
  ASSERT_TRUE(open());
  const Wire query = dnsQuery(0x0c0c, "host.corp.example");
  EXPECT_TRUE(write(query).ok());
  auto reply = read();
  ASSERT_TRUE(reply.ok()) << reply.error();
  // The expected rcode comes from the side that answers: in `local_fails_too` the tunnel says 3
  // and the local resolver 2, so the application gets 3 with the tunnel's one marker byte.
  const int rcode = c.from == kFromLocal ? c.localRcode : c.tunnelRcode;
  EXPECT_EQ(*reply, dnsReply(query, rcode, false, c.from));
  EXPECT_EQ(localServer.udpQueries(), c.localAsked);
  EXPECT_EQ(tunnelQueries(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Replies, LocalAfterTest,
                         ::testing::Values(AfterCase{"tunnel_answers", 0, 0, kFromTunnel, 0},
                                           AfterCase{"local_answers_after_nxdomain", 3, 0, kFromLocal, 1},
                                           AfterCase{"local_fails_too", 3, 2, kFromTunnel, 1},
                                           AfterCase{"local_nxdomain_too", 3, 3, kFromTunnel, 1}),
                         [](const ::testing::TestParamInfo<AfterCase>& info) { return info.param.label; });

// The bare list, as `configuredLocalNetwork` carries it, without a surrounding object.
const std::string kCorpOverride = R"([{"domain":"corp.lan","resolvers":["192.168.1.53"]}])";

TEST_F(LocalDNSConnTest, OverrideNameIsAnsweredByItsResolver) {
  REQUIRE_PEERS();
  ASSERT_TRUE(open(kCorpOverride));
  const Wire query = dnsQuery(0x0d0d, "a.corp.lan");
  EXPECT_TRUE(write(query).ok());
  auto reply = read();
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_EQ(*reply, dnsReply(query, 0, false, kFromOverride));
  EXPECT_EQ(tunnelQueries(), 0u);
}

// Once the router is marked, the connection leaves override names to the split DNS behind the
// tunnel's dialer. Here the tunnel's server takes that place and must receive the query byte for
// byte.
TEST_F(LocalDNSConnTest, OverrideNameGoesUpstreamUnchangedWhenTheSplitDialerHoldsTheRouter) {
  REQUIRE_PEERS();
  ASSERT_TRUE(open(kCorpOverride, true));
  const Wire query = dnsQuery(0x0e0e, "a.corp.lan");
  EXPECT_TRUE(write(query).ok());
  auto reply = read();
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_EQ(*reply, dnsReply(query, 0, false, kFromTunnel));
  // The server's thread writes `tunnelSaw`, so it is compared under the lock.
  std::lock_guard lock(mu);
  EXPECT_EQ(tunnelSaw, std::vector<Wire>{query});
  EXPECT_EQ(overrideServer.udpQueries(), 0);
}

TEST_F(LocalDNSConnTest, UnreadableNameGoesThroughTheTunnel) {
  REQUIRE_PEERS();
  ASSERT_TRUE(open());
  Wire query = dnsQuery(0x0f0f, "printer");
  // The third header byte holds the opcode in bits 3 to 6: 0x09 is 0000 1001, which gives opcode 1
  // and leaves the recursion bit set. The name "printer" would otherwise be asked locally.
  query[2] = std::byte{0x09};  // opcode 1
  EXPECT_TRUE(write(query).ok());
  auto reply = read();
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_EQ(tunnelQueries(), 1u);
  EXPECT_EQ(localServer.udpQueries(), 0);
}

TEST_F(LocalDNSConnTest, ShortBufferTakesThePartThatFits) {
  REQUIRE_PEERS();
  ASSERT_TRUE(open());
  const Wire query = dnsQuery(0x1010, "example.com");
  EXPECT_TRUE(write(query).ok());
  // A DNS header takes 12 bytes, so 13 bytes end one byte into the question and the reply cannot
  // fit.
  auto buffer = std::make_shared<Wire>(13);
  auto read = start(rt, readInto(conn, buffer));
  ASSERT_TRUE(driveUntil(clock, [&] { return read.ready(); }));
  EXPECT_EQ(read.value()->bytes, 13u);
  const Wire whole = dnsReply(query, 0, false, kFromTunnel);
  EXPECT_EQ(*buffer, Wire(whole.begin(), whole.begin() + 13));
}

TEST_F(LocalDNSConnTest, PastReadDeadlineTimesOutAtOnceAndTheConnectionStaysUsable) {
  REQUIRE_PEERS();
  ASSERT_TRUE(open());
  ASSERT_TRUE(conn->setReadDeadline(clock.now()).ok());
  auto timedOut = start(rt, nextReply(conn));
  // Runs what is ready without moving the clock, so the read has to time out with no time passing.
  clock.runUntilIdle();
  ASSERT_TRUE(timedOut.ready());
  EXPECT_TRUE(timedOut.value()->error().isTimeout()) << timedOut.value()->error();

  // A later deadline replaces the expired one, and the same connection then completes a full
  // exchange.
  ASSERT_TRUE(conn->setReadDeadline(clock.now() + 5s).ok());
  const Wire query = dnsQuery(0x1111, "printer");
  EXPECT_TRUE(write(query).ok());
  auto reply = read();
  ASSERT_TRUE(reply.ok()) << reply.error();
}

TEST_F(LocalDNSConnTest, AfterCloseWritesFailAndQueuedRepliesAreStillRead) {
  REQUIRE_PEERS();
  ASSERT_TRUE(open());
  // Through the tunnel first, so the upstream reader runs.
  EXPECT_TRUE(write(dnsQuery(1, "example.com")).ok());
  ASSERT_TRUE(read().ok());
  const Wire query = dnsQuery(2, "example.org");
  EXPECT_TRUE(write(query).ok());
  ASSERT_TRUE(driveUntil(clock, [&] { return tunnelQueries() == 2; }));
  // The server has seen the query, but its reply still has to cross the real loopback socket,
  // which the virtual clock does not control. About 50 ms of real time lets the reader queue it
  // before the close.
  for (int i = 0; i < 50; ++i) {
    clock.runUntilIdle();
    std::this_thread::sleep_for(1ms);
  }
  (void)conn->close();
  EXPECT_TRUE(runtime::is(write(dnsQuery(3, "printer")), runtime::ErrorKind::closed));
  auto queued = read();
  ASSERT_TRUE(queued.ok()) << queued.error();
  EXPECT_EQ(*queued, dnsReply(query, 0, false, kFromTunnel));
  // The closed error comes only after the queued reply has been handed out.
  auto ended = read();
  ASSERT_FALSE(ended.ok());
  EXPECT_TRUE(runtime::is(ended.error(), runtime::ErrorKind::closed)) << ended.error();
}

TEST_F(LocalDNSConnTest, UpstreamSilenceOfSixtySecondsEndsTheConnection) {
  REQUIRE_PEERS();
  ASSERT_TRUE(open());
  EXPECT_TRUE(write(dnsQuery(1, "example.com")).ok());
  // The first exchange goes through the tunnel so that the upstream reader is running and its idle
  // limit applies.
  ASSERT_TRUE(read().ok());
  clock.advance(kLocalDNSUpstreamIdle);
  auto ended = read();
  ASSERT_FALSE(ended.ok());
  // The read reports the timeout that ended the upstream, while later writes report a closed
  // connection.
  EXPECT_TRUE(ended.error().isTimeout()) << "the reader's own error: " << ended.error();
  EXPECT_TRUE(runtime::is(write(dnsQuery(2, "example.com")), runtime::ErrorKind::closed));
}

TEST_F(LocalDNSConnTest, LocalNameTheTunnelCannotTakeGetsServfail) {
  REQUIRE_PEERS();
  localSilent = true;
  ASSERT_TRUE(open("", false, true));
  const Wire query = dnsQuery(0x1212, "printer");
  // The write succeeds although the tunnel refuses writes, because a local name is reported
  // written before either side has answered.
  EXPECT_TRUE(write(query).ok());
  ASSERT_TRUE(driveUntil(clock, [&] { return localServer.udpQueries() == 1; }));
  // The private resolver's time runs out and the query falls back to the tunnel, whose write
  // fails; SERVFAIL, rcode 2, is then the only reply left to give.
  clock.advance(localDNSTimeout);
  auto reply = read();
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_EQ(idOf(*reply), 0x1212);
  EXPECT_EQ(rcodeOf(*reply), 2);
}

// Unlike a local name, a query bound for the tunnel is written before the caller's write returns,
// so the caller gets the error itself. A SERVFAIL with the same ID is queued as well, for a client
// that only waits for replies.
TEST_F(LocalDNSConnTest, TunnelBoundWriteReportsTheUpstreamsErrorAndAnswersServfail) {
  REQUIRE_PEERS();
  ASSERT_TRUE(open("", false, true));
  auto error = write(dnsQuery(0x1313, "example.com"));
  EXPECT_TRUE(runtime::is(error, runtime::ErrorKind::unreachable)) << error;
  auto reply = read();
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_EQ(idOf(*reply), 0x1313);
  EXPECT_EQ(rcodeOf(*reply), 2);
}

}  // namespace
}  // namespace korvel::core::localnet
