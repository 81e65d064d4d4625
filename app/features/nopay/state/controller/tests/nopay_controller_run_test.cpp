// A running test drive: the housekeeping tick, server statuses, the end and its post-end
// work, stop, extend and end seen, on virtual time.

#include <gtest/gtest.h>

#include "app/features/nopay/state/controller/tests/controller_world.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using testing::ControllerWorld;
using testing::kSecret;
using toolkit::async::Future;

// Most tests here bring a trial up with startConnected(), then feed in a status through _apply()
// or a queued api answer and move the virtual clock with run(). Answers must be queued before the
// call that takes them. Counters on the doubles add up within a test, so some tests reset them.
class NopayControllerRunTest : public ControllerWorld {};

// Ticks come once a second. The 120th asks for the status and sets the tick count back to 0, so
// the next request comes after another 120 seconds. The trial is long enough not to end in
// between.
TEST_F(NopayControllerRunTest, TheStatusIsRefreshedOnEvery120thTick) {
  startConnected(3600);
  api->statuses.always(status(NopayTrialState::active, 42, 3000));
  run(119s);
  EXPECT_EQ(api->statuses.calls, 0);
  run(1s);
  EXPECT_EQ(api->statuses.calls, 1);
  EXPECT_EQ(controller->tickCount(), 0);
  run(120s);
  EXPECT_EQ(api->statuses.calls, 2);
}

TEST_F(NopayControllerRunTest, TheCountdownWarnsAndTheTickEndsAnExpiredTrial) {
  std::vector<std::int64_t> warned;
  // The listener is added before the start, so no warning can be missed.
  auto sub = controller->warnings().listen([&](std::int64_t s) { warned.push_back(s); });
  startConnected(130);
  // With 130 seconds to go, the 120 warning is due after 10 seconds and the 60 warning after 70,
  // so both fall within these 75.
  run(75s);
  EXPECT_EQ(warned, (std::vector<std::int64_t>{120, 60}));
  // This makes 135 seconds in all, five more than the trial had. No server status is scripted, so
  // the end comes from the local tick.
  run(60s);  // past the end and its grace
  EXPECT_EQ(controller->state().phase, NopayPhase::ended);
  EXPECT_EQ(controller->state().endReason, NopayEndReason::expired);
  EXPECT_FALSE(controller->housekeepingRunning());
  EXPECT_EQ(checks->finishes, 1);
  EXPECT_EQ(native->stops, 1);
  EXPECT_FALSE(NopayCorrelation::active);
  EXPECT_EQ(events->mode, NopayEventMode::idle);
  // The listener writes to a local vector by reference, so it is cancelled before that vector goes
  // away.
  sub.cancel();
}

TEST_F(NopayControllerRunTest, AStatusWithAnUnsyncedLaterEndWaitsFiveSeconds) {
  startConnected(300);
  const time::WallTime first = *controller->state().expiresAt;
  TrialStatus later = status(NopayTrialState::active, 42, 900);
  // The later end is marked as not yet synced, which makes the controller keep the old end for a
  // while instead of showing the new one at once.
  later.leaseSynced = false;
  controller->_apply(later);
  EXPECT_EQ(controller->state().expiresAt, first);
  EXPECT_EQ(controller->countdown().end(), first);
  // At four seconds the state still has the first end, and at five it takes the later one. The
  // countdown must switch together with the state, or the two would disagree about the time left.
  run(4s);
  EXPECT_EQ(controller->state().expiresAt, first);
  run(1s);
  EXPECT_EQ(controller->state().expiresAt, later.expiresAt);
  EXPECT_EQ(controller->countdown().end(), later.expiresAt);
}

TEST_F(NopayControllerRunTest, TheFirstBonusGrantAddsTheTenMinuteWarningOnce) {
  startConnected(300);
  TrialStatus bonus = controller->state().status ? *controller->state().status : status(NopayTrialState::active);
  bonus.bonusGranted = true;
  // The end stays as it was, so the bonus flag alone accounts for the added threshold.
  bonus.expiresAt = controller->state().expiresAt;
  controller->_apply(bonus);
  EXPECT_EQ(controller->warnAt(), (std::vector<std::int64_t>{600, 120, 60}));
  EXPECT_EQ(controller->countdown().thresholds(), (std::vector<std::int64_t>{600, 120, 60}));
  // The bonus is already known the second time, so 600 is not added twice.
  controller->_apply(bonus);
  EXPECT_EQ(controller->warnAt(), (std::vector<std::int64_t>{600, 120, 60}));
}

