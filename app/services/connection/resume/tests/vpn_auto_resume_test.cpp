// The pace of the home screen's automatic resume attempts, on virtual time.

#include "app/services/connection/resume/vpn_auto_resume.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "app/utils/testing/app_loop_test.h"
#include "platform/toolkit/async/exceptions.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace async = toolkit::async;
using async::Completer;
using async::Future;

// Answers one fixed number for every draw: 0.5 spreads nothing.
class FixedRandom final : public async::RandomSource {
 public:
  explicit FixedRandom(double r) : r(r) {}
  std::int64_t nextInt(std::int64_t bound) override { return static_cast<std::int64_t>(r * static_cast<double>(bound)); }
  double nextDouble() override { return r; }
  bool nextBool() override { return r >= 0.5; }
  double r;
};

std::vector<std::chrono::milliseconds> inMs(const std::vector<time::Duration>& gaps) {
  std::vector<std::chrono::milliseconds> out;
  for (time::Duration d : gaps) out.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(d));
  return out;
}

class AutoResumeTest : public testing::AppLoopTest {
 protected:
  // The attempt: answers the scripted outcomes in turn (done once they run out), or waits
  // for the test when `hold` is set.
  Future<ResumeOutcome> attempt() {
    startedAt.push_back(clock.now());
    if (hold) {
      held.emplace(executor);
      return held->future();
    }
    if (outcomes.empty()) return async::makeReadyFuture(ResumeOutcome::done);
    const ResumeOutcome next = outcomes.front();
    outcomes.pop_front();
    return async::makeReadyFuture(next);
  }

  // Runs virtual time until the next attempt starts (at most `limit`); answers whether one did.
  bool nextAttempt(time::Duration limit = 2h) {
    const std::size_t before = startedAt.size();
    executor.advanceUntil([&] { return startedAt.size() > before; }, limit);
    return startedAt.size() > before;
  }
  // The gap between the last two attempt starts, or from `from` to the last start.
  time::Duration lastGap(std::optional<time::MonoTime> from = std::nullopt) const {
    const time::MonoTime previous = from ? *from : startedAt[startedAt.size() - 2];
    return startedAt.back() - previous;
  }
  // Whether an attempt starts within `span` from now (time moves by at most that).
  bool attemptWithin(time::Duration span) {
    const std::size_t before = startedAt.size();
    executor.advance(span);
    return startedAt.size() > before;
  }

  async::Executor::Scope scope{executor};
  FixedRandom random{0.5};
  std::deque<ResumeOutcome> outcomes;
  std::vector<time::MonoTime> startedAt;
  bool hold = false;
  std::optional<Completer<ResumeOutcome>> held;
  std::unique_ptr<VpnAutoResume> resume = std::make_unique<VpnAutoResume>(
      [this] { return attempt(); }, VpnAutoResume::Context{.executor = &executor, .random = &random});
};

struct LadderCase {
  const char* name;
  std::vector<ResumeOutcome> answers;
  // From the request to the first attempt, then between attempts.
  std::vector<time::Duration> gaps;
};

TEST_F(AutoResumeTest, EachOutcomeSetsTheNextAttemptsDelay) {
  using O = ResumeOutcome;
  const LadderCase cases[] = {
      {"retries climb the back-off ladder and stay at 180 s",
       {O::retry, O::retry, O::retry, O::retry, O::retry, O::retry, O::retry},
       {5s, 15s, 30s, 60s, 120s, 180s, 180s, 180s}},
      {"busy re-polls 5, 10, 20, 40, 60 s, then 60 s",
       {O::busy, O::busy, O::busy, O::busy, O::busy, O::busy},
       {5s, 5s, 10s, 20s, 40s, 60s, 60s}},
      {"five carrier time-outs in a row pause for 1800 s",
       {O::carrierTimeout, O::carrierTimeout, O::carrierTimeout, O::carrierTimeout, O::carrierTimeout},
       {5s, 15s, 30s, 60s, 120s, 1800s}},
      {"a retry between carrier time-outs breaks their run",
       {O::carrierTimeout, O::carrierTimeout, O::carrierTimeout, O::carrierTimeout, O::retry, O::carrierTimeout},
       {5s, 15s, 30s, 60s, 120s, 180s, 180s}},
      {"no network waits 180 s whatever the step", {O::retry, O::waitForNetwork, O::retry}, {5s, 15s, 180s, 30s}},
      {"a retry ends a busy run, which then starts over at 5 s",
       {O::busy, O::busy, O::retry, O::busy},
       {5s, 5s, 10s, 15s, 5s}},
  };
  for (const LadderCase& c : cases) {
    SCOPED_TRACE(c.name);
    resume = std::make_unique<VpnAutoResume>([this] { return attempt(); },
                                             VpnAutoResume::Context{.executor = &executor, .random = &random});
    outcomes.assign(c.answers.begin(), c.answers.end());
    startedAt.clear();
    const time::MonoTime requested = clock.now();
    resume->request();
    std::vector<time::Duration> gaps;
    for (std::size_t i = 0; i < c.gaps.size(); ++i) {
      ASSERT_TRUE(nextAttempt()) << "attempt " << i;
      gaps.push_back(i == 0 ? lastGap(requested) : lastGap());
    }
    EXPECT_EQ(inMs(gaps), inMs(c.gaps));
    EXPECT_TRUE(resume->settled()) << "the last attempt answered done";
    EXPECT_FALSE(attemptWithin(4h)) << "nothing after done";
  }
}

