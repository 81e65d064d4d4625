#include "native/draxo/localnet/local_net_router.h"

#include "lib/runtime/tests/runtime_test_support.h"
#include "native/draxo/localnet/tests/localnet_test_support.h"

#include <gtest/gtest.h>

namespace korvel::core::localnet {
namespace {

using namespace std::chrono_literals;
using namespace testing;
using runtime::testing::start;

class LocalNetRouterTest : public ::testing::Test {
 protected:
  ~LocalNetRouterTest() override {
    for (auto& server : servers) server->stop();
    clock.advance(10s);
    clock.runUntilIdle();
  }

  std::shared_ptr<localNetworkRouter> router(const std::string& overrides = "") {
    std::shared_ptr<LocalNetwork> source = network;
    if (!overrides.empty()) source = std::make_shared<configuredLocalNetwork>(network, overrides);
    return newLocalNetRouter(rt, source, physical);
  }

  // A server on a loopback host that stands for the private resolver `resolver` (port 53).
  LoopbackDnsServer* serve(const std::string& resolver, const char* hostSetting, const char* host, DnsHandler handler) {
    auto server = std::make_unique<LoopbackDnsServer>();
    if (!server->start(loopbackHost(hostSetting, host), 0, std::move(handler))) {
      failure = server->failure();
      return nullptr;
    }
    physical->route(resolver + ":53", server->address());
    servers.push_back(std::move(server));
    return servers.back().get();
  }

  template <class T>
  std::optional<T> finish(runtime::testing::Outcome<T>& outcome) {
    driveUntil(clock, [&] { return outcome.ready(); });
    return outcome.value();
  }

