// Flow B's server pause over the live engine and its flow B/C kit, on virtual time: one pause
// for nested actions with the outer cause, its beats every 30 s while the action runs, the
// pause closed after a failed action, nothing paused while no drive runs, and the causes of
// sign-in and keep.

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "app/features/nopay/flow_b/controller/tests/flow_b_world.h"
#include "app/features/nopay/flow_bc/live/tests/bc_live_world.h"

namespace korvel::app {
namespace {

using namespace bc_testing;

class NopayFlowBPauseTest : public BcLiveTest {
 protected:
  NopayFlowBPauseTest() { flow = std::make_shared<NopayFlowB>(engine, NopayHomeCallbacks{}, flow_b_testing::keptInside(&account)); }
  // The controller's options hold a raw pointer to the account, so the controller is released
  // here, before the members are destroyed.
  ~NopayFlowBPauseTest() override { flow.reset(); }

  // A running flow B drive whose server answers every beat.
  void runFlowB() {
    // The paused answer is installed before the drive starts, so it is in place for the first
    // pause request.
    TrialStatus paused = status(NopayTrialState::paused);
    paused.paused = true;
    heartbeats.always(paused);
    runTrialIn(NopayFlow::b);
    ASSERT_EQ(engine->view().stage, NopayHomeStage::running);
  }
  std::vector<NopayHeartbeatPhase> phases() const {
    std::vector<NopayHeartbeatPhase> out;
    for (const Beat& b : beats) out.push_back(b.phase);
    return out;
  }
  // A page that is gone: the flows' actions end at their first look at it.
  static NopayPage gonePage() {
    return [] { return static_cast<toolkit::ui::BuildContext*>(nullptr); };
  }

