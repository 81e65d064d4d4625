#include "native/draxo/split/dial/install_local_router.h"
#include "native/draxo/split/dial/tests/split_test_world.h"

#include <gtest/gtest.h>

namespace korvel::core::split {
namespace {

using runtime::testing::start;
using testing::World;

TEST(InstallLocalRouter, TheSplitDialerComesWithAPlanOrOverrides) {
  struct Case {
    const char* name;
    bool plan;
    bool router;
    bool overrides;
    bool split;
    bool localOnly;
  };
  const Case cases[] = {
      {"nothing: the pool stays the dialer", false, false, false, false, false},
      {"a plain router: the pool stays", false, true, false, false, false},
      {"overrides only", false, true, true, true, true},
      {"a plan", true, false, false, true, false},
      {"a plan and overrides", true, true, true, true, false},
  };
  for (const auto& c : cases) {
    World world;
    std::shared_ptr<testing::FakeRouter> router;
    if (c.router) {
      router = std::make_shared<testing::FakeRouter>();
      if (c.overrides) router->overrides["corp.lan"] = {"192.168.1.53:53"};
    }
    std::optional<Plan> plan;
    if (c.plan) plan = Plan{0, "svc", {Route{{}, {"a.example"}, "direct"}}, ""};
    auto got = installLocalRouter(world.rt, world.pool, world.physical, plan, router);
    ASSERT_TRUE(got) << c.name;
    EXPECT_EQ(got->split != nullptr, c.split) << c.name;
    if (!c.split) {
      EXPECT_EQ(got->dialer, world.pool) << c.name;
      continue;
    }
    EXPECT_EQ(got->dialer, got->split) << c.name;
    EXPECT_EQ(got->split->localOnly(), c.localOnly) << c.name;
    EXPECT_EQ(got->split->localNet(), router) << c.name;
    if (router) {
      EXPECT_TRUE(router->overridesInDialer) << c.name;
    }
  }
}

TEST(InstallLocalRouter, APlanErrorFailsTheStart) {
  World world;
  Plan bad{0, "", {Route{{"10.0.0.0/99"}, {}, "direct"}}, ""};
  EXPECT_FALSE(installLocalRouter(world.rt, world.pool, world.physical, bad, nullptr));
}

asio::awaitable<runtime::Result<std::vector<netstack::IpAddress>>> resolve(std::shared_ptr<splitDialer> d,
                                                                         std::string host, LookupFamily family) {
  auto looking = d->lookupIPs({}, family, std::move(host));
  co_return co_await std::move(looking);
}

TEST(LookupIPs, OverrideNamesAreResolvedOnlyByTheirServers) {
  World world;
  world.script->names = {{"www.example.org", {"198.51.100.3", "2001:db8::3"}}};
  auto router = std::make_shared<testing::FakeRouter>();
  router->overrides["corp.lan"] = {"192.168.1.53:53"};
  router->explicitAddress = netstack::IpAddress::parse("192.168.1.20");
  auto installed = *installLocalRouter(world.rt, world.pool, world.physical, std::nullopt, router);
  auto d = installed.split;

  auto local = start(world.rt, resolve(d, " Files.Corp.LAN. ", LookupFamily::ip4));
  world.clock.runUntilIdle();
  ASSERT_TRUE(local.value() && *local.value()) << local.value()->error().message();
  ASSERT_EQ((*local.value())->size(), 1u);
  EXPECT_EQ((*local.value())->front().toString(), "192.168.1.20");
  EXPECT_EQ(world.script->dnsDials, 0);  // never through the tunnel
  EXPECT_EQ(router->explicitAsked, 1);

  auto remote = start(world.rt, resolve(d, "www.example.org", LookupFamily::ip));
  world.clock.runUntilIdle();
  ASSERT_TRUE(remote.value() && *remote.value());
  ASSERT_EQ((*remote.value())->size(), 2u);
  EXPECT_EQ((*remote.value())->at(1).toString(), "2001:db8::3");
  EXPECT_EQ(world.script->dnsDials, 2);  // A and AAAA through the tunnel's DNS service
}

TEST(LookupIPs, AnOverrideNameTheRouterCannotAnswerFailsWithoutTheTunnel) {
  World world;
  world.script->names = {{"nas.corp.lan", {"198.51.100.66"}}};
  auto router = std::make_shared<testing::FakeRouter>();
  router->overrides["corp.lan"] = {"192.168.1.53:53"};
  router->answerNothing = true;
  auto d = installLocalRouter(world.rt, world.pool, world.physical, std::nullopt, router)->split;
  auto got = start(world.rt, resolve(d, "nas.corp.lan", LookupFamily::ip4));
  world.clock.runUntilIdle();
  ASSERT_TRUE(got.value());
  ASSERT_FALSE(*got.value());
  EXPECT_NE(got.value()->error().message().find("server failure"), std::string::npos)
      << got.value()->error().message();
  EXPECT_EQ(world.script->dnsDials, 0);
}

}  // namespace
}  // namespace korvel::core::split