TEST_F(NopayControllerRunTest, AnUnauthorizedRefreshForgetsTheTrial) {
  startConnected();
  api->statuses.error(NopayError(NopayErrorCode::unauthorized, {.httpStatus = 401}));
  await(controller->refreshStatus());
  EXPECT_EQ(controller->state().phase, NopayPhase::none);
  EXPECT_FALSE(store->trial());
  // The trial is already gone from memory. The extra second gives the removal from storage time to
  // finish before it is checked.
  run(1s);
  EXPECT_FALSE(storage->stored(NopayTrialStore::kTrialKey));
  EXPECT_FALSE(controller->housekeepingRunning());
  EXPECT_FALSE(controller->countdown().running());
  EXPECT_FALSE(NopayCorrelation::active);
}

TEST_F(NopayControllerRunTest, RefreshAnswersForAnotherTrialAreDropped) {
  startConnected();
  const NopayState before = controller->state();
  int accepted = 0;

  // The answer names another trial.
  api->statuses.value(ended(NopayEndReason::revoked, 99));
  // The answer names trial 99 while 42 is held, so neither the state changes nor the callback
  // runs.
  await(controller->refreshStatus([&](const TrialStatus&) { ++accepted; }));
  EXPECT_EQ(controller->state(), before);

  // The stored trial was replaced while the answer was on its way.
  toolkit::async::Completer<TrialStatus> late;
  // The completer is held back so that the test decides when the answer arrives.
  api->statuses.queue.push_back([late] { return late.future(); });
  Future<void> refresh = controller->refreshStatus([&](const TrialStatus&) { ++accepted; });
  // The request has to be under way before the stored trial is replaced, otherwise it would start
  // with the new one.
  executor.runUntilIdle();
  // The id is again 42 and only the secret and attempt differ, so comparing ids alone would let
  // the late answer through.
  settle(store->save(NopayStoredTrial{.trialId = 42, .trialSecret = "another", .attemptId = "att-9"}));
  late.complete(ended(NopayEndReason::revoked));
  await(refresh);
  EXPECT_EQ(controller->state(), before);
  EXPECT_EQ(accepted, 0);

  // Nothing changes during this request and the ids match, so the answer is accepted. This shows
  // that the callback does work.
  api->statuses.value(status(NopayTrialState::active, 42, 200));
  await(controller->refreshStatus([&](const TrialStatus&) { ++accepted; }));
  EXPECT_EQ(accepted, 1);
}

TEST_F(NopayControllerRunTest, ThePostEndCheckRunsThreeSecondsAfterTheTunnelStopAndOncePerTrial) {
  startConnected();
  controller->_apply(ended(NopayEndReason::expired));
  // The tunnel is stopped within _apply() itself, so the three seconds count from here: no run at
  // 2.9 seconds, one at 3.1.
  EXPECT_EQ(native->stops, 1);
  run(2900ms);
  EXPECT_EQ(checks->postEndRuns, 0);
  run(200ms);
  EXPECT_EQ(checks->postEndRuns, 1);
  EXPECT_TRUE(controller->postEndDone());
  EXPECT_EQ(events->attemptId(), "att-1") << "the attempt ends only once the end was seen too";

  api->endSeens.value(ended(NopayEndReason::expired));
  // The attempt needs both the post-end work done and the end seen. Either half alone leaves the
  // attempt id in place.
  await(controller->endSeen());
  EXPECT_FALSE(events->attemptId()) << "both halves done: the attempt is over";

  // The same trial ending again (a later app run) does not check again.
  auto again = makeController();
  settle(store->save(NopayStoredTrial{.trialId = 42, .trialSecret = kSecret, .attemptId = "att-1"}));
  api->starts.value(startAnswer(42));
  picker->results.value(won());
  ASSERT_EQ(await(again->startTrial(params())).kind, NopayStartOutcomeKind::connected);
  // Trial 42 ends a second time under a new controller. Its mark was already claimed, so the count
  // stays at 1 although five seconds pass.
  again->_apply(ended(NopayEndReason::expired));
  run(5s);
  EXPECT_EQ(checks->postEndRuns, 1);
  again->dispose();
}

