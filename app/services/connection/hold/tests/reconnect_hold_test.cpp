// The owner hold and the app gate: tokens, the runner's deadline rule, refusals, releases,
// and the context values that let a hold's owner through.

#include "app/services/connection/hold/reconnect_hold.h"

#include <gtest/gtest.h>

#include "app/services/connection/hold/tests/reconnect_hold_fixture.h"
#include "platform/toolkit/async/delay.h"
#include "testing/fakes/channels/call_arguments.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::seconds;
namespace fakes = korvel::testing::fakes;
using Hold = ReconnectHold;

class ReconnectHoldOwnerTest : public testing::ReconnectHoldTest {
 protected:
  time::MonoTime at(Clock s) const { return start + s; }
  const time::MonoTime start = executor.now();
};

// One step of a series: at a moment, an arm (which takes the next token) or a rearm of the
// owner.
struct SeriesStep {
  Clock at;
  bool rearm = false;
  // The app's deadline afterwards, which is the runner's.
  Clock deadline;
};

TEST_F(ReconnectHoldOwnerTest, EachArmGivesAtMost75sMoreAndASeriesEndsAt150sAfterItsFirstArm) {
  const std::vector<std::vector<SeriesStep>> series{
      {{0s, false, 75s}},
      {{0s, false, 75s}, {50s, true, 125s}, {100s, false, 150s}},  // not 175 s
      {{0s, false, 75s}, {60s, false, 135s}, {120s, true, 150s}},
      {{0s, false, 75s}, {30s, true, 105s}, {60s, true, 135s}, {90s, true, 150s}},
  };
  for (const std::vector<SeriesStep>& steps : series) {
    ReconnectHold::configure({.messenger = &runner.appMessenger(), .executor = &executor});
    const time::MonoTime base = executor.now();
    std::optional<int> owner;
    for (const SeriesStep& step : steps) {
      executor.advance(base + step.at - executor.now());
      if (step.rearm) {
        ASSERT_TRUE(await(Hold::rearm(*owner, {.nodes = {"198.51.100.7"}})));
      } else {
        owner = arm();
        ASSERT_TRUE(owner.has_value());
      }
      EXPECT_EQ(Hold::deadline, base + step.deadline) << "step at " << step.at.count() << " s";
      EXPECT_EQ(runner.hold.deadline(), base + step.deadline) << "the runner's rule, step at " << step.at.count();
      EXPECT_EQ(Hold::_seriesStart, base);
    }
    settle(Hold::release(*owner));
    executor.advance(1s);
  }
}

TEST_F(ReconnectHoldOwnerTest, TokensCountUpAndGateTokensCountDown) {
  EXPECT_EQ(arm(), 1);
  EXPECT_EQ(arm(), 2);
  EXPECT_EQ(Hold::openAppGate(), -1);
  EXPECT_EQ(Hold::openAppGate(), -2);
  Hold::closeAppGate(-1);
  EXPECT_EQ(Hold::_appGateToken, -2) << "an older gate's close changes nothing";
  EXPECT_EQ(Hold::_appGateDeadline, now() + 150s);
  Hold::closeAppGate(-2);
  EXPECT_FALSE(Hold::_appGateToken);
  EXPECT_FALSE(Hold::appGateLive());
  EXPECT_EQ(Hold::epoch, 4) << "two arms and two gate openings";
}

TEST_F(ReconnectHoldOwnerTest, TheArmCarriesThePlanAndTheRunnersTimeOut) {
  ASSERT_EQ(await(Hold::arm({.allowDns = true,
                             .engine = "xray",
                             .excludeSelf = true,
                             .excludedApps = {"app.exe"},
                             .nodes = {"198.51.100.7", "2001:db8::1"}})),
            1);
  const fakes::RecordedCall* call = runner.hold.lastCall("arm");
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(fakes::integerArgument(*call, "token"), 1);
  EXPECT_EQ(fakes::integerArgument(*call, "timeoutMs"), 75000);
  EXPECT_TRUE(fakes::boolArgument(*call, "allowDns"));
  EXPECT_TRUE(fakes::boolArgument(*call, "excludeSelf"));
  EXPECT_EQ(call->text("engine"), "xray");
  EXPECT_EQ(runner.hold.nodes(), (std::vector<std::string>{"198.51.100.7", "2001:db8::1"}));
  EXPECT_TRUE(runner.hold.allowDns());

  // Without an engine word the key is left out.
  await(Hold::arm({.nodes = {"198.51.100.7"}}));
  EXPECT_EQ(runner.hold.lastCall("arm")->argument("engine"), nullptr);
}

TEST_F(ReconnectHoldOwnerTest, ARefusedFirstArmLeavesNoOwnerAndReleasesItsToken) {
  runner.hold.failArmsAt = "engine open";
  EXPECT_EQ(arm(), std::nullopt);
  runLoop();
  EXPECT_FALSE(Hold::ownerToken);
  EXPECT_FALSE(Hold::deadline);
  EXPECT_FALSE(Hold::_seriesStart);
  const fakes::RecordedCall* release = runner.hold.lastCall("release");
  ASSERT_NE(release, nullptr);
  EXPECT_EQ(fakes::integerArgument(*release, "token"), 1);
  EXPECT_FALSE(logs.containsFragment("not armed")) << "a refusal is an answer, not an error";
}

