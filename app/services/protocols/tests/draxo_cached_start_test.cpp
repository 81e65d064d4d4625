// The cached start's attempts on virtual time with scripted attempts, stops and network
// readings: what is retried, how often, after which pauses, when the profile is suspected,
// and how a stop that is not confirmed ends the start.

#include <gtest/gtest.h>

#include <deque>

#include "app/services/protocols/draxo_cached_start.h"
#include "app/utils/testing/app_loop_test.h"
#include "platform/toolkit/async/delay.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using toolkit::async::Future;

const ConnectResult kCarrierDeadline{ConnectResultReason::platformRejected,
                                     "draxo: dial: context deadline exceeded (carrier failure: timeout)"};
const ConnectResult kRefused{ConnectResultReason::platformRejected, "draxo: profile rejected: bad credential"};
const ConnectResult kAdapterBusy{ConnectResultReason::platformRejected,
                                 "draxo: create wintun adapter: waiting for the Device Installation Mutex"};

class DraxoCachedStartTest : public testing::AppLoopTest {
 protected:
  // Each attempt takes `attemptTakes` and answers the next scripted result (none: started).
  DraxoCachedStart start() {
    DraxoCachedStart s;
    s.attempt = [this]() -> Future<std::optional<ConnectResult>> {
      attemptsAt.push_back(clock.now() - began);
      std::optional<ConnectResult> r = results.empty() ? std::nullopt : results.front();
      if (!results.empty()) results.pop_front();
      Future<void> taking = toolkit::async::delay(attemptTakes, executor);
      return taking.then([r] { return r; });
    };
    s.abort = [this] {
      ++aborts;
      if (!abortsConfirm) {
        return toolkit::async::makeFailedFuture<void>(
            std::make_exception_ptr(toolkit::async::StateError("DRAXO owned Windows cleanup not acknowledged")));
      }
      return toolkit::async::makeReadyFuture();
    };
    s.fingerprint = [this] {
      ++reads;
      std::optional<std::string> fp = fingerprints.empty() ? steadyNetwork : fingerprints.front();
      if (!fingerprints.empty()) fingerprints.pop_front();
      return toolkit::async::makeReadyFuture(fp);
    };
    s.isCurrent = [this] { return current; };
    s.clock = &clock;
    return s;
  }
  DraxoCachedStartOutcome run() {
    began = clock.now();
    return settle(DraxoCachedStart::run(start()).future(), 200s).value();
  }

  std::deque<std::optional<ConnectResult>> results;
  std::deque<std::optional<std::string>> fingerprints;
  std::optional<std::string> steadyNetwork = "eth0=192.0.2.5;";
  time::Duration attemptTakes = 1s;
  bool abortsConfirm = true;
  bool current = true;
  int aborts = 0;
  int reads = 0;
  std::vector<time::Duration> attemptsAt;
  time::MonoTime began{};
};

TEST_F(DraxoCachedStartTest, AFirstAttemptThatStartsEndsAtOnce) {
  const DraxoCachedStartOutcome o = run();
  EXPECT_EQ(o.result, std::nullopt);
  EXPECT_EQ(o.startAttempts, 1);
  EXPECT_EQ(o.firstAttemptMs, 1000);
  EXPECT_EQ(o.retryCause, std::nullopt);
  EXPECT_EQ(aborts, 0);
}

TEST_F(DraxoCachedStartTest, CarrierTimeoutsOnASteadyNetworkAreRetriedFourTimesThenTheProfileIsSuspected) {
  results.assign(6, kCarrierDeadline);
  const DraxoCachedStartOutcome o = run();
  EXPECT_EQ(o.result, kCarrierDeadline);
  EXPECT_EQ(o.startAttempts, 4);
  EXPECT_TRUE(o.profileSuspect);
  EXPECT_EQ(o.retryCause, "timeout");
  EXPECT_EQ(aborts, 4) << "three stops before retries and one before giving up";
}

TEST_F(DraxoCachedStartTest, ARefusalOnAnUpLinkIsAProfileFailureAtOnce) {
  results = {kRefused};
  const DraxoCachedStartOutcome o = run();
  EXPECT_EQ(o.startAttempts, 1);
  EXPECT_TRUE(o.profileSuspect);
  EXPECT_EQ(aborts, 1);
}

TEST_F(DraxoCachedStartTest, ANetworkChangeIsRetriedAndNeverSuspectsTheProfile) {
  results.assign(4, kRefused);
  // Before attempt 1, after it (changed), and from then on the new network.
  fingerprints = {"eth0=192.0.2.5;", "wlan0=198.51.100.7;"};
  steadyNetwork = "wlan0=198.51.100.7;";
  const DraxoCachedStartOutcome o = run();
  EXPECT_EQ(o.retryCause, "network_change");
  EXPECT_GE(o.networkChanges, 1);
  EXPECT_EQ(o.startAttempts, 2) << "the second refusal on the steady new network is the profile's";
  EXPECT_TRUE(o.profileSuspect) << "the second attempt saw no change: its refusal is the profile's";
}

