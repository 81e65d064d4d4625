// Starting a test drive: the whole road to a confirmed route, and every other answer.

#include <gtest/gtest.h>

#include "app/features/nopay/state/controller/tests/controller_world.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using testing::ControllerWorld;
using testing::kSecret;
using toolkit::async::Future;

// Each test scripts the answers along the road of a start (race, start request, pick) and then
// awaits startTrial(). The race has to be scripted only where it should lose or wait. Apart from
// the outcome, the tests check what a start leaves behind: busy, phase, stored trial, event mode
// and correlation.
class NopayControllerStartTest : public ControllerWorld {};

TEST_F(NopayControllerStartTest, AStartRunsFromTheRaceToAConfirmedRoute) {
  // The tunnel-like second interface is what makes the detector report another VPN. It is set
  // before the start, which does the detection.
  interfaces = {"eth0", "tailscale0"};
  std::vector<NopayBusy> busySeen;
  controller->addListener([&] {
    // Listeners are also called for changes other than busy, so repeated values are dropped and
    // only the transitions remain.
    if (busySeen.empty() || busySeen.back() != controller->busy()) busySeen.push_back(controller->busy());
  });

  api->starts.value(startAnswer());
  // The confirm gives 300 seconds and its own thresholds, which return below as five minutes in
  // the event and as 90 and 30 in warnAt().
  picker->results.value(won(300, {90, 30}));
  const NopayStartOutcome out = await(controller->startTrial(params()));

  ASSERT_EQ(out.kind, NopayStartOutcomeKind::connected);
  ASSERT_TRUE(out.pickResult && out.pickResult->confirm);
  // Busy is back to none once the route is confirmed. It covers only the start, not the running
  // trial.
  EXPECT_EQ(busySeen, (std::vector<NopayBusy>{NopayBusy::starting, NopayBusy::picking, NopayBusy::none}));

  // The start request as the backend gets it.
  ASSERT_EQ(api->startRequests.size(), 1u);
  const NopayStartRequest& sent = api->startRequests[0];
  EXPECT_EQ(sent.attemptId, "att-1");
  EXPECT_EQ(sent.offerId, "offer-1");
  EXPECT_EQ(sent.apiVia, NopayVia::fallback);
  EXPECT_EQ(sent.appVersion, "3.4.0");
  EXPECT_EQ(sent.build, 512);
  EXPECT_EQ(sent.lang, "de");
  EXPECT_EQ(sent.networkType, "unknown");
  EXPECT_TRUE(sent.otherVpn.detected);
  EXPECT_EQ(sent.flow, NopayFlow::b);

  // The trial survives a restart; the doors and the route checks got the start answer's.
  NopayTrialStore restarted(storage);
  // A second store over the same storage has nothing in memory, so what it loads must really have
  // been written.
  const std::optional<NopayStoredTrial> stored = await(restarted.load());
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->trialId, 42);
  EXPECT_EQ(stored->trialSecret, kSecret);
  EXPECT_EQ(stored->attemptId, "att-1");
  // The save time is wall-clock time in Unix milliseconds, the value a later restore uses to judge
  // the trial's age.
  EXPECT_EQ(stored->savedAt, time::toUnixMillis(clock.wallNow()));
  EXPECT_EQ(doors->updates, 1);
  EXPECT_EQ(doors->scope, NopayDoorsScope::all);
  EXPECT_EQ(checks->directCheckUrl, "https://check.test/ru");
  using Config = testing::RecordingChecks::Config;
  // The checks are configured twice and the order matters. Only the last flag differs between the
  // two, off at first and then on.
  EXPECT_EQ(checks->configs, (std::vector<Config>{{"RU", true, false}, {"RU", true, true}}));

  // The picker ran with the test drive's own key and the start answer's flow.
  ASSERT_EQ(picker->inputs.size(), 1u);
  // Asking the provider again must give the same key that went to the picker, so the key is not
  // made anew for each request.
  const NopayTestKey key = await(keys->current());
  EXPECT_EQ(picker->inputs[0].key, key);
  // The request was sent with flow b and the answer said c. The server's choice is the one that
  // counts from here on.
  EXPECT_EQ(picker->inputs[0].flow, NopayFlow::c);
  EXPECT_EQ(picker->inputs[0].start.trialId, 42);

  // Running: the confirm's thresholds, the countdown, the tick, the outbox and correlation.
  EXPECT_EQ(controller->state().phase, NopayPhase::active);
  EXPECT_EQ(controller->warnAt(), (std::vector<std::int64_t>{90, 30}));
  EXPECT_TRUE(controller->countdown().running());
  EXPECT_TRUE(controller->housekeepingRunning());
  EXPECT_EQ(checks->backgroundStarts, 1);
  EXPECT_EQ(events->mode, NopayEventMode::active);
  EXPECT_EQ(events->attemptId(), "att-1");
  EXPECT_EQ(events->trialId(), 42);
  EXPECT_TRUE(NopayCorrelation::active);
  EXPECT_EQ(NopayCorrelation::trialId, 42);

  // The whole list is compared, so both an extra event and a changed order fail. The other VPN is
  // logged before the start result because it is detected before the request is sent.
  EXPECT_EQ(eventNames(), (std::vector<std::string>{"nopay_api_race", "nopay_other_vpn_detected",
                                                    "nopay_start_result", "nopay_timer_started"}));
  EXPECT_EQ(lastProps("nopay_other_vpn_detected")["kind"], "transport_vpn");
  EXPECT_EQ(lastProps("nopay_start_result")["ok"], true);
  EXPECT_EQ(lastProps("nopay_start_result")["http_status"], 200);
  // 300 seconds from the confirm are logged as 5 minutes.
  EXPECT_EQ(lastProps("nopay_timer_started")["minutes"], 5);
  EXPECT_TRUE(lastProps("nopay_timer_started").contains("expires_at"));
}

