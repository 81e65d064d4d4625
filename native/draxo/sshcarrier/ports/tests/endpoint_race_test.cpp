#include "native/draxo/sshcarrier/ports/endpoint_race.h"

#include "lib/runtime/tests/runtime_test_support.h"
#include "lib/runtime/timer.h"
#include "lib/time/virtual_clock.h"
#include "native/draxo/core/wire/code.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace korvel::core::ports {
namespace {

using namespace std::chrono_literals;
using runtime::Error;
using SessionsResult = runtime::Result<CarrierSessions>;

struct EndpointPlan {
  time::Duration after{};
  Error err;           // none: success with one (placeholder) session
  bool silent = false;  // waits for the token
};

struct RaceWorld {
  runtime::Runtime* rt = nullptr;
  std::map<int, EndpointPlan> plans;
  std::vector<std::pair<int, time::MonoTime>> launched;
};

asio::awaitable<SessionsResult> planned(std::shared_ptr<RaceWorld> world, runtime::CancelToken token, int index) {
  world->launched.emplace_back(index, world->rt->now());
  const EndpointPlan plan = world->plans[index];
  if (plan.silent) {
    co_await token.done();
    co_return token.err();
  }
  if (auto err = co_await runtime::sleepFor(*world->rt, plan.after, token)) co_return err;
  if (plan.err) co_return plan.err;
  co_return CarrierSessions{nullptr};
}

class EndpointRaceTest : public ::testing::Test {
 protected:
  std::optional<SessionsResult> race(int count, time::Duration run = 30s) {
    world->rt = &rt;
    EndpointDialFunc dial = [w = world](runtime::CancelToken token, int index) { return planned(w, token, index); };
    auto outcome = runtime::testing::start(
        rt, raceCarrierEndpoints(rt, runtime::CancelToken::background(), count, 250ms, dial,
                                 [this](int index) { winner = index; }));
    clock.advance(run);
    return outcome.value();
  }

  time::VirtualClock clock;
  runtime::Runtime rt{clock};
  std::shared_ptr<RaceWorld> world = std::make_shared<RaceWorld>();
  int winner = -1;
};

TEST_F(EndpointRaceTest, TheStaggeredSecondEndpointWinsOverASilentFirst) {
  const time::MonoTime start = clock.now();
  world->plans[0] = {.silent = true};
  world->plans[1] = {.after = 400ms};
  world->plans[2] = {.after = 1s};
  auto got = race(3);
  ASSERT_TRUE(got && *got);
  EXPECT_EQ(winner, 1);
  ASSERT_EQ(world->launched.size(), 3u);
  EXPECT_EQ(world->launched[1].second - start, 250ms);
  EXPECT_EQ(world->launched[2].second - start, 500ms);
}

TEST_F(EndpointRaceTest, ATerminalErrorOutranksATimeOut) {
  world->plans[0] = {.after = 2s, .err = Error::make(runtime::ErrorKind::deadlineExceeded)};
  world->plans[1] = {.after = 100ms, .err = draxo::AuthorizationExpired.err()};
  auto got = race(2);
  ASSERT_TRUE(got && !*got);
  EXPECT_EQ(draxo::codeOf(got->error()), draxo::AuthorizationExpired);
  EXPECT_EQ(winner, -1);
}

TEST_F(EndpointRaceTest, AFailureWithNothingInFlightLaunchesTheNextAtOnce) {
  const time::MonoTime start = clock.now();
  world->plans[0] = {.after = 50ms, .err = Error::make(runtime::ErrorKind::refused)};
  world->plans[1] = {.after = 10ms};
  auto got = race(2);
  ASSERT_TRUE(got && *got);
  EXPECT_EQ(winner, 1);
  EXPECT_EQ(world->launched[1].second - start, 50ms);
}

TEST_F(EndpointRaceTest, OneEndpointIsDialledWithoutARace) {
  world->plans[0] = {.err = Error::make(runtime::ErrorKind::refused, "refused")};
  auto got = race(1);
  ASSERT_TRUE(got && !*got);
  EXPECT_EQ(got->error().message(), "refused");
  EXPECT_EQ(winner, -1);
}

TEST_F(EndpointRaceTest, AllFailingAnswersTheFirstError) {
  world->plans[0] = {.after = 300ms, .err = Error::make(runtime::ErrorKind::refused, "first")};
  world->plans[1] = {.after = 10ms, .err = Error::make(runtime::ErrorKind::reset, "second")};
  auto got = race(2);
  ASSERT_TRUE(got && !*got);
  EXPECT_EQ(got->error().message(), "second");
}

}  // namespace
}  // namespace korvel::core::ports