TEST_F(NopayControllerRunTest, NoPostEndCheckWithoutAStoppedTunnelOrAfterAPurchase) {
  struct Case {
    const char* name;
    bool stopFails;
    NopayEndReason reason;
    int nativeStops;
  };
  // A failed stop is tried once and a purchase never touches the tunnel. In both cases
  // postEndDone() still turns true, so it means that nothing is left to wait for, not that a check
  // ran.
  const std::vector<Case> cases = {
      {"the tunnel did not stop", true, NopayEndReason::expired, 1},
      {"the route was bought", false, NopayEndReason::paid, 0},
  };
  std::int64_t trial = 50;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    native->stopFails = c.stopFails;
    native->stops = 0;
    checks->postEndRuns = 0;
    // Each case gets its own id, 51 and then 52, so a mark from an earlier trial cannot be the
    // reason that no check runs.
    api->starts.value(startAnswer(++trial));
    NopayPickResult r = won();
    // The confirm has to name the trial that was just started, so its id is set to match the start
    // answer.
    r.confirm->status.trialId = trial;
    picker->results.value(r);
    ASSERT_EQ(await(controller->startTrial(params("att-" + std::to_string(trial)))).kind, NopayStartOutcomeKind::connected);
    controller->_apply(ended(c.reason, trial));
    run(10s);
    EXPECT_EQ(native->stops, c.nativeStops);
    EXPECT_EQ(checks->postEndRuns, 0);
    EXPECT_TRUE(controller->postEndDone());
  }
}

TEST_F(NopayControllerRunTest, AStopTheServerDoesNotAnswerEndsLocally) {
  startConnected();
  api->stops.never();
  Future<void> stop = controller->stopTrial(NopayStopReason::signedInExisting);
  // Lets the stop send its request and reach the wait for the server, where busy is stopping.
  executor.runUntilIdle();
  EXPECT_EQ(controller->busy(), NopayBusy::stopping);
  // The server gets 15 seconds. After 14 the trial is still active, and one second later it ends
  // locally as stopped, without an error for the caller.
  run(14s);
  EXPECT_EQ(controller->state().phase, NopayPhase::active);
  run(1s);
  settle(stop);
  EXPECT_FALSE(stop.hasError());
  EXPECT_EQ(controller->state().phase, NopayPhase::ended);
  EXPECT_EQ(controller->state().endReason, NopayEndReason::stopped);
  EXPECT_EQ(controller->busy(), NopayBusy::none);
  EXPECT_EQ(native->stops, 2) << "once by the stop, once after the end";
  run(3s);
  EXPECT_EQ(checks->postEndRuns, 1);
}

TEST_F(NopayControllerRunTest, APaidStopLeavesTheTunnelUp) {
  startConnected();
  api->stops.value(NopayStopResult{.status = ended(NopayEndReason::paid)});
  await(controller->stopTrial(NopayStopReason::paid));
  EXPECT_EQ(api->stopReasons, (std::vector<NopayStopReason>{NopayStopReason::paid}));
  EXPECT_EQ(controller->state().endReason, NopayEndReason::paid);
  // Five seconds is longer than the post-end delay, so a late tunnel stop would show up here too.
  run(5s);
  EXPECT_EQ(native->stops, 0);
}

TEST_F(NopayControllerRunTest, EndSeenKeepsTheTrialWhileTheKeepCardIsOpen) {
  startConnected();
  TrialStatus end = ended(NopayEndReason::expired);
  // The end carries a connect time five minutes back, and with it the keep card is open.
  end.connectedAt = nopayClock->now() - 5min;
  api->endSeens.value(end);
  await(controller->endSeen());
  EXPECT_TRUE(controller->keepCardOpen());
  EXPECT_TRUE(store->trial()) << "kept for the keep card";
  EXPECT_FALSE(NopayCorrelation::active);

  // The same end answer is used again after a day. Only the time has changed, and now the card is
  // closed and the trial is forgotten.
  run(24h);
  EXPECT_FALSE(controller->keepCardOpen());
  api->endSeens.value(end);
  await(controller->endSeen());
  EXPECT_FALSE(store->trial());
}