TEST_F(ReconnectHoldOwnerTest, ARefusedArmOverALiveOwnerPutsThatOwnerBack) {
  ASSERT_EQ(arm(), 1);
  Hold::orphan(1);
  executor.advance(10s);
  runner.hold.failArmsAt = "nodes";
  EXPECT_EQ(arm(), std::nullopt);
  runLoop();
  EXPECT_EQ(Hold::ownerToken, 1);
  EXPECT_TRUE(Hold::orphaned);
  EXPECT_EQ(Hold::deadline, start + 75s);
  EXPECT_EQ(Hold::_seriesStart, start);
  EXPECT_TRUE(runner.hold.armed()) << "the runner's release of token 2 leaves hold 1";
  EXPECT_EQ(runner.hold.token(), 1);
}

TEST_F(ReconnectHoldOwnerTest, ArmFailuresOfTheChannelAreLoggedAndAnswerNone) {
  struct Case {
    const char* name;
    Reply reply;
    std::optional<std::string> line;  // none: no line
  };
  const Case cases[] = {
      {"error", Reply::error("BAD_ARGS", "token missing"), "[VPN] reconnect hold not armed: error BAD_ARGS: token missing"},
      {"not implemented", Reply::notImplemented(), "[VPN] reconnect hold not armed: not implemented"},
      {"not a truth value", Reply::value("yes"), std::nullopt},
      {"too late", Reply::after(9s, Reply::value(true)), std::nullopt},
  };
  for (const Case& c : cases) {
    logs.clear();
    runner.hold.script("arm", {c.reply});
    const time::MonoTime before = now();
    EXPECT_EQ(arm(), std::nullopt) << c.name;
    EXPECT_LE(now() - before, 8s) << c.name << ": bounded by 8 s";
    EXPECT_FALSE(Hold::ownerToken) << c.name;
    if (c.line) {
      EXPECT_TRUE(logs.contains(*c.line)) << c.name << ": " << ::testing::PrintToString(logs.formatted());
    } else {
      EXPECT_FALSE(logs.containsFragment("not armed")) << c.name;
    }
    executor.advance(2s);
  }

  // No runner end at all: as a missing handler.
  ReconnectHold::configure({.executor = &executor});
  logs.clear();
  EXPECT_EQ(arm(), std::nullopt);
  EXPECT_TRUE(logs.contains("[VPN] reconnect hold not armed: no handler"));
}

TEST_F(ReconnectHoldOwnerTest, AReleaseDuringTheArmInFlightWinsAndTheNewTokenIsReleased) {
  runner.hold.script("arm", {Reply::hold()});
  auto armed = Hold::arm({.nodes = {"198.51.100.7"}});
  runLoop();
  EXPECT_EQ(Hold::ownerToken, 1) << "held while the arm is in flight";
  EXPECT_TRUE(Hold::mustWait("https://api.korvelvpn.test/services"));
  settle(Hold::releaseAll());
  ASSERT_TRUE(runner.hold.nextHeld("arm")->release());
  EXPECT_EQ(await(armed), std::nullopt);
  runLoop();
  EXPECT_FALSE(Hold::ownerToken);
  ASSERT_EQ(runner.hold.calls("release").size(), 2u);
  EXPECT_EQ(runner.hold.calls("release")[0].argument("token"), nullptr) << "releaseAll names no token";
  EXPECT_EQ(fakes::integerArgument(runner.hold.calls("release")[1], "token"), 1);
  EXPECT_FALSE(runner.hold.armed());
}

TEST_F(ReconnectHoldOwnerTest, RearmOnlyRenewsTheLiveOwner) {
  ASSERT_EQ(arm(), 1);
  EXPECT_FALSE(await(Hold::rearm(2, {})));
  EXPECT_EQ(runner.hold.callCount("arm"), 1u) << "nothing is sent for another token";

  executor.advance(40s);
  EXPECT_TRUE(await(Hold::rearm(1, {.excludeSelf = true})));
  EXPECT_EQ(Hold::deadline, start + 115s);
  EXPECT_TRUE(fakes::boolArgument(*runner.hold.lastCall("arm"), "excludeSelf"));

  executor.advance(80s);  // past the deadline
  EXPECT_FALSE(await(Hold::rearm(1, {})));
  EXPECT_FALSE(Hold::ownerToken) << "forgotten";
  EXPECT_EQ(runner.hold.callCount("arm"), 2u) << "no call after the deadline";

  // A rearm that the runner refuses forgets the hold.
  ASSERT_EQ(arm(), 2);
  runner.hold.failArmsAt = "filter add";
  EXPECT_FALSE(await(Hold::rearm(2, {})));
  EXPECT_FALSE(Hold::ownerToken);
}

