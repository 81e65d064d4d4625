#include "native/draxo/sshcarrier/ports/route_fallback.h"

#include "lib/runtime/tests/runtime_test_support.h"
#include "native/draxo/sshcarrier/ports/tests/fake_carrier_net.h"

#include <gtest/gtest.h>

namespace korvel::core::ports {
namespace {

using namespace std::chrono_literals;
using testing::PortBehaviour;
using ConnResult = runtime::Result<std::shared_ptr<runtime::Conn>>;

class RouteFallbackTest : public ::testing::Test {
 protected:
  draxo::SSHDialFunc fallbackDial(bool leavesPhysical) {
    RouteLeavesPhysicalFunc route = [this, leavesPhysical](const std::string& address) {
      routeAsked.push_back(address);
      return leavesPhysical;
    };
    return desktopRouteFallbackDialWith(rt, route, testing::fakeDialFunc(bound), testing::fakeDialFunc(unbound));
  }

  std::optional<ConnResult> run(const draxo::SSHDialFunc& dial, runtime::CancelToken token) {
    auto outcome = runtime::testing::start(rt, dial(std::move(token), "tcp", "192.0.2.7:443"));
    clock.advance(30s);
    return outcome.value();
  }

  time::VirtualClock clock;
  runtime::Runtime rt{clock};
  std::shared_ptr<testing::FakeCarrierNet> bound = std::make_shared<testing::FakeCarrierNet>(rt);
  std::shared_ptr<testing::FakeCarrierNet> unbound = std::make_shared<testing::FakeCarrierNet>(rt);
  std::vector<std::string> routeAsked;
};

TEST_F(RouteFallbackTest, ABindingFailureIsRetriedUnboundAndUnboundGoesFirstAfterwards) {
  unbound->plans["443"] = {PortBehaviour::accept};
  auto dial = fallbackDial(true);
  auto first = run(dial, runtime::CancelToken::background());
  ASSERT_TRUE(first && *first);
  EXPECT_EQ(bound->attempts.size(), 1u);
  EXPECT_EQ(unbound->attempts.size(), 1u);

  auto second = run(dial, runtime::CancelToken::background());
  ASSERT_TRUE(second && *second);
  EXPECT_EQ(bound->attempts.size(), 1u);
  EXPECT_EQ(unbound->attempts.size(), 2u);

  // A fresh start has its own preference.
  auto fresh = fallbackDial(true);
  auto third = run(fresh, runtime::CancelToken::background());
  ASSERT_TRUE(third && *third);
  EXPECT_EQ(bound->attempts.size(), 2u);
}

TEST_F(RouteFallbackTest, ARouteIntoTheTunnelKeepsTheBindingsError) {
  unbound->plans["443"] = {PortBehaviour::accept};
  auto got = run(fallbackDial(false), runtime::CancelToken::background());
  ASSERT_TRUE(got && !*got);
  EXPECT_TRUE(runtime::is(got->error(), runtime::ErrorKind::refused));
  EXPECT_TRUE(unbound->attempts.empty());
  EXPECT_EQ(routeAsked, std::vector<std::string>{"192.0.2.7:443"});
}

TEST_F(RouteFallbackTest, TheBoundAttemptGetsHalfOfALongDeadline) {
  bound->plans["443"] = {PortBehaviour::silent};
  unbound->plans["443"] = {PortBehaviour::accept};
  auto limited = runtime::CancelToken::background().withTimeout(rt, 10s);
  const time::MonoTime start = clock.now();
  auto got = run(fallbackDial(true), limited.token);
  ASSERT_TRUE(got && *got);
  ASSERT_EQ(bound->attempts.size(), 1u);
  EXPECT_EQ(*bound->attempts[0].deadline - start, 5s);
  ASSERT_EQ(unbound->attempts.size(), 1u);
  EXPECT_EQ(unbound->attempts[0].at - start, 5s);
  EXPECT_EQ(*unbound->attempts[0].deadline - start, 10s);
  limited.cancel();
}

TEST_F(RouteFallbackTest, AShortDeadlineIsNotSplit) {
  bound->plans["443"] = {PortBehaviour::accept};
  auto limited = runtime::CancelToken::background().withTimeout(rt, 400ms);
  const time::MonoTime start = clock.now();
  auto got = run(fallbackDial(true), limited.token);
  ASSERT_TRUE(got && *got);
  EXPECT_EQ(*bound->attempts[0].deadline - start, 400ms);
  limited.cancel();
}

TEST_F(RouteFallbackTest, AnEndedContextIsNotRetried) {
  bound->plans["443"] = {PortBehaviour::silent};
  unbound->plans["443"] = {PortBehaviour::accept};
  auto limited = runtime::CancelToken::background().withTimeout(rt, 300ms);
  auto got = run(fallbackDial(true), limited.token);
  ASSERT_TRUE(got && !*got);
  EXPECT_TRUE(unbound->attempts.empty());
  limited.cancel();
}

TEST_F(RouteFallbackTest, WithoutARouteTestTheProtectedDialIsUsedAsIs) {
  auto dial = desktopRouteFallbackDial(rt, [](int) { return true; }, nullptr, testing::fakeDialFunc(bound));
  auto got = run(dial, runtime::CancelToken::background());
  ASSERT_TRUE(got && !*got);
  EXPECT_EQ(bound->attempts.size(), 1u);
}

}  // namespace
}  // namespace korvel::core::ports
