// Carrier choice and flow dialling of the protocol-1 pool over scripted carriers: which
// carrier a flow tries first, which refusals move it to the next, and what each kind of
// dial asks of the node.

#include "native/draxo/sshcarrier/p1pool/p1_pool.h"

#include "lib/runtime/datagram_conn.h"
#include "native/draxo/core/wire/code.h"
#include "native/draxo/pools/pool_errors.h"
#include "native/draxo/sshcarrier/p1pool/tests/scripted_carriers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace korvel::core::pools {
namespace {

using namespace std::chrono_literals;
using runtime::Error;
using draxo::Type;

class PoolChoiceTest : public testing::ScriptedPoolTest {
 protected:
  void startTwo() {
    startPool(2);
    clock.advance(200ms);
    ASSERT_EQ(pool->Count(), 2u);
  }
  int opens(int slot) { return script->node(slot)->state->opens; }
  crypto::ByteView lastOpen(int slot) { return script->node(slot)->state->openFrames.back().Payload.view(); }
};

struct refusalCase {
  std::string name;
  draxo::Code code;
  bool nextCarrier;
};

class PoolRefusalTest : public PoolChoiceTest, public ::testing::WithParamInterface<refusalCase> {};

// The first flow of a pool starts on its second carrier (offset 1).
TEST_P(PoolRefusalTest, OnlyRoomAndDrainingRefusalsMoveAFlowToTheNextCarrier) {
  startTwo();
  script->node(1)->state->refuse = GetParam().code;
  auto got = dial("tcp", "192.0.2.5:443");
  clock.advance(10ms);
  ASSERT_TRUE(got.ready());
  EXPECT_EQ(opens(1), 1);
  if (GetParam().nextCarrier) {
    ASSERT_TRUE(*got.value()) << got.value()->error();
    kept.push_back(**got.value());
    EXPECT_EQ(opens(0), 1);
  } else {
    ASSERT_FALSE(*got.value());
    EXPECT_EQ(draxo::codeOf(got.value()->error()), GetParam().code);
    EXPECT_EQ(opens(0), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Codes, PoolRefusalTest,
                         ::testing::Values(refusalCase{"limit_exceeded", draxo::LimitExceeded, true},
                                           refusalCase{"draining", draxo::Draining, true},
                                           refusalCase{"connection_refused", draxo::ConnectionRefused, false},
                                           refusalCase{"unreachable", draxo::Unreachable, false},
                                           refusalCase{"policy_denied", draxo::PolicyDenied, false}),
                         [](const auto& info) { return info.param.name; });

TEST_F(PoolChoiceTest, ConsecutiveFlowsTakeTurnsOverHealthyCarriers) {
  startTwo();
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(openKept());
    EXPECT_EQ(opens(1), (i + 2) / 2) << "flow " << i;
    EXPECT_EQ(opens(0), (i + 1) / 2) << "flow " << i;
  }
}

TEST_F(PoolChoiceTest, AGoneCarrierIsSkipped) {
  startTwo();
  // Slot 1 goes while nothing redials it (its next dials fail).
  script->failure = [](int slot, int) { return slot == 1 ? Error::make(runtime::ErrorKind::refused) : Error(); };
  script->node(1)->cut();
  clock.advance(1ms);
  ASSERT_TRUE(openKept());
  ASSERT_TRUE(openKept());
  EXPECT_EQ(opens(0), 2);
}

struct dnsCase {
  std::string name;
  std::string network;
  std::string address;
  Type frame;
  bool dnsService;
};

class PoolDNSAddressTest : public PoolChoiceTest, public ::testing::WithParamInterface<dnsCase> {};

TEST_P(PoolDNSAddressTest, TheTunnelResolverAddressReachesTheNodesDNSService) {
  startPool(1);
  const auto& c = GetParam();
  ASSERT_TRUE(openKept(c.network, c.address));
  draxo::Endpoint expected;
  if (c.dnsService) {
    expected.Port = 53;
    expected.DNSService = true;
  } else {
    expected = *draxo::ParseEndpoint(c.address);
  }
  const auto encoded = expected.MarshalBinary();
  ASSERT_TRUE(encoded);
  EXPECT_EQ(script->node(0)->state->openFrames.back().Type, c.frame);
  const crypto::ByteView sent = lastOpen(0);
  EXPECT_EQ(crypto::Bytes(sent.begin(), sent.end()), *encoded);
  // Only UDP flows come back as datagram connections.
  EXPECT_EQ(dynamic_cast<runtime::DatagramConn*>(kept.back().get()) != nullptr, c.network == "udp");
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, PoolDNSAddressTest,
    ::testing::Values(dnsCase{"udp_to_the_tunnel_resolver", "udp", "10.203.0.1:53", Type::OpenUDP, true},
                      dnsCase{"tcp_to_the_tunnel_resolver", "tcp", "10.203.0.1:53", Type::OpenTCP, true},
                      dnsCase{"another_resolver_is_dialled_unchanged", "udp", "10.203.0.2:53", Type::OpenUDP, false},
                      dnsCase{"tcp4_is_tcp", "tcp4", "198.51.100.1:80", Type::OpenTCP, false}),
    [](const auto& info) { return info.param.name; });

TEST_F(PoolChoiceTest, RoutedAndEchoDialsCarryTheirDomain) {
  testing::routeByDomainsAndHints(*script);
  startPool(1);
  auto routed = runtime::testing::start(
      rt, pool->DialRoutedIP(runtime::CancelToken::background(), "tcp", "198.51.100.7:443", "example.org"));
  auto echo = runtime::testing::start(
      rt, pool->DialRoutedICMP(runtime::CancelToken::background(), "::ffff:198.51.100.8", "example.net"));
  clock.advance(10ms);
  ASSERT_TRUE(routed.value() && *routed.value());
  ASSERT_TRUE(echo.value() && *echo.value());
  kept.push_back(**routed.value());
  kept.push_back(**echo.value());
  draxo::Endpoint first = *draxo::ParseEndpoint("198.51.100.7:443");
  first.RoutingDomain = "example.org";
  draxo::Endpoint second;
  second.Host = "198.51.100.8";
  second.Port = 1;
  second.ICMPEcho = true;
  second.RoutingDomain = "example.net";
  const auto& frames = script->node(0)->state->openFrames;
  ASSERT_EQ(frames.size(), 2u);
  const crypto::ByteView a = frames[0].Payload.view(), b = frames[1].Payload.view();
  EXPECT_EQ(crypto::Bytes(a.begin(), a.end()), *first.MarshalBinary());
  EXPECT_EQ(frames[1].Type, Type::OpenUDP);
  EXPECT_EQ(crypto::Bytes(b.begin(), b.end()), *second.MarshalBinary());
}

struct hintCase {
  std::string name;
  bool nodeRoutesByHints;
};

class PoolHintTest : public PoolChoiceTest, public ::testing::WithParamInterface<hintCase> {};

TEST_P(PoolHintTest, AHintedDialNeedsANodeThatRoutesByHints) {
  if (GetParam().nodeRoutesByHints) testing::routeByDomainsAndHints(*script);
  startPool(1);
  auto got = runtime::testing::start(
      rt, pool->DialHinted(runtime::CancelToken::background(), "tcp", "198.51.100.7:443", "example.org", "42"));
  clock.advance(10ms);
  ASSERT_TRUE(got.value());
  if (!GetParam().nodeRoutesByHints) {
    ASSERT_FALSE(*got.value());
    EXPECT_EQ(got.value()->error().message(), "DRAXO exit hint unsupported by this entry");
    EXPECT_EQ(opens(0), 0);
    return;
  }
  ASSERT_TRUE(*got.value()) << got.value()->error();
  kept.push_back(**got.value());
  draxo::Endpoint expected = *draxo::ParseEndpoint("198.51.100.7:443");
  expected.RoutingDomain = "example.org";
  expected.ExitHint = "42";
  const crypto::ByteView sent = lastOpen(0);
  EXPECT_EQ(crypto::Bytes(sent.begin(), sent.end()), *expected.MarshalBinary());
}

INSTANTIATE_TEST_SUITE_P(Nodes, PoolHintTest,
                         ::testing::Values(hintCase{"routes_by_hints", true}, hintCase{"routes_by_none", false}),
                         [](const auto& info) { return info.param.name; });

TEST_F(PoolChoiceTest, BadAddressesAndNetworksFailBeforeAnyCarrier) {
  startPool(1);
  for (const auto& [network, address] : std::vector<std::pair<std::string, std::string>>{
           {"tcp", "198.51.100.7:0"}, {"tcp", "198.51.100.7"}, {"sctp", "198.51.100.7:80"}}) {
    auto got = dial(network, address);
    clock.advance(1ms);
    ASSERT_TRUE(got.value());
    EXPECT_FALSE(*got.value()) << network << " " << address;
  }
  EXPECT_EQ(opens(0), 0);
}

TEST(PoolWithoutCarriers, DialsAnswerNoCarrierAvailable) {
  time::VirtualClock clock;
  runtime::Runtime rt{clock};
  auto pool = std::make_shared<p1Pool>(
      rt, runtime::CancelToken::background(), 2,
      [](runtime::CancelToken, int) -> asio::awaitable<runtime::Result<ports::CarrierSessions>> {
        co_return Error::make(runtime::ErrorKind::refused);
      },
      PoolTiming{});
  auto tcp = runtime::testing::start(rt, pool->dial(runtime::CancelToken::background(), "tcp", "192.0.2.1:80"));
  auto icmp = runtime::testing::start(rt, pool->DialICMP(runtime::CancelToken::background(), "192.0.2.1"));
  auto hinted = runtime::testing::start(
      rt, pool->DialHinted(runtime::CancelToken::background(), "tcp", "192.0.2.1:80", "example.org", "x"));
  clock.runUntilIdle();
  for (const auto* got : {&tcp, &icmp, &hinted}) {
    ASSERT_TRUE(got->value() && !*got->value());
    EXPECT_EQ(got->value()->error().message(), "DRAXO no carrier available");
  }
}

}  // namespace
}  // namespace korvel::core::pools
