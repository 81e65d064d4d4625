// The company policy watch on virtual time: a check every 60 s while it owns the connection,
// a mismatch stops the tunnel, a check without an answer is asked again within its bound
// and stops the tunnel when it never gets one; every stop tells why.

#include "app/services/business/corporate_policy_watch.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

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
    watch.setStopListener([this](CorporatePolicyWatch::StopReason reason) { reasons.push_back(reason); });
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
  std::vector<CorporatePolicyWatch::StopReason> reasons;
};

using Reason = CorporatePolicyWatch::StopReason;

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
  EXPECT_EQ(reasons, std::vector<Reason>{Reason::policyChanged});
  minutes(5);
  EXPECT_EQ(checks, 3) << "the stopping check ended its own timer";
}

// A check without an answer (the network, a time-out, a server failure) is asked again
// after 5 s and 15 s more; an answer among the retries decides, and the tunnel stays up
// while they run.
TEST_F(CorporatePolicyWatchTest, NoAnswerIsAskedAgainWithinItsBoundBeforeAnythingStops) {
  script = {Check::noAnswer, Check::noAnswer, Check::matches};
  Future<bool> first = start(/*immediately=*/true);
  EXPECT_EQ(checks, 1);
  executor.advance(4s);
  EXPECT_EQ(checks, 1);
  executor.advance(1s);
  EXPECT_EQ(checks, 2) << "the first retry after 5 s";
  EXPECT_FALSE(first.isReady());
  executor.advance(15s);
  EXPECT_EQ(checks, 3) << "the second after 15 s more";
  EXPECT_TRUE(await(first)) << "the answer of the last retry matched";
  EXPECT_EQ(stopsRun, 0);
  EXPECT_TRUE(reasons.empty());

  script = {Check::noAnswer, Check::mismatch};
  minutes(1);  // the next period: 60 s after the start
  executor.advance(5s);
  EXPECT_EQ(checks, 5);
  EXPECT_EQ(stopsRun, 1) << "a retry that found another policy stops the tunnel";
  EXPECT_EQ(reasons, std::vector<Reason>{Reason::policyChanged});
}

// The policy cannot be verified at all: after the last retry the tunnel is stopped (a
// revoked grant is not kept alive by an unreachable company API) and the user is told why.
TEST_F(CorporatePolicyWatchTest, APolicyThatStaysUnverifiableStopsTheTunnelAndSaysWhy) {
  script = {Check::noAnswer, Check::noAnswer, Check::noAnswer};
  EXPECT_TRUE(await(start()));
  minutes(1);
  EXPECT_EQ(checks, 1);
  EXPECT_EQ(stopsRun, 0);
  executor.advance(20s);
  EXPECT_EQ(checks, 3);
  EXPECT_EQ(stopsRun, 1);
  EXPECT_EQ(reasons, std::vector<Reason>{Reason::policyUnreachable});
  minutes(5);
  EXPECT_EQ(checks, 3) << "the stopping check ended its own timer";
}

// The connection ends while a check waits for its retry: nothing more is asked and
// nothing is stopped.
TEST_F(CorporatePolicyWatchTest, AConnectionThatEndsDuringTheRetriesStopsNothing) {
  script = {Check::noAnswer, Check::noAnswer, Check::noAnswer};
  Future<bool> first = start(/*immediately=*/true);
  executor.advance(2s);
  owned = false;
  executor.advance(30s);
  EXPECT_FALSE(await(first));
  EXPECT_EQ(checks, 1);
  EXPECT_EQ(stopsRun, 0);
  EXPECT_TRUE(reasons.empty());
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
    EXPECT_TRUE(reasons.empty()) << c.name;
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
