/*
 * Drives the relay from newSplitTCPDNS the way an application would: tests write DNS queries with
 * a two-byte length prefix and read framed replies back. A query is answered by the fixture's
 * split DNS callback, by an override resolver or through a tunnel, the last two played by loopback
 * servers on threads of their own. Timers follow a virtual clock that moves when a test advances
 * it, while socket traffic gets real time in driveUntil. A test first checks that the servers
 * started, then opens the relay with the routes it wants, and judges by the replies and the dial
 * count.
 */
#include "native/draxo/localnet/split_tcp_dns.h"
#include "lib/runtime/conn_io.h"

#include "lib/runtime/tests/runtime_test_support.h"
#include "native/draxo/dnswire/dns_tcp_frame.h"
#include "native/draxo/localnet/local_net_router.h"
#include "native/draxo/localnet/tests/localnet_test_support.h"

#include <gtest/gtest.h>

namespace korvel::core::localnet {
namespace {

using namespace std::chrono_literals;
using namespace testing;
using runtime::testing::start;

// Bytes each server appends to a reply. They differ from each other and from the 16 of the split
// DNS answer, so comparing a whole reply also shows who gave it.
constexpr std::size_t kFromTunnel = 1;
constexpr std::size_t kFromOverride = 3;

// The prefix is the message length, high byte first, not counting its own two bytes: 4097 is
// 0x1001 and goes out as 10 01. Lengths above 65535 do not fit and would lose their upper bits.
Wire frameOf(const Wire& message) {
  Wire frame = {std::byte(message.size() >> 8), std::byte(message.size() & 0xFF)};
  frame.insert(frame.end(), message.begin(), message.end());
  return frame;
}

asio::awaitable<runtime::Error> writeRaw(std::shared_ptr<runtime::Conn> conn, Wire bytes) {
  auto written = co_await conn->write(bytes);
  co_return written.error;
}


// One whole frame as the application reads it, prefix included.
asio::awaitable<runtime::Result<Wire>> readFrame(std::shared_ptr<runtime::Conn> conn) {
  Wire frame(2);
  if (auto error = co_await runtime::readFull(*conn, frame)) co_return error;
  // For a 30-byte message the prefix is 00 1E: the frame grows from 2 to 32 bytes, keeping the
  // prefix, and the second read fills the 30 after it.
  const std::size_t size = (std::to_integer<std::size_t>(frame[0]) << 8) | std::to_integer<std::size_t>(frame[1]);
  frame.resize(2 + size);
  if (auto error = co_await runtime::readFull(*conn, std::span<std::byte>(frame).subspan(2))) co_return error;
  co_return frame;
}

// A free coroutine with value parameters: the vpnDial lambdas only call it, so its frame owns
// copies of what they captured. The dial is counted before the target check, so one to a wrong
// address counts too.
asio::awaitable<ConnResult> dialTunnelTcp(std::shared_ptr<runtime::SocketDialer> sockets, std::string address,
                                          std::shared_ptr<std::atomic<int>> dials, runtime::CancelToken ctx,
                                          std::string network, std::string target) {
  ++*dials;
  if (network != "tcp" || target != kTunnelResolver) {
    co_return runtime::Error::make(runtime::ErrorKind::invalidArgument, "unexpected dial " + network + " " + target);
  }
  auto conn = co_await sockets->dial(std::move(ctx), "tcp", std::move(address));
  co_return conn;
}

asio::awaitable<ConnResult> refusingTunnel(std::shared_ptr<std::atomic<int>> dials, runtime::CancelToken, std::string,
                                           std::string) {
  ++*dials;
  co_return runtime::Error::make(runtime::ErrorKind::other, "DRAXO no carrier available");
}

asio::awaitable<ConnResult> hangingTunnel(std::shared_ptr<std::atomic<int>> dials, runtime::CancelToken ctx,
                                          std::string, std::string) {
  ++*dials;
  auto ended = co_await ctx.done();
  co_return ended;
}

enum class TunnelKind { loopback, refusing, hanging };

class SplitTCPDNSTest : public ::testing::Test {
 protected:
  // Port 0 lets the system pick free ports. A failure is kept for REQUIRE_PEERS to report; an
  // override server that did not start has an empty address, which LoopbackPhysical treats as
  // unreachable.
  void SetUp() override {
    if (!tunnelServer.start(loopbackHost("KORVEL_LOCALNET_TEST_HOST_T", "127.0.0.4"), 0,
                            [this](const Wire& q, bool) { return tunnelAnswer(q); })) {
      unavailable = tunnelServer.failure();
    }
    if (!overrideServer.start(loopbackHost("KORVEL_LOCALNET_TEST_HOST_B", "127.0.0.3"), 0,
                              [this](const Wire& q, bool) -> std::optional<Wire> {
                                if (overrideSilent) return std::nullopt;
                                return dnsReply(q, 0, false, kFromOverride);
                              })) {
      unavailable = overrideServer.failure();
    }
    physical->route("192.168.1.53:53", overrideServer.address());
  }

