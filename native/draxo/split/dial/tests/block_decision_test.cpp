#include "native/draxo/split/dial/split_dialer.h"
#include "native/draxo/split/block/protected_networks.h"
#include "native/draxo/split/dial/tests/split_test_world.h"

#include <gtest/gtest.h>

namespace korvel::core::split {
namespace {

using testing::World;

std::optional<netstack::IpAddress> ip(const char* text) { return netstack::IpAddress::parse(text); }

TEST(BlockDecision, TheLowerRuleOfNameAndAddressDecides) {
  struct Case {
    const char* name;
    Plan plan;
    const char* host;
    std::optional<netstack::IpAddress> address;
    bool blocked;
  };
  const Plan ordered{0, "", {Route{{"198.51.100.0/24"}, {"ok.example"}, "direct"},
                             Route{{"192.0.2.0/24"}, {"*.bad.example"}, "block"}}, "exit-1"};
  const Plan othersBlocked{0, "", {Route{{}, {"ok.example"}, "direct"}, Route{{}, {"bad.example"}, "block"}}, "block"};
  const Plan othersOnly{0, "", {Route{{}, {"ok.example"}, "direct"}}, "block"};
  const Case cases[] = {
      {"a blocked name", ordered, "x.bad.example", std::nullopt, true},
      {"a blocked address", ordered, "192.0.2.7", ip("192.0.2.7"), true},
      {"a blocked name at an allowed address: the address rule is lower", ordered, "x.bad.example",
       ip("198.51.100.1"), false},
      {"an allowed name at a blocked address: the name rule is lower", ordered, "ok.example", ip("192.0.2.7"), false},
      {"others block with a usable block rule", othersBlocked, "anything.example", std::nullopt, true},
      {"others block without any block rule blocks nothing", othersOnly, "anything.example", std::nullopt, false},
      {"the service's own domain", othersBlocked, "www.korvelvpn.com", std::nullopt, false},
      {"the service's own address", ordered, "x.bad.example", ip("203.0.113.11"), false},
  };
  // The backend address a start brought in its start options.
  setSplitProtectedNetworks({*netstack::IpPrefix::parse("203.0.113.11/32")});
  for (const auto& c : cases) {
    World world;
    auto d = *splitDialer::newSplitDialer(world.rt, world.pool, world.physical, c.plan);
    EXPECT_EQ(d->blocks(c.host, c.address), c.blocked) << c.name;
  }
  setSplitProtectedNetworks({});
}

TEST(BlockDecision, AProtectedDestinationUnderABlockRuleGoesThroughTheTunnel) {
  World world;
  world.script->names = {{"korvelvpn.com", {"203.0.113.10"}}};
  Plan plan{0, "", {Route{{}, {"korvelvpn.com"}, "block"}}, "direct"};
  auto d = *splitDialer::newSplitDialer(world.rt, world.pool, world.physical, plan);
  d->setDirectNoIPv6(true);
  auto got = runtime::testing::start(world.rt, [](std::shared_ptr<splitDialer> dialer) -> asio::awaitable<bool> {
    auto dialing = dialer->DialContext({}, "tcp", "korvelvpn.com:443", {});
    auto conn = co_await std::move(dialing);
    co_return static_cast<bool>(conn);
  }(d));
  world.clock.runUntilIdle();
  ASSERT_TRUE(got.value() && *got.value());
  auto calls = world.script->takeCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].via, "routed");
}

}  // namespace
}  // namespace korvel::core::split
