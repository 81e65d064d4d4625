// The company policy watch on virtual time: a check every 60 s while it owns the connection,
// a mismatch stops the tunnel, a check without an answer keeps it and asks again.

#include "app/features/business/corporate_policy_watch.h"

#include <gtest/gtest.h>

#include <deque>

#include "app/utils/testing/app_loop_test.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using Check = CorporatePolicyWatch::Check;
using toolkit::async::Completer;
using toolkit::async::Future;

class CorporatePolicyWatchTest : public testing::AppLoopTest {
 protected:
  ~CorporatePolicyWatchTest() override { watch.cancel(); }

  // Starts the watch with scripted checks (an empty script answers matches).
  Future<bool> start(bool immediately = false) {
    return watch.start(
        [this](std::function<bool()> ownsWatch) {
          ++stopsTaken;
          return std::function<Future<void>()>([this, ownsWatch] {
            if (ownsWatch()) ++stopsRun;
            return toolkit::async::makeReadyFuture();
          });
        },
        immediately, [this] { return owned; },
        [this]() -> Future<Check> {
          ++checks;
          if (held) return held->future();
          if (script.empty()) return toolkit::async::makeReadyFuture(Check::matches);
          const Check next = script.front();
          script.pop_front();
          return toolkit::async::makeReadyFuture(next);
        });
  }
  void minutes(int n) { executor.advance(std::chrono::minutes(n)); }

  toolkit::async::Executor::Scope scope{executor};
  CorporatePolicyWatch watch;
  std::deque<Check> script;
  std::optional<Completer<Check>> held;
  bool owned = true;
  int checks = 0;
  int stopsTaken = 0;
  int stopsRun = 0;
};

TEST_F(CorporatePolicyWatchTest, ChecksEveryMinuteAndStopsAtTheFirstMismatch) {
  script = {Check::matches, Check::matches, Check::mismatch, Check::matches};
  EXPECT_TRUE(await(start()));
  EXPECT_EQ(checks, 0) << "no immediate check was asked for";
  executor.advance(59s);
  EXPECT_EQ(checks, 0);
  executor.advance(1s);
  EXPECT_EQ(checks, 1);
  minutes(2);
  EXPECT_EQ(checks, 3);
  EXPECT_EQ(stopsRun, 1) << "the mismatch stopped the tunnel";
  minutes(5);
  EXPECT_EQ(checks, 3) << "the stopping check ended its own timer";
}

// A check that got no answer (the network, a time-out, a server failure) keeps the company
// tunnel; the next period asks again, and a later mismatch still stops it.
TEST_F(CorporatePolicyWatchTest, NoAnswerKeepsTheTunnelAndAsksAgainNextMinute) {
  script = {Check::noAnswer, Check::noAnswer, Check::matches, Check::mismatch};
  EXPECT_TRUE(await(start(/*immediately=*/true))) << "an immediate check without answer keeps the tunnel";
  EXPECT_EQ(checks, 1);
  minutes(1);
  EXPECT_EQ(checks, 2);
  EXPECT_EQ(stopsRun, 0);
  minutes(1);
  EXPECT_EQ(checks, 3);
  EXPECT_EQ(stopsRun, 0);
  minutes(1);
  EXPECT_EQ(checks, 4);
  EXPECT_EQ(stopsRun, 1);
}

TEST_F(CorporatePolicyWatchTest, AnImmediateMismatchAnswersFalseAfterTheStop) {
  script = {Check::mismatch};
  EXPECT_FALSE(await(start(/*immediately=*/true)));
  EXPECT_EQ(stopsRun, 1);
}

TEST_F(CorporatePolicyWatchTest, LostOwnershipEndsTheWatchWithoutStopping) {
  EXPECT_TRUE(await(start()));
  minutes(1);
  EXPECT_EQ(checks, 1);
  owned = false;  // a newer connect, another account
  minutes(1);
  EXPECT_EQ(checks, 1) << "not even asked";
  EXPECT_EQ(stopsTaken, 1);
  minutes(3);
  EXPECT_EQ(checks, 1) << "the timer is gone";
  EXPECT_EQ(stopsRun, 0);
}

// A reply that arrives after the connection changed, or after the watch was restarted,
// stops nothing.
TEST_F(CorporatePolicyWatchTest, ALateReplyOfAnEarlierStartStopsNothing) {
  struct Case {
    const char* name;
    std::function<void(CorporatePolicyWatchTest&)> meanwhile;
  };
  const Case cases[] = {
      {"ownership lost", [this](CorporatePolicyWatchTest&) { owned = false; }},
      {"watch cancelled", [this](CorporatePolicyWatchTest&) { watch.cancel(); }},
  };
  for (const Case& c : cases) {
    owned = true;
    stopsRun = 0;
    held.emplace(executor);
    Future<bool> first = start(/*immediately=*/true);
    EXPECT_FALSE(first.isReady());
    c.meanwhile(*this);
    held->complete(Check::mismatch);
    held.reset();
    EXPECT_FALSE(await(first)) << c.name;
    EXPECT_EQ(stopsRun, 0) << c.name;
  }
}

TEST_F(CorporatePolicyWatchTest, ACheckThatOverlapsARunningOneAnswersFalseAndDoesNothing) {
  held.emplace(executor);
  Future<bool> first = start(/*immediately=*/true);
  minutes(1);  // the periodic check finds the first still running
  EXPECT_EQ(checks, 1);
  EXPECT_EQ(stopsTaken, 1);
  held->complete(Check::matches);
  EXPECT_TRUE(await(first));
  EXPECT_EQ(stopsRun, 0);
}

TEST_F(CorporatePolicyWatchTest, ANewStartReplacesTheEarlierWatch) {
  EXPECT_TRUE(await(start()));
  EXPECT_TRUE(await(start()));
  minutes(1);
  EXPECT_EQ(checks, 1) << "one watch ticks, not two";
  watch.cancel();
  EXPECT_FALSE(watch.watching());
  minutes(2);
  EXPECT_EQ(checks, 1);
}

}  // namespace
}  // namespace korvel::app
