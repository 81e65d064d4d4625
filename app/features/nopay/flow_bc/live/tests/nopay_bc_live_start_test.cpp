// Flow B's start with its quiz: the session learns the start facts only from a new start
// reply, gets the pick's measurement, and the pick goes on with the submitted plan (or ends
// as cancelled); the hook and the feed listener are gone after the start, whatever its end.

#include "app/features/nopay/flow_bc/live/tests/bc_live_world.h"

namespace korvel::app {
namespace {

using namespace bc_testing;

// Turns the two singles round and gives a time to c-de alone. A test can then tell the picker's
// order from the reply's, and see what a missing time becomes.
NopayPickMeasurement measurementOf(const NopayStart& reply) {
  NopayPickMeasurement m;
  m.singles = {reply.singles[1], reply.singles[0]};
  m.entries = reply.entries;
  m.msByCid = {{"c-de", 84}};
  return m;
}

TEST_F(BcLiveTest, TheQuizGetsTheNewRepliesFactsAndThePickGoesOnWithTheSubmittedPlan) {
  // The feed still holds the reply of an earlier start.
  feed->onStart(replyFor(NopayFlow::b, 41));
  auto session = std::make_shared<NopayQuizSession>();
  const NopayStart reply = replyFor(NopayFlow::b, 42, true);
  // Holds the API's answer open, so the new reply reaches the feed only when the test puts it
  // there.
  api->starts.never();
  const async::Future<NopayStartResult> starting = kit->startWithQuiz(session, "att-b", false);
  // Lets the start run up to its wait for the API; by then the hook and the feed listener have to
  // be in place.
  executor.runUntilIdle();
  EXPECT_FALSE(session->started) << "the left-over reply is not this start's";
  EXPECT_TRUE(engine->planHook()) << "the hook is set while the start runs";

  // The new reply reaches the feed as the API client sees it.
  feed->onStart(reply);
  ASSERT_TRUE(session->started);
  const NopayQuizStarted& facts = *session->started;
  EXPECT_EQ(facts.homeCountry, "RU");
  EXPECT_EQ(facts.directCountry, "RU");
  EXPECT_EQ(facts.directCountryName, "Russia");
  EXPECT_EQ(facts.network, "unknown");
  EXPECT_EQ(facts.minutes, 7);
  ASSERT_EQ(facts.exits.size(), 2u);
  // The start reply carries no measurements, so ms is 0 here; times come later with the quiz's
  // measure.
  EXPECT_EQ(facts.exits[0], (NopayQuizExit{.cid = "c-de", .country = "DE", .countryName = "Germany", .ms = 0, .ruOpen = true}));
  EXPECT_EQ(facts.entryCity, "Moscow") << "pairs are offered: the first entry's place";
  // The facts reach the quiz while the start is still waiting, which lets the quiz open before any
  // pick has begun.
  EXPECT_FALSE(starting.isReady());
  // Cleans up the held start; the test below covers the whole pick.
  api->starts.held.front().completeError(std::make_exception_ptr(NopayError(NopayErrorCode::serverError)));
  // The failed answer lets the start finish its own cleanup before the fixture is torn down.
  settle(starting);
}

TEST_F(BcLiveTest, ThePlanHookHandsTheMeasureToTheQuizAndWaitsForItsPlan) {
  native->state.connected = true;
  const NopayStart reply = replyFor(NopayFlow::b, 42, true);
  answerStartWith(reply);
  // Keeps the pick open so that the test can play the picker: it calls the planner itself and
  // completes the result further down.
  picker->hold();
  auto session = std::make_shared<NopayQuizSession>();
  session->answers = kNopayInitialQuizAnswers.copyWith({.purpose = NopayQuizPurpose::speed});
  const async::Future<NopayStartResult> starting = kit->startWithQuiz(session, "att-b", false);
  executor.runUntilIdle();
  ASSERT_EQ(picker->inputs.size(), 1u);
  ASSERT_TRUE(picker->inputs[0].planner) << "the engine hands its plan hook to the picker";

  // Calling the planner does two things: it completes the session's measure signal, and it returns
  // a future that stays open until the quiz submits or cancels.
  const async::Future<std::optional<NopayPickPlan>> plan = picker->inputs[0].planner(measurementOf(reply));
  executor.runUntilIdle();
  ASSERT_TRUE(session->measureFuture().isReady());
  const std::optional<NopayQuizMeasure> measure = session->measureFuture().value();
  ASSERT_TRUE(measure);
  ASSERT_EQ(measure->exits.size(), 2u);
  // measurementOf puts c-fi first and has no time for it, so the measure reads c-fi with 0 and
  // then c-de with 84.
  EXPECT_EQ(measure->exits[0].cid, "c-fi") << "in the picker's order";
  EXPECT_EQ(measure->exits[0].ms, 0) << "no time measured";
  EXPECT_EQ(measure->exits[1].ms, 84);
  EXPECT_EQ(measure->entryCount, 1);
  EXPECT_TRUE(measure->pairAvailable);
  EXPECT_EQ(measure->homeCountry, "RU");
  // The reply lists x2 (NL, rank 2) before x1 (SE, rank 1), so taking the first exit in the list
  // would give NL. The rank decides.
  EXPECT_EQ(measure->pairExitCountry, "SE") << "the first entry's exit of rank 1";
  EXPECT_EQ(measure->pairExitCountryName, "Sweden");
  EXPECT_FALSE(plan.isReady()) << "the pick waits for the quiz without a time limit";
  // Ten minutes of virtual time show that no timer ends the wait.
  run(10min);
  EXPECT_FALSE(plan.isReady());

  NopayPickPlan chosen;
  chosen.cidOrder = {"c-fi"};
  // The plan lets the pick go on but does not finish the start; that happens when the picker's
  // result arrives below.
  session->submit(chosen);
  executor.runUntilIdle();
  ASSERT_TRUE(plan.isReady());
  ASSERT_TRUE(plan.value());
  EXPECT_EQ(plan.value()->cidOrder, std::vector<std::string>{"c-fi"});
  EXPECT_EQ(kit->answers(), session->answers) << "the answers stay for the card and the ended page";

  picker->running->complete(won());
  EXPECT_EQ(await(starting).kind, NopayStartResultKind::connected);
  EXPECT_FALSE(engine->planHook()) << "the hook goes with the start";
  ASSERT_TRUE(bcView());
  EXPECT_EQ(bcView()->answers, session->answers);
}

TEST_F(BcLiveTest, ACancelledQuizEndsThePickAsCancelledAndAFailedStartStillCleansUp) {
  native->state.connected = true;
  answerStartWith(replyFor(NopayFlow::b));
  picker->hold();
  auto session = std::make_shared<NopayQuizSession>();
  const async::Future<NopayStartResult> starting = kit->startWithQuiz(session, "att-b", false);
  executor.runUntilIdle();
  // The planner must be called before the cancel, so that the cancel meets a pick that is already
  // waiting. The at() call throws if the picker was never reached.
  const auto plan = picker->inputs.at(0).planner(measurementOf(replyFor(NopayFlow::b)));
  session->cancel();
  executor.runUntilIdle();
  ASSERT_TRUE(plan.isReady());
  // An empty plan is the sign of a cancelled quiz; a submitted plan has a value.
  EXPECT_FALSE(plan.value());
  // The test answers for the picker here, turning the missing plan into the cancelled result that
  // the start then reports.
  picker->running->complete(NopayController::cancelledPickResult());
  EXPECT_EQ(await(starting).kind, NopayStartResultKind::cancelled);
  EXPECT_FALSE(engine->planHook());

  // A start that fails at the API ends the session, so that flow B's quiz does not wait.
  api->starts.error(NopayError(NopayErrorCode::serverError));
  auto second = std::make_shared<NopayQuizSession>();
  const NopayStartResult refused = await(kit->startWithQuiz(second, "att-b2", false));
  EXPECT_NE(refused.kind, NopayStartResultKind::connected);
  ASSERT_TRUE(second->startedFuture().isReady());
  // The signal completes without facts instead of staying open, so a quiz that waits on it is
  // released and can see that there is nothing to show.
  EXPECT_FALSE(second->startedFuture().value());
  EXPECT_TRUE(second->measureFuture().isReady());
  EXPECT_FALSE(engine->planHook());
  // The feed listener went with the start: a reply now marks nothing.
  feed->onStart(replyFor(NopayFlow::b, 50));
  // Without the listener's removal, this later reply would be taken for the facts of a start that
  // has already failed.
  EXPECT_FALSE(second->started);
}

TEST_F(BcLiveTest, ASecondQuizStartWhileOneRunsAnswersBusyAndLeavesTheFirstAlone) {
  api->starts.never();
  auto first = std::make_shared<NopayQuizSession>();
  const auto starting = kit->startWithQuiz(first, "att-1", false);
  executor.runUntilIdle();
  const NopayPickPlanner hook = engine->planHook();
  ASSERT_TRUE(hook);

  auto second = std::make_shared<NopayQuizSession>();
  // The first start is still held at the API, so the second is answered without waiting for it.
  const NopayStartResult busy = await(kit->startWithQuiz(second, "att-2", false));
  EXPECT_EQ(busy.kind, NopayStartResultKind::busy);
  EXPECT_TRUE(second->startedFuture().isReady()) << "the refused session ends at once";
  // The refused start must not run the cleanup of the running one. If it cleared the hook, the
  // first pick would go on without its quiz.
  EXPECT_TRUE(engine->planHook()) << "the first start keeps its hook";
  EXPECT_FALSE(first->startedFuture().isReady());
  api->starts.held.front().completeError(std::make_exception_ptr(NopayError(NopayErrorCode::serverError)));
  settle(starting);
}

TEST_F(BcLiveTest, StartFactsWithoutPairsOrMinutesUseTheirDefaults) {
  NopayStart reply = replyFor(NopayFlow::b);
  reply.minutes.reset();
  reply.country.reset();
  reply.directCountry.reset();
  // Called directly, with no start running: the facts depend on nothing but the reply and the
  // network name passed in.
  const NopayQuizStarted facts = NopayBcLive::_started(reply, "unknown");
  // This fallback of 15 belongs to the quiz's facts; the kit's view falls back to 5 when it has no
  // minutes.
  EXPECT_EQ(facts.minutes, 15);
  EXPECT_EQ(facts.homeCountry, "");
  EXPECT_EQ(facts.directCountry, "");
  // The reply still lists the entry in Moscow, so the empty fields show that pairAvailable decides
  // and not the presence of entries.
  EXPECT_EQ(facts.entryCountry, "") << "the reply does not offer pairs";
  EXPECT_EQ(facts.entryCity, "");

  const NopayQuizMeasure none = NopayBcLive::_measure({}, nullptr);
  EXPECT_EQ(none, kNopayEmptyQuizMeasure);
}

}  // namespace
}  // namespace korvel::app