  // The servers are stopped here because their handlers use `mu` and `tunnelSaw`, members that are
  // destroyed before the servers themselves. The clock moves last, so that timers due within 30 s
  // fire and the coroutines waiting on them can go on while the runtime still exists.
  ~SplitTCPDNSTest() override {
    if (relay) (void)relay->close();
    tunnelServer.stop();
    overrideServer.stop();
    clock.advance(30s);
    clock.runUntilIdle();
  }

  std::optional<Wire> tunnelAnswer(const Wire& q) {
    std::lock_guard lock(mu);
    tunnelSaw.push_back(q);
    return dnsReply(q, 0, false, tunnelExtra);
  }

  void open(TunnelKind kind = TunnelKind::loopback, bool withOverride = false, bool rawLocalDNS = false) {
    splitDNSAccess access;
    access.localDNSAnswer = [this](std::span<const std::byte> query) { return splitAnswer(query); };
    if (withOverride) {
      auto source = std::make_shared<configuredLocalNetwork>(
          network, R"([{"domain":"corp.lan","resolvers":["192.168.1.53"]}])");
      access.localNet = newLocalNetRouter(rt, source, physical);
    }
    access.rawLocalDNS = rawLocalDNS;
    auto sockets = std::make_shared<runtime::SocketDialer>(rt);
    const std::string address = tunnelServer.address();
    auto counter = dials;
    switch (kind) {
      case TunnelKind::loopback:
        access.vpnDial = [sockets, address, counter](runtime::CancelToken ctx, std::string n, std::string a) {
          return dialTunnelTcp(sockets, address, counter, std::move(ctx), std::move(n), std::move(a));
        };
        break;
      case TunnelKind::refusing:
        access.vpnDial = [counter](runtime::CancelToken ctx, std::string n, std::string a) {
          return refusingTunnel(counter, std::move(ctx), std::move(n), std::move(a));
        };
        break;
      case TunnelKind::hanging:
        access.vpnDial = [counter](runtime::CancelToken ctx, std::string n, std::string a) {
          return hangingTunnel(counter, std::move(ctx), std::move(n), std::move(a));
        };
        break;
    }
    relay = newSplitTCPDNS(rt, std::move(access));
  }

  // The split DNS in front: a synthetic answer for "synthetic.example", a refusal for
  // "malformed.example", nothing for the rest.
  runtime::Result<std::optional<DnsBytes>> splitAnswer(std::span<const std::byte> query) {
    // The whole message is compared, with the query's own id placed in the expected one, so a
    // query with other flags or another type gets the empty answer.
    const Wire q(query.begin(), query.end());
    if (q == dnsQuery(idOf(q), "synthetic.example")) return std::optional<DnsBytes>(dnsReply(q, 0, false, 16));
    if (q == dnsQuery(idOf(q), "malformed.example")) {
      return runtime::Error::make(runtime::ErrorKind::invalidArgument, "malformed query");
    }
    return std::optional<DnsBytes>{};
  }

  void send(const Wire& bytes) { writes.push_back(start(rt, writeRaw(relay, bytes))); }