TEST_F(ReconnectHoldOwnerTest, ReleasingAnotherTokenLeavesTheOwnerButStillTellsTheRunner) {
  ASSERT_EQ(arm(), 1);
  ASSERT_EQ(arm(), 2);
  settle(Hold::release(1));
  EXPECT_EQ(Hold::ownerToken, 2);
  EXPECT_EQ(fakes::integerArgument(*runner.hold.lastCall("release"), "token"), 1);
  EXPECT_TRUE(runner.hold.armed()) << "the runner ignores a release of another token";

  settle(Hold::release(2));
  EXPECT_FALSE(Hold::ownerToken);
  EXPECT_FALSE(runner.hold.armed());
  EXPECT_EQ(runner.hold.releases().back().reason, "released by the app");
}

TEST_F(ReconnectHoldOwnerTest, AReleaseThatFailsIsOnlyLogged) {
  ASSERT_EQ(arm(), 1);
  runner.hold.script("release", {Reply::error("SHUTTING_DOWN", "bridge gone")});
  settle(Hold::release(1));
  EXPECT_FALSE(Hold::ownerToken);
  EXPECT_TRUE(logs.contains("[VPN] reconnect hold release: error SHUTTING_DOWN: bridge gone"));
}

// Deadlines are monotonic: a wall clock set forward or back neither ends a hold early nor
// stretches it.
TEST_F(ReconnectHoldOwnerTest, AHoldEndsAfterItsSpanOnTheMonotonicClockWhateverTheWallClockDoes) {
  ASSERT_EQ(arm(), 1);
  auto waiting = Hold::gate("https://api.korvelvpn.test/services");
  clock.setWallTime(clock.wallNow() + std::chrono::hours(2));
  executor.advance(1s);
  EXPECT_TRUE(Hold::ownerLive()) << "the wall clock jumped forward";
  EXPECT_TRUE(Hold::mustWait("https://api.korvelvpn.test/services"));
  EXPECT_FALSE(waiting.isReady());

  clock.setWallTime(clock.wallNow() - std::chrono::hours(5));
  executor.advanceUntil([&] { return waiting.isReady(); }, 80s);
  ASSERT_TRUE(waiting.isReady());
  EXPECT_EQ(now(), start + 75s) << "the wall clock jumped back";
  EXPECT_FALSE(Hold::ownerLive());
  EXPECT_FALSE(Hold::anyGateLive());
}

TEST_F(ReconnectHoldOwnerTest, TooManyUnconfirmedHoldsInARowRefuseNewOnes) {
  Hold::unconfirmedHolds = 2;
  EXPECT_EQ(arm(), std::nullopt);
  EXPECT_EQ(runner.hold.callCount("arm"), 0u);
  EXPECT_EQ(Hold::_lastToken, 0) << "no token taken";
  EXPECT_TRUE(logs.contains(
      "[VPN] reconnect hold: 2 unconfirmed holds in a row; no new hold until a connect succeeds"));
  Hold::unconfirmedHolds = 1;
  EXPECT_EQ(arm(), 1);
}

TEST_F(ReconnectHoldOwnerTest, TheCheckWindowNotifiesOnlyWhenItChanges) {
  ASSERT_EQ(arm(), 1);
  auto first = Hold::_waitForChange();
  Hold::setCheckWindow(true);
  runLoop();
  EXPECT_TRUE(first.isReady());
  auto second = Hold::_waitForChange();
  Hold::checkProxy = "127.0.0.1:8080";
  Hold::setCheckWindow(true);
  runLoop();
  EXPECT_FALSE(second.isReady()) << "opening twice notifies once";
  EXPECT_EQ(Hold::checkProxy, "127.0.0.1:8080");
  Hold::setCheckWindow(false);
  runLoop();
  EXPECT_TRUE(second.isReady());
  EXPECT_FALSE(Hold::checkProxy) << "closing drops the proxy";
}

// Returns the token the context carries when it runs.
toolkit::async::Future<std::optional<int>> tokenHere() { return toolkit::async::makeReadyFuture(Hold::currentToken()); }

TEST_F(ReconnectHoldOwnerTest, TheOwnersWorkCarriesItsTokenAndTheCheckZoneNeverReplacesIt) {
  EXPECT_EQ(await(Hold::bypass(tokenHere, std::nullopt)), std::nullopt);
  EXPECT_EQ(await(Hold::bypass(tokenHere, 5)), 5);
  EXPECT_EQ(await(Hold::bypassCheck(tokenHere)), 0);
  EXPECT_EQ(await(Hold::bypass([] { return Hold::bypassCheck(tokenHere); }, 5)), 5);
  EXPECT_EQ(Hold::currentToken(), std::nullopt) << "outside again";

  // Work that waits inside the context still carries the token when it resumes.
  auto later = Hold::bypass(
      [this] { return toolkit::async::delay(1s, executor).then([] { return Hold::currentToken(); }); }, 7);
  EXPECT_EQ(await(later), 7);
}

}  // namespace
}  // namespace korvel::app