TEST_F(NopayControllerStartTest, AnAcceptedOtherVpnOfTheSameAttemptIsNotLoggedAgain) {
  interfaces = {"tailscale0"};
  // The attempt is already open under the same id, so the start continues it. Together with the
  // accepted flag below, this is what keeps the detection from being logged twice.
  events->beginAttempt("att-1");
  api->starts.value(startAnswer());
  picker->results.value(won());
  NopayStartParams p = params("att-1");
  p.otherVpnAccepted = true;
  ASSERT_EQ(await(controller->startTrial(p)).kind, NopayStartOutcomeKind::connected);
  EXPECT_EQ(count("nopay_other_vpn_detected"), 0);
  EXPECT_TRUE(api->startRequests[0].otherVpn.detected) << "the detection still goes with the start";
}

// Every answer but connected leaves the outbox idle, nothing busy and no correlation.
TEST_F(NopayControllerStartTest, AnswersThatAreNotARouteLeaveNothingRunning) {
  struct Case {
    const char* name;
    // The script takes the world as an argument, so that each case queues its answers only when
    // its turn comes and not while the table is built.
    std::function<void(ControllerWorld&)> script;
    NopayStartOutcomeKind kind;
    int startRequests;
    NopayPhase phase;
    bool trialStored;
  };
  // The cases share one controller and run in this order. The last one leaves a stored trial and
  // the started phase behind, so a case that expects no trial has to stand before it.
  const std::vector<Case> cases = {
      {"no base answered",
       [](ControllerWorld& w) { w.api->race.value(NopayRaceResult{}); },
       NopayStartOutcomeKind::unreachable, 0, NopayPhase::none, false},
      {"the server refused",
       [](ControllerWorld& w) { w.api->starts.error(NopayError(NopayErrorCode::used, {.httpStatus = 409})); },
       NopayStartOutcomeKind::refused, 1, NopayPhase::none, false},
      {"no route was found",
       [](ControllerWorld& w) {
         w.api->starts.value(w.startAnswer());
         w.picker->results.value(w.failed(NopayPickFailureKind::allFailed));
       },
       NopayStartOutcomeKind::pickFailed, 1, NopayPhase::started, true},
  };
  json::Json refused;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.script(*this);
    // Requests add up over the cases, so only the difference belongs to this one. With no base
    // answering, the difference is 0.
    const std::size_t before = api->startRequests.size();
    const NopayStartOutcome out = await(controller->startTrial(params()));
    EXPECT_EQ(out.kind, c.kind);
    EXPECT_EQ(api->startRequests.size() - before, static_cast<std::size_t>(c.startRequests));
    EXPECT_EQ(controller->state().phase, c.phase);
    EXPECT_EQ(controller->busy(), NopayBusy::none);
    EXPECT_EQ(events->mode, NopayEventMode::idle);
    EXPECT_FALSE(NopayCorrelation::active);
    EXPECT_EQ(store->trial().has_value(), c.trialStored);
    EXPECT_FALSE(controller->housekeepingRunning());
    // Kept aside at once, because the next case logs a start result of its own and lastProps()
    // returns the latest.
    if (c.kind == NopayStartOutcomeKind::refused) refused = lastProps("nopay_start_result");
  }
  // The refusal is logged with the HTTP status of the error, and the code goes into both err_code
  // and reason.
  EXPECT_EQ(refused["ok"], false);
  EXPECT_EQ(refused["http_status"], 409);
  EXPECT_EQ(refused["err_code"], "used");
  EXPECT_EQ(refused["reason"], "used");
}