struct SpreadCase {
  double r;
  time::Duration firstAttempt;  // after a request (5 s)
  time::Duration nudged;        // after a nudge (3 s)
};

TEST_F(AutoResumeTest, DelaysAreSpreadByAtMostAQuarterEitherWay) {
  const SpreadCase cases[] = {
      {0.0, 3750ms, 2250ms}, {0.5, 5000ms, 3000ms}, {0.999999, 6250ms, 3750ms}, {0.2, 4250ms, 2550ms}};
  for (const SpreadCase& c : cases) {
    SCOPED_TRACE(c.r);
    random.r = c.r;
    resume->reset();
    resume->request();
    EXPECT_FALSE(attemptWithin(c.firstAttempt - 1ms));
    EXPECT_TRUE(attemptWithin(1ms));
    // The first attempt answered done (nothing scripted); a nudge runs it again.
    resume->nudge();
    EXPECT_FALSE(attemptWithin(c.nudged - 1ms));
    EXPECT_TRUE(attemptWithin(1ms));
  }
  EXPECT_EQ(VpnAutoResume::spread(1800s, 0.0), 1350s);
  EXPECT_EQ(VpnAutoResume::spread(1800s, 0.999999999), 2250s);
  EXPECT_EQ(VpnAutoResume::spread(1001ms, 0.5), 1001ms);
}

TEST_F(AutoResumeTest, ARequestWhileScheduledOrSettledDoesNothing) {
  resume->request();
  executor.advance(4s);
  resume->request();  // the pending attempt keeps its time
  EXPECT_TRUE(attemptWithin(1s));
  EXPECT_TRUE(resume->settled());
  resume->request();
  EXPECT_FALSE(resume->scheduled());
  EXPECT_FALSE(attemptWithin(1h));

  // While an attempt runs, a request neither schedules nor starts another.
  resume->reset();
  hold = true;
  resume->request();
  ASSERT_TRUE(nextAttempt());
  EXPECT_TRUE(resume->attemptRunning());
  resume->request();
  EXPECT_FALSE(resume->scheduled());
  EXPECT_FALSE(attemptWithin(1h));
  held->complete(ResumeOutcome::retry);
  EXPECT_TRUE(attemptWithin(15s)) << "the retry's own schedule";
}

TEST_F(AutoResumeTest, ANudgeDuringAnAttemptRunsItOnceMore3sAfterItFromTheFirstStep) {
  outcomes = {ResumeOutcome::retry, ResumeOutcome::retry};
  resume->request();
  ASSERT_TRUE(nextAttempt());
  ASSERT_TRUE(nextAttempt());  // step 2 now
  hold = true;
  ASSERT_TRUE(nextAttempt());
  EXPECT_TRUE(resume->attemptRunning());
  resume->nudge();
  resume->nudge();
  EXPECT_FALSE(attemptWithin(10min)) << "never a second attempt while one runs";
  hold = false;
  outcomes = {ResumeOutcome::retry};
  const time::MonoTime ended = clock.now();
  held->complete(ResumeOutcome::carrierTimeout);  // its answer gives way to the re-run
  ASSERT_TRUE(nextAttempt());
  EXPECT_EQ(lastGap(ended), 3s);
  ASSERT_TRUE(nextAttempt());
  EXPECT_EQ(lastGap(), 15s) << "the re-run's retry climbs from the first step";
}

