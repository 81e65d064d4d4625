// The quiz session's three signals: each completes once, the start facts and the measure at
// the latest when the start ends, the plan only by a submit or a cancel.

#include <gtest/gtest.h>

#include "app/features/nopay/flow_bc/live/nopay_quiz_session.h"
#include "app/utils/testing/app_loop_test.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;

class QuizSessionTest : public testing::AppLoopTest {
 protected:
  static NopayPickPlan planOf(std::string display) {
    NopayPickPlan plan;
    plan.display = std::move(display);
    return plan;
  }
  static NopayQuizMeasure measureOf(int entries) {
    NopayQuizMeasure m;
    m.entryCount = entries;
    return m;
  }

  // Holds the test's executor in scope while the test body runs, so the sessions made there follow
  // its virtual clock.
  toolkit::async::Executor::Scope scope{executor};
};

TEST_F(QuizSessionTest, WaitingForThePlanBeforeAnyStartFactsEndsTheStartedSignalWithNone) {
  NopayQuizSession session;
  const auto started = session.startedFuture();
  // Reaching the wait means that the pick is under way, so the call closes the started signal,
  // hands over the measure and leaves the plan open.
  const auto plan = session.waitForPlan({}, measureOf(2));
  executor.runUntilIdle();

  ASSERT_TRUE(started.isReady());
  EXPECT_FALSE(started.value()) << "without facts the quiz does not open";
  ASSERT_TRUE(session.measureFuture().isReady());
  EXPECT_EQ(session.measureFuture().value(), measureOf(2));
  EXPECT_EQ(session.measure, measureOf(2));
  EXPECT_FALSE(plan.isReady()) << "the pick waits for the quiz";

  // Facts that come late are kept but do not reopen the signal.
  NopayQuizStarted facts;
  facts.homeCountry = "RU";
  session.markStarted(facts);
  // The field and the signal part ways here: the field takes the late facts, while the signal
  // keeps its first answer.
  EXPECT_EQ(session.started, facts);
  EXPECT_FALSE(session.startedFuture().value());
}

TEST_F(QuizSessionTest, TheFirstPlanWinsAndACancelAfterItLeavesItInPlace) {
  NopayQuizSession session;
  NopayQuizStarted facts;
  facts.minutes = 9;
  session.markStarted(facts);
  ASSERT_TRUE(session.startedFuture().isReady());
  EXPECT_EQ(session.startedFuture().value(), facts);

  const auto plan = session.waitForPlan({}, {});
  session.submit(planOf("first"));
  // Neither this second plan nor the cancel after it may change what the waiting pick receives.
  session.submit(planOf("second"));
  session.cancel();
  executor.runUntilIdle();

  ASSERT_TRUE(plan.isReady());
  ASSERT_TRUE(plan.value());
  EXPECT_EQ(plan.value()->display, "first");
  ASSERT_TRUE(session.plan);
  // The stored plan keeps the first one too, so the field and the signal agree.
  EXPECT_EQ(session.plan->display, "first");
}

TEST_F(QuizSessionTest, ACancelAnswersNoPlanAndEndsTheOpenSignals) {
  NopayQuizSession session;
  const auto plan = session.planFuture();
  session.cancel();
  executor.runUntilIdle();
  ASSERT_TRUE(plan.isReady());
  EXPECT_FALSE(plan.value()) << "the pick ends as cancelled";
  EXPECT_FALSE(session.startedFuture().value());
  EXPECT_FALSE(session.measureFuture().value());

  session.submit(planOf("late"));
  EXPECT_FALSE(session.planFuture().value()) << "the signal completed once";
  // No plan was held when this one came, so the field takes it although the signal stays empty.
  // Code that asks whether the quiz was cancelled has to look at the signal.
  EXPECT_TRUE(session.plan) << "a late plan is still noted";
}

TEST_F(QuizSessionTest, EndLeavesThePlanSignalOpen) {
  NopayQuizSession session;
  session.end();
  executor.runUntilIdle();
  EXPECT_TRUE(session.startedFuture().isReady());
  EXPECT_TRUE(session.measureFuture().isReady());
  // The end of a start releases those who wait for facts or a measure, but it does not decide for
  // the quiz: a plan can still be submitted.
  EXPECT_FALSE(session.planDone());
  session.submit(planOf("after end"));
  EXPECT_EQ(session.planFuture().value()->display, "after end");
}

TEST_F(QuizSessionTest, TheStopwatchRunsOnTheLoopsClock) {
  NopayQuizSession session;
  EXPECT_EQ(session.elapsedMs(), 0);
  // Moves virtual time, not real time, so the elapsed value can be compared exactly.
  executor.advance(1450ms);
  EXPECT_EQ(session.elapsedMs(), 1450);
}

}  // namespace
}  // namespace korvel::app