TEST_F(NopayControllerStartTest, AFailedPickCanBeStartedAgainWithANewAnswer) {
  api->starts.value(startAnswer(42));
  picker->results.value(failed(NopayPickFailureKind::noCandidates));
  EXPECT_EQ(await(controller->startTrial(params())).kind, NopayStartOutcomeKind::pickFailed);
  // A failed pick keeps the granted trial in the state, and it does not stand in the way of
  // another start.
  EXPECT_EQ(controller->state().trialId, 42);

  api->starts.value(startAnswer(43));
  picker->results.value(failed(NopayPickFailureKind::noCandidates));
  EXPECT_EQ(await(controller->startTrial(params("att-2"))).kind, NopayStartOutcomeKind::pickFailed);
  EXPECT_EQ(controller->state().trialId, 43);
  // The second answer replaces the first in the store as well, so a restart would find trial 43
  // and not 42.
  EXPECT_EQ(store->trial()->trialId, 43);
}

TEST_F(NopayControllerStartTest, ASecondStartWhileOneRunsAnswersBusyAndTouchesNothing) {
  api->starts.never();
  Future<NopayStartOutcome> first = controller->startTrial(params("att-1"));
  // Brings the first start as far as its unanswered request, so that the second really meets a
  // running one.
  executor.runUntilIdle();
  ASSERT_EQ(controller->busy(), NopayBusy::starting);

  const NopayStartOutcome second = await(controller->startTrial(params("att-2")));
  EXPECT_EQ(second.kind, NopayStartOutcomeKind::busy);
  // The second call must be turned away before it opens an attempt, or the running start would go
  // on under the id att-2.
  EXPECT_EQ(events->attemptId(), "att-1");
  EXPECT_EQ(NopayCorrelation::attemptId, "att-1");
  EXPECT_TRUE(NopayCorrelation::active);
  EXPECT_EQ(api->startRequests.size(), 1u);
  // The first start never gets an answer, so its future is given up explicitly.
  first.ignore();
}

TEST_F(NopayControllerStartTest, AStaleOfferIsRefreshedOnceAndOnlyOnce) {
  int refreshed = 0;
  auto withRefresh = [&] {
    NopayStartParams p = params();
    // The callback stands for the caller fetching a new offer. It counts its calls and returns an
    // offer with another id, which makes the retry recognisable.
    p.refreshOffer = [&refreshed] {
      ++refreshed;
      return toolkit::async::makeReadyFuture(offer("offer-2"));
    };
    return p;
  };

  // Two answers are queued: the first request is refused as stale, and the second, sent with the
  // refreshed offer, is granted.
  api->starts.error(NopayError(NopayErrorCode::offerStale));
  api->starts.value(startAnswer());
  picker->results.value(won());
  EXPECT_EQ(await(controller->startTrial(withRefresh())).kind, NopayStartOutcomeKind::connected);
  ASSERT_EQ(api->startRequests.size(), 2u);
  EXPECT_EQ(api->startRequests[1].offerId, "offer-2");
  EXPECT_EQ(refreshed, 1);
  api->stops.value(NopayStopResult{.status = ended(NopayEndReason::paid)});
  // Ends the running trial so that the next start begins without one.
  await(controller->stopTrial(NopayStopReason::paid));

  // Now the refreshed offer is stale as well. The second refusal goes to the caller instead of
  // starting another round, so the totals are 2 + 2 = 4 requests and 1 + 1 = 2 refreshes.
  api->starts.error(NopayError(NopayErrorCode::offerStale));
  api->starts.error(NopayError(NopayErrorCode::offerStale));
  const NopayStartOutcome out = await(controller->startTrial(withRefresh()));
  EXPECT_EQ(out.kind, NopayStartOutcomeKind::refused);
  ASSERT_TRUE(out.error);
  EXPECT_EQ(out.error->code(), NopayErrorCode::offerStale);
  EXPECT_EQ(api->startRequests.size(), 4u);
  EXPECT_EQ(refreshed, 2);
  EXPECT_EQ(lastProps("nopay_start_result")["err_code"], "offer_stale");
}