TEST_F(AutoResumeTest, ANetworkEventAfterNoNetworkRunsIn3sFromTheFirstStep) {
  outcomes = {ResumeOutcome::retry, ResumeOutcome::retry, ResumeOutcome::waitForNetwork, ResumeOutcome::retry};
  resume->request();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(nextAttempt());
  EXPECT_FALSE(attemptWithin(40s)) << "waiting 180 s for the network";
  const time::MonoTime nudgedAt = clock.now();
  resume->nudge();
  ASSERT_TRUE(nextAttempt());
  EXPECT_EQ(lastGap(nudgedAt), 3s);
  ASSERT_TRUE(nextAttempt());
  EXPECT_EQ(lastGap(), 15s);
}

struct SettlingCase {
  const char* name;
  time::Duration connectedFor;  // connected ticks every 5 s for this long before the drop
  time::Duration next;          // from the request after the drop to the next attempt
};

TEST_F(AutoResumeTest, AResumeThatDoesNotHold300sGoesOnUpTheLadder) {
  const SettlingCase cases[] = {
      {"dropped after 100 s: one step further up", 100s, 15s},
      {"dropped after 295 s: still too soon", 295s, 15s},
      {"held 400 s: the ladders start over", 400s, 5s},
  };
  for (const SettlingCase& c : cases) {
    SCOPED_TRACE(c.name);
    resume->reset();
    startedAt.clear();
    resume->request();
    ASSERT_TRUE(nextAttempt());  // answers done
    ASSERT_TRUE(resume->settled());
    for (time::Duration up{}; up < c.connectedFor; up += 5s) {
      executor.advance(5s);
      resume->connected();
    }
    EXPECT_FALSE(resume->settled());
    const time::MonoTime requested = clock.now();
    resume->request();
    ASSERT_TRUE(nextAttempt());
    EXPECT_EQ(lastGap(requested), c.next);
  }
}

TEST_F(AutoResumeTest, AFailingAttemptCountsAsRetry) {
  int calls = 0;
  resume = std::make_unique<VpnAutoResume>(
      [&]() -> Future<ResumeOutcome> {
        startedAt.push_back(clock.now());
        ++calls;
        if (calls == 1) return async::makeFailedFuture<ResumeOutcome>(std::make_exception_ptr(async::StateError("broke")));
        if (calls == 2) throw async::StateError("threw");
        return async::makeReadyFuture(ResumeOutcome::done);
      },
      VpnAutoResume::Context{.executor = &executor, .random = &random});
  resume->request();
  ASSERT_TRUE(nextAttempt());
  ASSERT_TRUE(nextAttempt());
  EXPECT_EQ(lastGap(), 15s);
  ASSERT_TRUE(nextAttempt());
  EXPECT_EQ(lastGap(), 30s);
  EXPECT_TRUE(resume->settled());
  EXPECT_TRUE(unhandled.empty()) << ::testing::PrintToString(unhandled);
}

TEST_F(AutoResumeTest, ResetStartsOverAndDisposeIsFinal) {
  outcomes = {ResumeOutcome::retry, ResumeOutcome::retry, ResumeOutcome::retry};
  resume->request();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(nextAttempt());
  resume->reset();
  EXPECT_FALSE(resume->scheduled());
  const time::MonoTime requested = clock.now();
  resume->request();
  ASSERT_TRUE(nextAttempt());
  EXPECT_EQ(lastGap(requested), 5s);

  // Disposed during an attempt: the answer schedules nothing, and nothing wakes it again.
  resume->reset();
  hold = true;
  resume->request();
  ASSERT_TRUE(nextAttempt());
  resume->dispose();
  held->complete(ResumeOutcome::retry);
  resume->request();
  resume->nudge();
  EXPECT_FALSE(attemptWithin(4h));
  EXPECT_FALSE(resume->attemptRunning());

  // Gone during an attempt: the late answer touches nothing.
  resume = std::make_unique<VpnAutoResume>([this] { return attempt(); },
                                           VpnAutoResume::Context{.executor = &executor, .random = &random});
  resume->request();
  ASSERT_TRUE(nextAttempt());
  resume.reset();
  held->complete(ResumeOutcome::retry);
  EXPECT_FALSE(attemptWithin(4h));
  EXPECT_TRUE(unhandled.empty()) << ::testing::PrintToString(unhandled);
}

}  // namespace
}  // namespace korvel::app