TEST_F(DraxoCachedStartTest, WithoutANetworkTheStartWaitsPollingUntilTheReserveBeforeTheBudgetEnds) {
  results = {kCarrierDeadline};
  steadyNetwork = "";  // never comes back
  const DraxoCachedStartOutcome o = run();
  EXPECT_EQ(o.result, kCarrierDeadline);
  EXPECT_EQ(o.retryCause, "offline");
  EXPECT_FALSE(o.profileSuspect);
  EXPECT_EQ(o.startAttempts, 1);
  // 36 s budget less the 5 s reserve: the wait ends 31 s after the start.
  EXPECT_EQ(clock.now() - began, 31s);
  // Polls every 500 ms from the end of attempt 1 (1 s) to 31 s, plus the three readings.
  EXPECT_EQ(reads, 60 + 3);
}

TEST_F(DraxoCachedStartTest, ABusyAdapterIsRetriedTwiceAfterPausesThenReturned) {
  results.assign(3, kAdapterBusy);
  const DraxoCachedStartOutcome o = run();
  EXPECT_EQ(o.result, kAdapterBusy);
  EXPECT_EQ(o.startAttempts, 3);
  EXPECT_EQ(o.retryCause, "adapter_busy");
  EXPECT_FALSE(o.profileSuspect);
  ASSERT_EQ(attemptsAt.size(), 3u);
  EXPECT_EQ(attemptsAt[1], 3500ms);
  EXPECT_EQ(attemptsAt[2], 7000ms);
}

TEST_F(DraxoCachedStartTest, ARetryNeedsFiveSecondsOfBudgetExactlyFiveIsEnough) {
  // Attempts of 31 s leave exactly 5 s after the first: one retry, then none.
  attemptTakes = 31s;
  results.assign(3, kCarrierDeadline);
  DraxoCachedStartOutcome o = run();
  EXPECT_EQ(o.startAttempts, 2);
  attemptsAt.clear();
  attemptTakes = 31s + 1ms;
  results.assign(3, kCarrierDeadline);
  o = run();
  EXPECT_EQ(o.startAttempts, 1);
}

TEST_F(DraxoCachedStartTest, AStopThatIsNotConfirmedEndsTheStartWithTheCleanupFailure) {
  results.assign(2, kCarrierDeadline);
  abortsConfirm = false;
  const DraxoCachedStartOutcome o = run();
  EXPECT_EQ(o.result, (ConnectResult{ConnectResultReason::platformRejected, DraxoCachedStart::kCleanupFailed}));
  EXPECT_EQ(o.startAttempts, 1);
}

TEST_F(DraxoCachedStartTest, AStartNoLongerCurrentIsSupersededInsteadOfRetried) {
  results = {kCarrierDeadline};
  current = false;
  const DraxoCachedStartOutcome o = run();
  EXPECT_EQ(o.result, (ConnectResult{ConnectResultReason::superseded, DraxoCachedStart::kSuperseded}));
}

struct ClassifyCase {
  const char* detail;
  bool cut;
  std::optional<bool> linkUp;
  bool changed;
  DraxoCachedFailure expected;
};

TEST(DraxoCachedStartClassify, TerminalPrefixesInterruptionsAndTheLinkDecide) {
  const std::vector<ClassifyCase> cases = {
      {"ROUTES_NOT_APPLIED: no route", false, true, false, DraxoCachedFailure::terminal},
      {"DRAXO_CLEANUP_FAILED: x", false, true, false, DraxoCachedFailure::terminal},
      {"draxo: start wintun session: denied", true, false, true, DraxoCachedFailure::terminal},
      {"DRAXO_START_TIMEOUT: native bridge returned false after 26000 ms", false, true, false,
       DraxoCachedFailure::network},
      {"x: start tunnel: context canceled", false, true, false, DraxoCachedFailure::network},
      {"draxo: profile rejected", false, std::nullopt, false, DraxoCachedFailure::profile},
      {"draxo: profile rejected", false, false, false, DraxoCachedFailure::network},
      {"draxo: profile rejected", true, true, false, DraxoCachedFailure::network},
      {"draxo: profile rejected", false, true, true, DraxoCachedFailure::network},
  };
  for (const ClassifyCase& c : cases) {
    SCOPED_TRACE(c.detail);
    EXPECT_EQ(DraxoCachedStart::classify({ConnectResultReason::platformRejected, c.detail}, c.cut, c.linkUp, c.changed),
              c.expected);
  }
  EXPECT_EQ(DraxoCachedStart::classify({ConnectResultReason::superseded, std::nullopt}),
            DraxoCachedFailure::terminal);
}

}  // namespace
}  // namespace korvel::app