TEST_F(NopayControllerStartTest, ACancelBeforeTheStartSendsNoStart) {
  toolkit::async::Completer<NopayRaceResult> race;
  // The race is held open so that the cancel falls before there is a base to send the start to.
  api->race.queue.push_back([race] { return race.future(); });
  Future<NopayStartOutcome> out = controller->startTrial(params());
  executor.runUntilIdle();
  controller->cancelPick();
  // The race still succeeds after the cancel. The start has to check for the cancel again at this
  // point, or it would create a trial that nobody wants.
  race.complete(raceWon());
  const NopayStartOutcome answer = await(out);
  EXPECT_EQ(answer.kind, NopayStartOutcomeKind::pickFailed);
  ASSERT_TRUE(answer.pickResult && answer.pickResult->failure);
  EXPECT_EQ(answer.pickResult->failure->kind, NopayPickFailureKind::cancelled);
  // No request went out, so there is no trial on the server to stop either.
  EXPECT_TRUE(api->startRequests.empty());
  EXPECT_FALSE(NopayCorrelation::active);
}

TEST_F(NopayControllerStartTest, ACancelledPickStopsTheTrialAndForgetsIt) {
  api->starts.value(startAnswer());
  api->stops.never();  // the stop's 5 s budget runs out
  // Held before the start, so the pick is still running when the cancel comes.
  picker->hold();
  Future<NopayStartOutcome> out = controller->startTrial(params());
  executor.runUntilIdle();
  ASSERT_EQ(controller->busy(), NopayBusy::picking);
  controller->cancelPick();

  // Awaiting the outcome lets the stop's time run out. The missing answer delays the result but
  // does not change it.
  const NopayStartOutcome answer = await(out);
  EXPECT_EQ(answer.kind, NopayStartOutcomeKind::pickFailed);
  EXPECT_EQ(answer.pickResult->failure->kind, NopayPickFailureKind::cancelled);
  // The stop was sent with its own reason, and the trial is forgotten locally although the server
  // never confirmed it.
  EXPECT_EQ(api->stopReasons, (std::vector<NopayStopReason>{NopayStopReason::cancelPick}));
  EXPECT_EQ(controller->state(), NopayState{});
  EXPECT_FALSE(store->trial());
  EXPECT_FALSE(storage->stored(NopayTrialStore::kTrialKey));
  EXPECT_EQ(controller->busy(), NopayBusy::none);
}

TEST_F(NopayControllerStartTest, AKeyStoreFailureFailsTheStartAfterItsCleanUp) {
  // The text is stored under the name of the test drive's key, so loading that key fails while
  // other entries stay readable.
  storage->seed(DraxoIdentityStore::nameFor(DraxoNopayKeyProvider::kOwner), "not a key");
  api->starts.value(startAnswer());
  Future<NopayStartOutcome> out = settle(controller->startTrial(params()));
  // This failure arrives as an error in the future and not as an outcome, so callers must handle
  // both.
  EXPECT_TRUE(out.hasError());
  out.ignore();
  // By the time the error reaches the caller, busy, event mode and correlation are already reset,
  // so a new start is not blocked.
  EXPECT_EQ(controller->busy(), NopayBusy::none);
  EXPECT_EQ(events->mode, NopayEventMode::idle);
  EXPECT_FALSE(NopayCorrelation::active);
  EXPECT_TRUE(picker->inputs.empty());
}

TEST(NopayStartErrCodeTest, ErrorCodesFoldIntoTheStartsWords) {
  // Several codes may share one word, as the three that become denied. A code without a word of
  // its own becomes other, as revoked does here.
  const std::vector<std::pair<NopayErrorCode, const char*>> cases = {
      {NopayErrorCode::disabled, "denied"},      {NopayErrorCode::contractMismatch, "denied"},
      {NopayErrorCode::hasService, "denied"},    {NopayErrorCode::busy, "busy"},
      {NopayErrorCode::used, "used"},            {NopayErrorCode::attemptsExhausted, "ip_limit"},
      {NopayErrorCode::serverError, "server_5xx"}, {NopayErrorCode::network, "timeout"},
      {NopayErrorCode::offerStale, "offer_stale"}, {NopayErrorCode::revoked, "other"},
  };
  // The code's name is added to the message, since a failing word alone would not tell which of
  // the codes sharing it was meant.
  for (const auto& [code, word] : cases) EXPECT_EQ(NopayController::startErrCode(code), word) << toString(code);
}

}  // namespace
}  // namespace korvel::app