  // Virtual time stands still in here, so a reply that arrives did not need a timer to expire. To
  // see the effect of a timeout, advance the clock before calling, or start the read separately.
  runtime::Result<Wire> receive() {
    auto frame = start(rt, readFrame(relay));
    if (!driveUntil(clock, [&] { return frame.ready(); })) return runtime::Error::make(runtime::ErrorKind::other, "hung");
    return *frame.value();
  }

  std::size_t tunnelQueries() {
    std::lock_guard lock(mu);
    return tunnelSaw.size();
  }

  time::VirtualClock clock;
  runtime::Runtime rt{clock};
  std::shared_ptr<TestNetwork> network = std::make_shared<TestNetwork>();
  std::shared_ptr<LoopbackPhysical> physical = std::make_shared<LoopbackPhysical>(rt);
  LoopbackDnsServer tunnelServer, overrideServer;
  std::string unavailable;
  std::shared_ptr<std::atomic<int>> dials = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<runtime::Conn> relay;
  std::vector<runtime::testing::Outcome<runtime::Error>> writes;

  std::mutex mu;
  std::vector<Wire> tunnelSaw;
  std::size_t tunnelExtra = kFromTunnel;
  std::atomic<bool> overrideSilent{false};
};

#define REQUIRE_PEERS()                                             \
  do {                                                              \
    if (!unavailable.empty()) KORVEL_PEER_UNAVAILABLE(unavailable); \
  } while (0)

// A message of exactly `size` bytes: a query for "example.com" padded after its question.
Wire sized(std::size_t size) {
  // The plain query is 29 bytes: 12 of header, 13 of name, 4 of type and class. Sizes 11 and 12
  // therefore cut it short, and the larger ones add zeros.
  Wire message = dnsQuery(0x5151, "example.com");
  message.resize(size, std::byte{0});
  return message;
}

struct LengthCase {
  std::size_t size;
  bool accepted;
};

class RelayLengthTest : public SplitTCPDNSTest, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(RelayLengthTest, BoundsTheQueryLength) {
  REQUIRE_PEERS();
  open();
  const Wire message = sized(GetParam().size);
  send(frameOf(message));
  auto reply = receive();
  if (GetParam().accepted) {
    ASSERT_TRUE(reply.ok()) << reply.error();
    EXPECT_EQ(*reply, frameOf(dnsReply(message, 0, false, kFromTunnel)));
  } else {
    EXPECT_FALSE(reply.ok()) << "closed without a reply";
    EXPECT_EQ(*dials, 0);
  }
}

// Each limit stands beside its neighbour outside the range: 12, a bare DNS header, and 4096 are
// forwarded, while 11 and 4097 end the relay without a dial.
INSTANTIATE_TEST_SUITE_P(Lengths, RelayLengthTest,
                         ::testing::Values(LengthCase{11, false}, LengthCase{12, true}, LengthCase{4096, true},
                                           LengthCase{4097, false}));

TEST_F(SplitTCPDNSTest, SplitDNSAnswerNeedsNoTunnel) {
  REQUIRE_PEERS();
  open();
  const Wire query = dnsQuery(0x2020, "synthetic.example");
  send(frameOf(query));
  auto reply = receive();
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_EQ(*reply, frameOf(dnsReply(query, 0, false, 16)));
  EXPECT_EQ(*dials, 0);
}

TEST_F(SplitTCPDNSTest, MalformedQueryClosesWithoutReply) {
  REQUIRE_PEERS();
  open();
  send(frameOf(dnsQuery(0x2121, "malformed.example")));
  EXPECT_FALSE(receive().ok());
  EXPECT_EQ(*dials, 0);
}

TEST_F(SplitTCPDNSTest, OverrideNameIsAnsweredByItsResolverNeverTheTunnel) {
  REQUIRE_PEERS();
  open(TunnelKind::loopback, true);
  const Wire query = dnsQuery(0x2222, "a.corp.lan");
  send(frameOf(query));
  auto reply = receive();
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_EQ(*reply, frameOf(dnsReply(query, 0, false, kFromOverride)));
  EXPECT_EQ(*dials, 0);
}

TEST_F(SplitTCPDNSTest, ThirdOverrideQueryWhileTwoResolveGetsServfailAtOnce) {
  REQUIRE_PEERS();
  overrideSilent = true;
  open(TunnelKind::loopback, true);
  const Wire third = dnsQuery(0x2303, "c.corp.lan");
  send(frameOf(dnsQuery(0x2301, "a.corp.lan")));
  send(frameOf(dnsQuery(0x2302, "b.corp.lan")));
  // Both queries must have reached the silent server before the third is sent; otherwise the third
  // could take one of the two places itself.
  ASSERT_TRUE(driveUntil(clock, [&] { return overrideServer.udpQueries() == 2; }));
  send(frameOf(third));
  // The newest query is answered ahead of the two older ones, and the clock has not moved, so its
  // SERVFAIL did not wait for a timeout.
  auto first = receive();
  ASSERT_TRUE(first.ok()) << first.error();
  const Wire message(first->begin() + 2, first->end());
  EXPECT_EQ(idOf(message), 0x2303);
  EXPECT_EQ(rcodeOf(message), 2);
  EXPECT_EQ(Wire(message.begin() + 12, message.end()), Wire(third.begin() + 12, third.end())) << "its question";
  // Both waiting queries run out of time together. Each gets SERVFAIL, in an order the test leaves
  // open.
  clock.advance(localDNSTimeout);
  for (int id : {0x2301, 0x2302}) {
    auto late = receive();
    ASSERT_TRUE(late.ok()) << late.error();
    const Wire lateMessage(late->begin() + 2, late->end());
    EXPECT_EQ(rcodeOf(lateMessage), 2);
    (void)id;
  }
  EXPECT_EQ(*dials, 0);
}

TEST_F(SplitTCPDNSTest, ResolverTwinFailsUncoveredNamesAndClosesOnUnreadableOnes) {
  REQUIRE_PEERS();
  open(TunnelKind::loopback, true, true);
  const Wire query = dnsQuery(0x2424, "example.com");
  send(frameOf(query));
  auto reply = receive();
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_EQ(rcodeOf(Wire(reply->begin() + 2, reply->end())), 2);
  Wire unreadable = dnsQuery(0x2425, "example.com");
  // 0x09 is 0000 1001: RD stays set and the opcode becomes 1 instead of 0, so this is no longer a
  // standard query, although the bytes of the name are intact.
  unreadable[2] = std::byte{0x09};
  send(frameOf(unreadable));
  EXPECT_FALSE(receive().ok());
  EXPECT_EQ(*dials, 0);
}

TEST_F(SplitTCPDNSTest, UnreadableNameIsForwardedUnchangedOnAnOrdinaryRelay) {
  REQUIRE_PEERS();
  open(TunnelKind::loopback, true);
  Wire query = dnsQuery(0x2525, "a.corp.lan");
  query[2] = std::byte{0x09};
  send(frameOf(query));
  auto reply = receive();
  ASSERT_TRUE(reply.ok()) << reply.error();
  std::lock_guard lock(mu);
  // The reply cannot show that the query went out unchanged, since dnsReply overwrites byte 2; the
  // copy the server recorded can. The lock is needed because the server's thread appends to that
  // list.
  EXPECT_EQ(tunnelSaw, std::vector<Wire>{query});
}

TEST_F(SplitTCPDNSTest, ForwardedQueriesShareOneTunnelConnectionUntilTwentyIdleSeconds) {
  REQUIRE_PEERS();
  open();
  for (std::uint16_t id : {0x2601, 0x2602, 0x2603}) {
    const Wire query = dnsQuery(id, "example.com");
    send(frameOf(query));
    auto reply = receive();
    ASSERT_TRUE(reply.ok()) << reply.error();
    EXPECT_EQ(*reply, frameOf(dnsReply(query, 0, false, kFromTunnel)));
  }
  EXPECT_EQ(*dials, 1);
  EXPECT_EQ(tunnelServer.tcpConnections(), 1);
  // The late query arrives with 1 ms of the idle window left. The advance after its reply then
  // spans a full window with no query in it.
  clock.advance(kRelayReplyIdle - 1ms);
  const Wire late = dnsQuery(0x2604, "example.com");
  send(frameOf(late));
  auto reply = receive();
  ASSERT_TRUE(reply.ok()) << "a forwarded query renews the idle window: " << reply.error();
  clock.advance(kRelayReplyIdle);
  EXPECT_FALSE(receive().ok()) << "20 s without a query closed the relay";
}

TEST_F(SplitTCPDNSTest, LargestTunnelReplyPassesWhole) {
  REQUIRE_PEERS();
  open();
  const Wire query = dnsQuery(0x2727, "example.com");
  // dnsReply appends to a copy of the query, so the message comes to exactly the limit, and the
  // prefix accounts for the 2 bytes added below.
  tunnelExtra = dnswire::kDnsTcpMaxFrameBytes - query.size();
  send(frameOf(query));
  auto reply = receive();
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_EQ(reply->size(), dnswire::kDnsTcpMaxFrameBytes + 2);
  EXPECT_EQ(*reply, frameOf(dnsReply(query, 0, false, tunnelExtra)));
}

TEST_F(SplitTCPDNSTest, TunnelThatRefusesAtOnceGivesServfailAndTheRelayGoesOn) {
  REQUIRE_PEERS();
  open(TunnelKind::refusing);
  for (std::uint16_t id : {0x2801, 0x2802}) {
    send(frameOf(dnsQuery(id, "example.com")));
    auto reply = receive();
    ASSERT_TRUE(reply.ok()) << reply.error();
    const Wire message(reply->begin() + 2, reply->end());
    EXPECT_EQ(idOf(message), id);
    EXPECT_EQ(rcodeOf(message), 2);
  }
  EXPECT_EQ(*dials, 2) << "each forwarded query dials again";
}

TEST_F(SplitTCPDNSTest, TunnelDialThatTimesOutClosesWithoutReply) {
  REQUIRE_PEERS();
  open(TunnelKind::hanging);
  send(frameOf(dnsQuery(0x2929, "example.com")));
  auto frame = start(rt, readFrame(relay));
  // The clock may move only once the dial has begun, as the limit is measured from there. At 1 ms
  // short of it the read is still pending, and the last millisecond ends it.
  ASSERT_TRUE(driveUntil(clock, [&] { return *dials == 1; }));
  clock.advance(kRelayDialLimit - 1ms);
  EXPECT_FALSE(frame.ready());
  clock.advance(1ms);
  ASSERT_TRUE(driveUntil(clock, [&] { return frame.ready(); }));
  EXPECT_FALSE(frame.value()->ok());
}

TEST_F(SplitTCPDNSTest, CloseEndsABlockedRelay) {
  REQUIRE_PEERS();
  overrideSilent = true;
  open(TunnelKind::loopback, true);
  // Two override tasks waiting on a silent resolver and a forwarded query in flight.
  send(frameOf(dnsQuery(0x3001, "a.corp.lan")));
  send(frameOf(dnsQuery(0x3002, "b.corp.lan")));
  send(frameOf(dnsQuery(0x3003, "example.com")));
  // The three queries have to be at their servers before the close, so that it meets work in
  // progress and not queries still unread.
  ASSERT_TRUE(driveUntil(clock, [&] { return overrideServer.udpQueries() == 2 && tunnelQueries() == 1; }));
  EXPECT_TRUE(relay->close().ok());
  EXPECT_FALSE(receive().ok());
  auto after = start(rt, writeRaw(relay, frameOf(dnsQuery(0x3004, "example.com"))));
  ASSERT_TRUE(driveUntil(clock, [&] { return after.ready(); }));
  EXPECT_TRUE(runtime::is(*after.value(), runtime::ErrorKind::closed));
}

}  // namespace
}  // namespace korvel::core::localnet