TEST_F(NopayControllerRunTest, ExtendAppliesOnlyAnAnswerForTheHeldTrial) {
  startConnected(100);
  // The thresholds that come with the extension replace the earlier ones.
  NopayExtend good{.status = status(NopayTrialState::active, 42, 700), .warnAtS = {300, 60}};
  api->extends.value(good);
  const std::optional<NopayExtend> extended = await(controller->extend());
  ASSERT_TRUE(extended);
  EXPECT_EQ(controller->warnAt(), (std::vector<std::int64_t>{300, 60}));
  EXPECT_EQ(controller->state().expiresAt, good.status.expiresAt);

  api->extends.value(NopayExtend{.status = status(NopayTrialState::active, 77, 900)});
  // settle() runs the future to its end without throwing, so the error can be examined here.
  Future<std::optional<NopayExtend>> other = settle(controller->extend());
  ASSERT_TRUE(other.hasError());
  EXPECT_THROW(other.value(), NopayError);
  EXPECT_TRUE(store->trial()) << "an answer for another trial does not forget this one";
  EXPECT_EQ(controller->state().expiresAt, good.status.expiresAt);

  api->extends.error(NopayError(NopayErrorCode::hasService));
  api->statuses.value(status(NopayTrialState::active, 42, 650));
  Future<std::optional<NopayExtend>> refused = settle(controller->extend());
  EXPECT_TRUE(refused.hasError());
  refused.ignore();
  // The count also shows that the two earlier extends asked for no status.
  EXPECT_EQ(api->statuses.calls, 1) << "the status is fetched before the error reaches the caller";
}

TEST_F(NopayControllerRunTest, ABonusSessionRunsAgainAndClosingForgetsTheTrial) {
  startConnected();
  controller->_apply(ended(NopayEndReason::expired));
  run(5s);
  ASSERT_TRUE(controller->postEndDone());
  EXPECT_FALSE(NopayCorrelation::active);

  NopayConfirm bonus{.status = status(NopayTrialState::active, 42, 300), .warnAtS = {120, 60}};
  // The confirm brings only 120 and 60. The granted bonus adds 600 on top, also when a session is
  // resumed.
  bonus.status.bonusGranted = true;
  controller->resumeSession(bonus);
  EXPECT_EQ(controller->state().phase, NopayPhase::active);
  EXPECT_EQ(controller->warnAt(), (std::vector<std::int64_t>{600, 120, 60}));
  EXPECT_TRUE(controller->housekeepingRunning());
  // The resumed session will have an end of its own, so the finished post-end work of the first
  // one no longer counts.
  EXPECT_FALSE(controller->postEndDone());
  EXPECT_EQ(events->attemptId(), "att-1");
  EXPECT_TRUE(NopayCorrelation::active);

  TrialStatus end = ended(NopayEndReason::expired);
  // An end not yet seen makes closeEnded() report it to the server once before the trial is
  // forgotten.
  end.endedUnseen = true;
  controller->_apply(end);
  api->endSeens.value(ended(NopayEndReason::expired));
  await(controller->closeEnded());
  EXPECT_EQ(api->endSeens.calls, 1);
  EXPECT_EQ(controller->state(), NopayState{});
  EXPECT_FALSE(store->trial());
  EXPECT_FALSE(events->attemptId());
  EXPECT_FALSE(controller->housekeepingRunning());
}

TEST_F(NopayControllerRunTest, NothingTakesEffectAfterDispose) {
  startConnected();
  int notified = 0;
  controller->addListener([&] { ++notified; });
  controller->dispose();
  EXPECT_EQ(checks->disposes, 1);
  controller->_apply(ended(NopayEndReason::expired));
  // In 300 seconds a live controller would have asked for the status twice, at 120 and 240. The
  // phase stays at its last value because the end applied after dispose is ignored.
  run(300s);
  EXPECT_EQ(notified, 0);
  EXPECT_EQ(api->statuses.calls, 0);
  EXPECT_EQ(controller->state().phase, NopayPhase::active);
}

}  // namespace
}  // namespace korvel::app