  testing::FakeAccountState account;
  std::shared_ptr<NopayFlowB> flow;
};

TEST_F(NopayFlowBPauseTest, NestedActionsShareOnePauseWithTheOuterCauseAndBeatMeanwhile) {
  runFlowB();
  // The two completers keep both actions open, which lets the test choose the order in which they
  // end.
  async::Completer<void> outerDone;
  async::Completer<void> innerDone;
  async::Future<void> outer = flow->_paused(NopayPauseCause::checkout, [&] { return outerDone.future(); });
  // Runs only what is ready without moving the clock, so the one beat seen is the pause's start
  // and not a periodic one.
  executor.runUntilIdle();
  ASSERT_EQ(beats.size(), 1u);
  EXPECT_EQ(beats[0].phase, NopayHeartbeatPhase::pauseStart);
  EXPECT_EQ(beats[0].cause, NopayPauseCause::checkout);

  async::Future<void> inner = flow->_paused(NopayPauseCause::signin, [&] { return innerDone.future(); });
  executor.runUntilIdle();
  EXPECT_EQ(beats.size(), 1u) << "the inner action runs inside the open pause";
  EXPECT_EQ(flow->pauseDepth(), 2);

  // One full interval adds exactly one beat although two actions are open, because only the outer
  // call opened a pause.
  run(30s);
  EXPECT_EQ(phases(), (std::vector<NopayHeartbeatPhase>{NopayHeartbeatPhase::pauseStart, NopayHeartbeatPhase::beat}));

  // Ending the inner action takes the depth from 2 to 1, so no pauseEnd may be sent yet.
  innerDone.complete();
  settle(inner);
  EXPECT_EQ(beats.back().phase, NopayHeartbeatPhase::beat) << "the outer action still runs";

  // The server's answer changes to active before the outer action ends, so the closing request is
  // answered with a drive that runs again.
  heartbeats.always(status(NopayTrialState::active));
  outerDone.complete();
  settle(outer).value();
  EXPECT_EQ(beats.back().phase, NopayHeartbeatPhase::pauseEnd);
  // Each call of phases() builds a new vector, so begin and end must come from this one copy.
  const std::vector<NopayHeartbeatPhase> sentPhases = phases();
  EXPECT_EQ(std::count(sentPhases.begin(), sentPhases.end(), NopayHeartbeatPhase::pauseEnd), 1);
  EXPECT_EQ(flow->pauseDepth(), 0);
  const std::size_t sent = beats.size();
  // Two minutes cover four beat intervals, enough for a beat timer left running to show itself.
  run(2min);
  EXPECT_EQ(beats.size(), sent) << "no beats after the pause";
}

TEST_F(NopayFlowBPauseTest, AFailedActionStillEndsThePauseAndItsFailureReachesTheCaller) {
  runFlowB();
  async::Completer<void> done;
  async::Future<void> paused = flow->_paused(NopayPauseCause::signin, [&] { return done.future(); });
  executor.runUntilIdle();
  done.completeError(std::make_exception_ptr(std::runtime_error("sign-in broke")));
  // The outcome is only waited for here; the failure stays in the future for the check below.
  settle(paused);
  EXPECT_TRUE(paused.hasError());
  paused.ignore();
  // No time passes between opening and failing, so the list holds no periodic beat, just the start
  // and the end.
  EXPECT_EQ(phases(), (std::vector<NopayHeartbeatPhase>{NopayHeartbeatPhase::pauseStart, NopayHeartbeatPhase::pauseEnd}));
  EXPECT_EQ(flow->pauseDepth(), 0);
}

TEST_F(NopayFlowBPauseTest, APauseThatCannotBeOpenedDoesNotKeepTheActionFromRunning) {
  runFlowB();
  // Set after the drive is running, so the error meets the pause request and not the drive's own
  // start.
  heartbeats.error(NopayError(NopayErrorCode::serverError));
  bool ran = false;
  async::Future<void> paused = flow->_paused(NopayPauseCause::checkout, [&] {
    ran = true;
    return async::makeReadyFuture();
  });
  settle(paused).value();
  EXPECT_TRUE(ran);
  EXPECT_EQ(flow->pauseDepth(), 0);
}

// Without runFlowB the stage is not running, so _paused hands the action straight through. The
// extra minute would reveal beats from a pause opened by mistake.
TEST_F(NopayFlowBPauseTest, NothingIsPausedWhileNoDriveRuns) {
  bool ran = false;
  async::Future<void> paused = flow->_paused(NopayPauseCause::checkout, [&] {
    ran = true;
    return async::makeReadyFuture();
  });
  settle(paused).value();
  EXPECT_TRUE(ran);
  run(1min);
  EXPECT_TRUE(beats.empty());
}

TEST_F(NopayFlowBPauseTest, SignInPausesForSignInAndKeepForTheCheckoutOnlyWhenSignedIn) {
  runFlowB();
  // The gone page ends flow A's part early, yet the pause still opens and closes around it, hence
  // at least two beats.
  settle(flow->signIn(gonePage()));
  ASSERT_GE(beats.size(), 2u);
  EXPECT_EQ(beats.front().cause, NopayPauseCause::signin);
  EXPECT_EQ(beats.back().phase, NopayHeartbeatPhase::pauseEnd);

  // Cleared so that front() is the opening beat of the next action and not of the previous one.
  beats.clear();
  settle(flow->keep(gonePage()));
  ASSERT_GE(beats.size(), 2u);
  EXPECT_EQ(beats.front().cause, NopayPauseCause::signin) << "a guest's keep signs in first";
  EXPECT_EQ(beats.back().phase, NopayHeartbeatPhase::pauseEnd);

  beats.clear();
  settle(engine->refresh(true));
  // The cause depends on the view at the moment keep is called, so the test stops here if the
  // refresh did not sign the user in.
  ASSERT_TRUE(engine->view().signedIn);
  // Only the opening of this pause is checked, so the test lets ready work run and does not wait
  // for the checkout to finish.
  flow->keep(gonePage(), /*preferTrial=*/true).ignore();
  executor.runUntilIdle();
  ASSERT_FALSE(beats.empty());
  EXPECT_EQ(beats.front().phase, NopayHeartbeatPhase::pauseStart);
  EXPECT_EQ(beats.front().cause, NopayPauseCause::checkout);
}

}  // namespace
}  // namespace korvel::app