  time::VirtualClock clock;
  runtime::Runtime rt{clock};
  std::shared_ptr<TestNetwork> network = std::make_shared<TestNetwork>();
  std::shared_ptr<LoopbackPhysical> physical = std::make_shared<LoopbackPhysical>(rt);
  std::vector<std::unique_ptr<LoopbackDnsServer>> servers;
  std::string failure;
};

asio::awaitable<std::optional<DnsBytes>> answer(std::shared_ptr<localNetworkRouter> r, DnsBytes query) {
  auto reply = co_await r->explicitAnswer(runtime::CancelToken::background(), std::move(query));
  co_return reply;
}

asio::awaitable<std::optional<DnsBytes>> resolveLocally(std::shared_ptr<localNetworkRouter> r, DnsBytes query) {
  auto reply = co_await r->resolve(runtime::CancelToken::background(), std::move(query));
  co_return reply;
}

const std::string kCorpOverride = R"([{"domain":"corp.lan","resolvers":["192.168.1.53"]}])";

TEST_F(LocalNetRouterTest, SnapshotKeepsPrivateResolversAndUsableSuffixesForTwoSeconds) {
  network->servers = "8.8.8.8, 192.168.1.1,192.168.1.1,10.0.0.1,172.16.0.1,10.0.0.2,::1";
  network->suffixes = "Corp.Example.,office,lan,,home.arpa";
  auto r = router();
  const auto first = r->snapshot();
  EXPECT_EQ(first.servers, (std::vector<std::string>{"192.168.1.1:53", "10.0.0.1:53", "172.16.0.1:53"}));
  EXPECT_EQ(first.suffixes, (std::vector<std::string>{"corp.example", "lan", "home.arpa"}));

  network->servers = "10.9.9.9";
  clock.advance(1999ms);
  EXPECT_EQ(r->snapshot().servers, first.servers) << "still cached";
  EXPECT_EQ(network->reads, 1);
  clock.advance(1ms);
  EXPECT_EQ(r->snapshot().servers, (std::vector<std::string>{"10.9.9.9:53"}));
  EXPECT_EQ(first.servers.size(), 3u) << "a list handed out earlier stays as it was";
}

TEST_F(LocalNetRouterTest, SnapshotKeepsAtMostSixteenSuffixes) {
  std::string many;
  for (int i = 0; i < 20; ++i) many += "s" + std::to_string(i) + ".example,";
  network->suffixes = many;
  EXPECT_EQ(router()->snapshot().suffixes.size(), kMaxLocalSuffixes);
}

struct OverrideCase {
  std::string host;
  std::optional<std::vector<std::string>> servers;
};

class ExplicitServersTest : public LocalNetRouterTest, public ::testing::WithParamInterface<OverrideCase> {};

TEST_P(ExplicitServersTest, LongestCoveringDomainWins) {
  auto r = router(R"([{"domain":"corp.lan","resolvers":["192.168.1.53"]},)"
                  R"({"domain":"lan.example","resolvers":["10.0.0.1","10.0.0.5"]},)"
                  R"({"domain":"a.lan.example","resolvers":["10.0.0.2"]}])");
  EXPECT_EQ(r->explicitServers(GetParam().host), GetParam().servers) << GetParam().host;
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, ExplicitServersTest,
    ::testing::Values(OverrideCase{"a.corp.lan", std::vector<std::string>{"192.168.1.53:53"}},
                      OverrideCase{"corp.lan", std::vector<std::string>{"192.168.1.53:53"}},
                      OverrideCase{"Corp.Lan.", std::vector<std::string>{"192.168.1.53:53"}},
                      OverrideCase{"xcorp.lan", std::nullopt}, OverrideCase{"lan", std::nullopt},
                      OverrideCase{"b.a.lan.example", std::vector<std::string>{"10.0.0.2:53"}},
                      OverrideCase{"b.lan.example", std::vector<std::string>{"10.0.0.1:53", "10.0.0.5:53"}}));

TEST_F(LocalNetRouterTest, OverridesComeOnlyFromAViewThatCarriesThem) {
  EXPECT_FALSE(router()->explicitServers("a.corp.lan")) << "a plain router has none";
  EXPECT_TRUE(router("[{")->overrides().empty()) << "an unreadable list leaves none";
  EXPECT_EQ(router(kCorpOverride)->overrides().size(), 1u);
}

TEST_F(LocalNetRouterTest, OverrideNameIsAnsweredByItsResolverOnly) {
  const Wire query = dnsQuery(0x4242, "a.corp.lan");
  auto* server = serve("192.168.1.53", "KORVEL_LOCALNET_TEST_HOST_A", "127.0.0.2",
                       [](const Wire& q, bool) { return dnsReply(q, 0, false, 16); });
  if (!server) KORVEL_PEER_UNAVAILABLE(failure);
  auto r = router(kCorpOverride);
  auto outcome = start(rt, answer(r, query));
  auto reply = finish(outcome);
  ASSERT_TRUE(reply && *reply);
  EXPECT_EQ(**reply, dnsReply(query, 0, false, 16));
  EXPECT_EQ(server->udpQueries(), 1);
  EXPECT_EQ(physical->dialled(), (std::vector<std::string>{"udp 192.168.1.53:53"}));
}

TEST_F(LocalNetRouterTest, SilentOverrideResolverGivesServfailAfterTwoSeconds) {
  const Wire query = dnsQuery(0x0101, "corp.lan");
  auto* server = serve("192.168.1.53", "KORVEL_LOCALNET_TEST_HOST_A", "127.0.0.2",
                       [](const Wire&, bool) { return std::nullopt; });
  if (!server) KORVEL_PEER_UNAVAILABLE(failure);
  auto r = router(kCorpOverride);
  auto outcome = start(rt, answer(r, query));
  ASSERT_TRUE(driveUntil(clock, [&] { return server->udpQueries() == 1; }));
  clock.advance(1999ms);
  EXPECT_FALSE(outcome.ready());
  clock.advance(1ms);
  auto reply = finish(outcome);
  ASSERT_TRUE(reply && *reply);
  const Wire& servfail = **reply;
  EXPECT_EQ(idOf(servfail), 0x0101);
  EXPECT_EQ(rcodeOf(servfail), 2);
  EXPECT_EQ(std::to_integer<int>(servfail[2]), 0x81) << "a reply with RD copied";
  EXPECT_EQ(std::to_integer<int>(servfail[3]) & 0x80, 0x80) << "RA set";
}

TEST_F(LocalNetRouterTest, OverrideNameGetsServfailAtOnceWhileTheNetworkIsDown) {
  network->up = false;
  auto r = router(kCorpOverride);
  auto outcome = start(rt, answer(r, dnsQuery(7, "a.corp.lan")));
  clock.runUntilIdle();
  ASSERT_TRUE(outcome.ready());
  ASSERT_TRUE(*outcome.value());
  EXPECT_EQ(rcodeOf(**outcome.value()), 2);
  EXPECT_TRUE(physical->dialled().empty());
}

TEST_F(LocalNetRouterTest, NameWithoutOverrideIsNotHandled) {
  auto r = router(kCorpOverride);
  for (const Wire& query : {dnsQuery(1, "xcorp.lan"), Wire(5, std::byte{0})}) {
    auto outcome = start(rt, answer(r, query));
    clock.runUntilIdle();
    ASSERT_TRUE(outcome.ready());
    EXPECT_FALSE(*outcome.value());
  }
}

TEST_F(LocalNetRouterTest, TruncatedReplyIsAskedAgainOverTcp) {
  const Wire query = dnsQuery(0x2222, "nas.lan");
  auto* server = serve("192.168.1.1", "KORVEL_LOCALNET_TEST_HOST_A", "127.0.0.2", [](const Wire& q, bool tcp) {
    return tcp ? dnsReply(q, 0, false, 900) : dnsReply(q, 0, true);
  });
  if (!server) KORVEL_PEER_UNAVAILABLE(failure);
  network->servers = "192.168.1.1";
  auto outcome = start(rt, resolveLocally(router(), query));
  auto reply = finish(outcome);
  ASSERT_TRUE(reply && *reply);
  EXPECT_EQ(**reply, dnsReply(query, 0, false, 900));
  EXPECT_EQ(server->tcpQueries(), 1);
}

TEST_F(LocalNetRouterTest, ReplyForAnotherQuestionMovesToTheNextResolver) {
  const Wire query = dnsQuery(0x3333, "printer");
  auto* wrong = serve("192.168.1.1", "KORVEL_LOCALNET_TEST_HOST_A", "127.0.0.2", [](const Wire& q, bool) {
    Wire other = dnsReply(dnsQuery(idOf(q), "other"));
    return other;
  });
  auto* right = serve("10.0.0.1", "KORVEL_LOCALNET_TEST_HOST_B", "127.0.0.3",
                      [](const Wire& q, bool) { return dnsReply(q, 0, false, 4); });
  if (!wrong || !right) KORVEL_PEER_UNAVAILABLE(failure);
  network->servers = "192.168.1.1,10.0.0.1";
  auto outcome = start(rt, resolveLocally(router(), query));
  auto reply = finish(outcome);
  ASSERT_TRUE(reply && *reply);
  EXPECT_EQ(**reply, dnsReply(query, 0, false, 4));
  EXPECT_EQ(wrong->udpQueries(), 1);
  EXPECT_EQ(right->udpQueries(), 1);
}

TEST_F(LocalNetRouterTest, SeventeenthResolutionGivesUpWithoutWaiting) {
  auto* server = serve("192.168.1.1", "KORVEL_LOCALNET_TEST_HOST_A", "127.0.0.2",
                       [](const Wire&, bool) { return std::nullopt; });
  if (!server) KORVEL_PEER_UNAVAILABLE(failure);
  network->servers = "192.168.1.1";
  auto r = router();
  std::vector<runtime::testing::Outcome<std::optional<DnsBytes>>> running;
  for (int i = 0; i < localDNSMaxInFlight; ++i) {
    running.push_back(start(rt, resolveLocally(r, dnsQuery(static_cast<std::uint16_t>(i), "printer"))));
  }
  ASSERT_TRUE(driveUntil(clock, [&] { return server->udpQueries() == localDNSMaxInFlight; }));
  auto extra = start(rt, resolveLocally(r, dnsQuery(99, "printer")));
  clock.runUntilIdle();
  ASSERT_TRUE(extra.ready());
  EXPECT_FALSE(*extra.value());
  clock.advance(2s);
  for (auto& outcome : running) EXPECT_FALSE(finish(outcome).value_or(DnsBytes{}));
  auto after = start(rt, resolveLocally(r, dnsQuery(100, "printer")));
  ASSERT_TRUE(driveUntil(clock, [&] { return server->udpQueries() == localDNSMaxInFlight + 1; }))
      << "slots came back";
  clock.advance(2s);
  finish(after);
}

// The router's dial of one flow.
struct DialCase {
  std::string label;
  std::string network;
  std::string address;
  bool up;
  bool handled;
  std::string errorPrefix;  // for a handled failure
  bool tunnelCalled;
};

class RouterDialTest : public LocalNetRouterTest, public ::testing::WithParamInterface<DialCase> {};

struct DialOutcome {
  LocalDial dial;
  bool tunnelCalled = false;
};

asio::awaitable<ConnResult> failingTunnel(std::shared_ptr<bool> called, runtime::CancelToken) {
  *called = true;
  co_return runtime::Error::make(runtime::ErrorKind::other, "DRAXO no carrier available");
}

asio::awaitable<DialOutcome> dialOnce(std::shared_ptr<localNetworkRouter> r, std::string network,
                                      std::string address) {
  auto called = std::make_shared<bool>(false);
  TunnelDialFunc tunnel = [called](runtime::CancelToken ctx) { return failingTunnel(called, std::move(ctx)); };
  auto dialled = co_await r->dial(runtime::CancelToken::background(), std::move(network), std::move(address), tunnel);
  co_return DialOutcome{std::move(dialled), *called};
}

TEST_P(RouterDialTest, TakesOnlyLocalFlowsAndTheResolverDatagrams) {
  const DialCase& c = GetParam();
  // 192.168.1.20:445 answers on loopback; 192.168.1.10:445 refuses.
  auto* open = serve("unused", "KORVEL_LOCALNET_TEST_HOST_A", "127.0.0.2", [](const Wire&, bool) { return std::nullopt; });
  if (!open) KORVEL_PEER_UNAVAILABLE(failure);
  physical->route("192.168.1.20:445", open->address());
  const std::string closed = open->address().substr(0, open->address().find(':')) + ":1";
  physical->route("192.168.1.10:445", closed);
  network->up = c.up;
  auto outcome = start(rt, dialOnce(router(), c.network, c.address));
  auto result = finish(outcome);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->dial.handled, c.handled);
  EXPECT_EQ(result->tunnelCalled, c.tunnelCalled);
  if (c.handled && c.errorPrefix.empty()) {
    ASSERT_TRUE(result->dial.conn.ok()) << result->dial.conn.error();
    (void)(*result->dial.conn)->close();
  }
  if (!c.errorPrefix.empty()) {
    ASSERT_FALSE(result->dial.conn.ok());
    EXPECT_EQ(result->dial.conn.error().message().rfind(c.errorPrefix, 0), 0u) << result->dial.conn.error();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Flows, RouterDialTest,
    ::testing::Values(
        DialCase{"resolver_tcp", "tcp", "10.203.0.1:53", true, false, "", false},
        DialCase{"resolver_other_port", "udp", "10.203.0.1:5353", true, false, "", false},
        DialCase{"resolver_udp_tunnel_fails", "udp", "10.203.0.1:53", true, true, "DRAXO no carrier available", true},
        DialCase{"local_up", "tcp", "192.168.1.20:445", true, true, "", false},
        DialCase{"local_down", "tcp", "192.168.1.10:445", false, false, "", false},
        DialCase{"local_refused", "tcp", "192.168.1.10:445", true, true, "local network: ", false},
        DialCase{"tunnel_network", "tcp", "10.203.0.9:80", true, false, "", false},
        DialCase{"public", "tcp", "8.8.8.8:443", true, false, "", false},
        DialCase{"name", "tcp", "nas.lan:445", true, false, "", false}),
    [](const ::testing::TestParamInfo<DialCase>& info) { return info.param.label; });

TEST_F(LocalNetRouterTest, WithoutPhysicalDialerLocalFlowsStayWithTheTunnel) {
  auto r = newLocalNetRouter(rt, network, nullptr);
  auto outcome = start(rt, dialOnce(r, "tcp", "192.168.1.10:445"));
  clock.runUntilIdle();
  ASSERT_TRUE(outcome.ready());
  EXPECT_FALSE(outcome.value()->dial.handled);
  EXPECT_TRUE(r->covers("192.168.1.10:445"));
}

TEST_F(LocalNetRouterTest, LocalDialFailureKeepsItsCause) {
  auto r = router();
  network->up = true;
  auto outcome = start(rt, dialOnce(r, "tcp", "192.168.1.99:445"));
  auto result = finish(outcome);
  ASSERT_TRUE(result && result->dial.handled);
  EXPECT_TRUE(runtime::is(result->dial.conn.error(), runtime::ErrorKind::unreachable));
  EXPECT_EQ(result->dial.conn.error().message(), "local network: no route to 192.168.1.99:445");
}

}  // namespace
}  // namespace korvel::core::localnet
