// The flow B controller on its screens, on virtual time over a scripted engine: the start tap
// and its guard, the quiz handed over, submitted, skipped or taken away by the start's result,
// the message after the connect, the ended page with its guard and keep, the warnings that
// only signed-in users and bonus holders get, and flow B's words in the sign-in sheet.

#include <gtest/gtest.h>

#include <stdexcept>

#include "app/features/nopay/flow_b/controller/tests/flow_b_world.h"
#include "app/features/nopay/flow_b/quiz/nopay_quiz_answers.h"
#include "app/features/nopay/flow_b/quiz_page/nopay_quiz_page.h"
#include "app/features/nopay/flow_bc/ended/nopay_bc_ended_page.h"
#include "app/features/nopay/flow_bc/live/nopay_bc_view.h"
#include "app/features/nopay/screens/last_minute/nopay_last_minute_sheet.h"
#include "app/features/nopay/screens/sheets/nopay_notify_ask_sheet.h"
#include "app/features/nopay/screens/sheets/nopay_signin_sheet.h"
#include "app/features/nopay/snackbars/nopay_snack.h"
#include "app/features/nopay/ui/texts/nopay_texts.h"

namespace korvel::app {
namespace {

using namespace flow_b_testing;

// The start facts that let the quiz open once they reach markStarted. By default home is KZ and no
// entry country is set. With entryHome both home and entry become RU, so the entry lies in the
// home country, which the skip test needs for its expected answers.
NopayQuizStarted facts(bool entryHome = false) {
  NopayQuizStarted s{.homeCountry = "KZ", .homeCountryName = "Kazakhstan", .network = "unknown", .minutes = 10,
                     .exits = {NopayQuizExit{.cid = "nl1", .country = "NL", .countryName = "Netherlands"}}};
  if (entryHome) {
    s.homeCountry = "RU";
    s.entryCountry = "RU";
    s.entryCountryName = "Russia";
  }
  return s;
}

// A flow B drive in its running stage; tests change single fields afterwards. Two values are
// matched by expectations below: 125 seconds must read as 02:05 in the sign-in words, and the exit
// country name Germany goes into the message about a failed pair.
NopayHomeView running(bool signedIn = false, bool bonus = false) {
  NopayHomeView v;
  v.flow = NopayFlow::b;
  v.stage = NopayHomeStage::running;
  v.signedIn = signedIn;
  v.bonusGranted = bonus;
  v.remainingSeconds = 125;
  v.exit = NopayPlace{.country = "DE", .countryName = "Germany", .cityName = "Frankfurt"};
  v.bcView = std::make_shared<const NopayBcView>(NopayBcView{.flow = NopayFlow::b});
  return v;
}

// Holds the world in an optional, so that it is built only once SetUp gets past the font
// requirement and a test can replace it halfway. world() dereferences without a check and must not
// be called while w is empty.
class NopayFlowBTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // This stands before the world is built, so w can still be empty when a derived SetUp carries
    // on.
    KORVEL_REQUIRE_PROGRAM_FONTS();
    w.emplace();
  }
  void TearDown() override { w.reset(); }

  FlowBWorld& world() { return *w; }
  std::optional<FlowBWorld> w;
};

// ---- start -----------------------------------------------------------------------------------

TEST_F(NopayFlowBTest, ASecondStartTapWhileTheFirstRunsDoesNothingAndAfterItANewOneWorks) {
  // The engine holds this start open until the test completes starts[0], which keeps the guard up
  // for the second tap.
  FlowBWorld& x = world();
  async::Future<void> first = x.flow->startTapped(x.page(), NpTarget::ring);
  x.f.settle();
  ASSERT_EQ(x.engine->starts.size(), 1u);
  EXPECT_TRUE(x.flow->startBusy());
  EXPECT_EQ(x.engine->attempts, std::vector<std::string>{""}) << "an engine without a test drive has no attempt id";

  // No settle follows this call: an ignored tap has to finish at once, and neither the engine nor
  // the event list may see it.
  async::Future<void> second = x.flow->startTapped(x.page(), NpTarget::ring);
  EXPECT_TRUE(second.isReady());
  EXPECT_EQ(x.engine->starts.size(), 1u);
  EXPECT_EQ(x.named("nopay_tap").size(), 1u) << "the ignored tap records nothing";

  // The first start fails: the guard goes all the same and the failure reaches the caller.
  x.engine->starts[0].completeError(std::make_exception_ptr(std::runtime_error("start broke")));
  x.f.settle();
  ASSERT_TRUE(first.isReady());
  EXPECT_TRUE(first.hasError());
  first.ignore();
  EXPECT_FALSE(x.flow->startBusy());
  // The failed start leaves no session behind for the next tap to run into.
  EXPECT_FALSE(x.flow->session());

  // The target differs from the first two taps, so the recorded events show which taps got
  // through: ring, then start.
  async::Future<void> third = x.flow->startTapped(x.page(), NpTarget::start);
  x.f.settle();
  EXPECT_EQ(x.engine->starts.size(), 2u);
  // A cancelled result is an ordinary outcome and not an error, and it has to release the guard
  // just as the failure did.
  x.engine->starts[1].complete(NopayStartResult{.kind = NopayStartResultKind::cancelled});
  x.f.settle();
  EXPECT_TRUE(third.isReady());
  EXPECT_FALSE(x.flow->startBusy());
  const std::vector<Event> taps = x.named("nopay_tap");
  ASSERT_EQ(taps.size(), 2u);
  EXPECT_EQ(taps[0].props["target"], "ring");
  EXPECT_EQ(taps[1].props["target"], "start");
  EXPECT_EQ(x.named("nopay_disclosure_accepted").size(), 2u);
}

// The tap is recorded first and the page is found gone after that, so neither the disclosure nor
// the engine is reached. The future still completes and the guard is clear, so a lost page does
// not block a later start.
TEST_F(NopayFlowBTest, AStartTappedOnAPageThatWentStartsNothing) {
  FlowBWorld& x = world();
  x.gone = true;
  async::Future<void> tap = x.flow->startTapped(x.page());
  x.f.settle();
  EXPECT_TRUE(tap.isReady());
  EXPECT_TRUE(x.engine->starts.empty());
  EXPECT_EQ(x.named("nopay_tap").size(), 1u);
  EXPECT_TRUE(x.named("nopay_disclosure_shown").empty());
  EXPECT_FALSE(x.flow->startBusy());
}

// The start's result never arrives here, so an immediate true shows that without a session the
// flow waits for nothing.
TEST_F(NopayFlowBTest, WithoutAQuizSessionThePickMayGoOnAtOnce) {
  FlowBWorld& x = world();
  async::Completer<NopayStartResult> start;
  async::Future<bool> quiz = x.flow->beforePicking(x.page(), start.future());
  ASSERT_TRUE(quiz.isReady());
  EXPECT_TRUE(quiz.value());
  EXPECT_FALSE(ui::find::byType<NopayQuizPage>().exists());
}

// ---- quiz ------------------------------------------------------------------------------------

class NopayFlowBQuizTest : public NopayFlowBTest {
 protected:
  // The base goes first because the session is handed to the world's flow; if the base stopped
  // early there is no flow to hand it to.
  void SetUp() override {
    NopayFlowBTest::SetUp();
    if (!w) return;
    world().flow->useSession(session);
  }
  // Settles once so that the flow is already waiting when the test sends the facts or the start's
  // result; which of the two comes first decides the outcome. The future gives true when the pick
  // may go on after the quiz.
  async::Future<bool> before() {
    async::Future<bool> quiz = world().flow->beforePicking(world().page(), start.future());
    world().f.settle();
    return quiz;
  }
  bool quizOpen() const { return ui::find::byType<NopayQuizPage>().exists(); }

  // Shared with the flow: the test marks the start or asks for the plan on it, and reads back the
  // plan and answers the quiz left there.
  std::shared_ptr<NopayQuizSession> session = std::make_shared<NopayQuizSession>();
  // While this is not completed, the start counts as still running.
  async::Completer<NopayStartResult> start;
};

// The usual order: the facts open the page, skipping it puts a plan into the session, and only
// then does the caller get true. The future stays open as long as the page does.
TEST_F(NopayFlowBQuizTest, TheQuizOpensWhenTheStartFactsArriveAndItsPlanGoesToThePick) {
  async::Future<bool> quiz = before();
  EXPECT_FALSE(quizOpen()) << "no quiz before the start reply";
  session->markStarted(facts());
  world().f.settle();
  ASSERT_TRUE(quizOpen());
  EXPECT_EQ(ui::Navigator::of(world().f.home()).currentRoute()->settings().name, "Nopay Quiz Page");
  EXPECT_FALSE(quiz.isReady());

  world().f.tapKey(NopayQuizPage::kSkipKey);
  ASSERT_TRUE(quiz.isReady());
  EXPECT_TRUE(quiz.value());
  EXPECT_FALSE(quizOpen());
  ASSERT_TRUE(session->plan) << "the page handed its plan to the session";
  // The start's result after the plan changes nothing.
  start.complete(NopayStartResult{.kind = NopayStartResultKind::connected});
  world().f.settle();
  EXPECT_TRUE(session->plan);
}

// The result arrives while the page is up and no plan exists yet, so answers given now would come
// too late. The flow takes the page away itself, returns false and ends the session's plan signal
// without a plan.
TEST_F(NopayFlowBQuizTest, TheStartsResultWhileTheQuizIsOpenTakesThePageAwayAndCancelsTheSession) {
  async::Future<bool> quiz = before();
  session->markStarted(facts());
  world().f.settle();
  ASSERT_TRUE(quizOpen());

  start.complete(NopayStartResult{.kind = NopayStartResultKind::pickFailed});
  world().f.settle();
  EXPECT_FALSE(quizOpen());
  ASSERT_TRUE(quiz.isReady());
  EXPECT_FALSE(quiz.value());
  // planDone with an empty plan is the mark of a cancelled session: the wait for a plan is over,
  // but there is none.
  EXPECT_TRUE(session->planDone()) << "the plan signal ended";
  EXPECT_FALSE(session->plan);
  EXPECT_EQ(ui::Navigator::of(world().f.home()).currentRoute()->settings().name, "Home");
}

// The flow waits for the facts or the result, whichever comes first. A result that comes first
// leaves nothing to ask about, so the caller gets false and no page is pushed.
TEST_F(NopayFlowBQuizTest, AResultBeforeTheStartFactsOpensNoQuiz) {
  async::Future<bool> quiz = before();
  start.complete(NopayStartResult{.kind = NopayStartResultKind::refused});
  world().f.settle();
  ASSERT_TRUE(quiz.isReady());
  EXPECT_FALSE(quiz.value());
  EXPECT_FALSE(quizOpen());
  EXPECT_FALSE(session->plan);
}

// The quiz is not pushed over a sheet that is already open. The plan is made as if the user had
// skipped at the first question, so the caller still gets true and the pick goes on with no wanted
// country.
TEST_F(NopayFlowBQuizTest, APageOverTheHomeScreenSkipsTheQuizWithTheSkipPlan) {
  // A sheet lies over the page the start was tapped on.
  showNopayNotifyAsk(world().f.home()).ignore();
  world().f.settle();
  async::Future<bool> quiz = before();
  session->markStarted(facts(/*entryHome=*/true));
  world().f.settle();
  ASSERT_TRUE(quiz.isReady());
  EXPECT_TRUE(quiz.value());
  EXPECT_FALSE(quizOpen());
  const std::vector<Event> skipped = world().named("nopay_quiz_skipped");
  ASSERT_EQ(skipped.size(), 1u);
  EXPECT_EQ(skipped[0].props["at_q"], 0);
  ASSERT_TRUE(session->answers);
  // Zero is the question skipped at, the same as at_q and q0; true matches the entryHome facts
  // passed above.
  EXPECT_EQ(*session->answers, nopaySkippedAnswers(kNopayInitialQuizAnswers, 0, true));
  ASSERT_TRUE(session->plan);
  EXPECT_FALSE(session->plan->wantedCountry);
  EXPECT_EQ(session->plan->quiz["skipped_at"], "q0");
}

// A page that is gone is treated differently from one that is covered: no skip plan is made, the
// caller gets false, and the plan signal ends empty.
TEST_F(NopayFlowBQuizTest, APageThatWentBeforeTheFactsCancelsThePickInsteadOfLeavingItWaiting) {
  async::Future<bool> quiz = before();
  world().gone = true;
  session->markStarted(facts());
  world().f.settle();
  ASSERT_TRUE(quiz.isReady());
  EXPECT_FALSE(quiz.value());
  EXPECT_FALSE(quizOpen());
  EXPECT_TRUE(session->planDone());
  EXPECT_FALSE(session->plan);
}

// The facts are never marked here, so the quiz has not opened when the plan is asked for. That
// request settles both sides: the quiz future gives false, and the pick gets a real plan instead
// of an empty optional.
TEST_F(NopayFlowBQuizTest, APickThatAsksForItsPlanWithoutFactsGoesOnWithTheSkipPlan) {
  async::Future<bool> quiz = before();
  async::Future<std::optional<NopayPickPlan>> plan = session->waitForPlan(NopayPickMeasurement{}, NopayQuizMeasure{});
  world().f.settle();
  ASSERT_TRUE(quiz.isReady());
  EXPECT_FALSE(quiz.value());
  EXPECT_FALSE(quizOpen());
  ASSERT_TRUE(plan.isReady());
  EXPECT_TRUE(plan.value().has_value()) << "the pick is not left waiting";
}

// ---- after the connect -----------------------------------------------------------------------

TEST_F(NopayFlowBQuizTest, ASingleConnectAfterAPairWasAskedForTellsSoAfterOneSecond) {
  FlowBWorld& x = world();
  x.engine->shown = running();
  x.engine->shown.entryHome = true;
  session->submit(NopayPickPlan{.pairFirst = true});
  async::Future<void> done = x.flow->onConnected(x.page(), NopayStartResult{.kind = NopayStartResultKind::connected});
  // Only the id is compared, taken from the snack itself so that the test does not repeat its
  // text. Germany is the exit name that running() sets.
  const std::string id = NopaySnack::pairFailedSingle("Germany", true, std::nullopt).id;
  x.screen.tester().pump(900ms);
  EXPECT_FALSE(x.snackShown(id));
  EXPECT_FALSE(done.isReady());
  x.screen.tester().pump(200ms);
  x.f.settle();
  EXPECT_TRUE(done.isReady());
  EXPECT_TRUE(x.snackShown(id));
  const std::vector<Event> shown = x.named("nopay_snackbar_shown");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].props["kind"], id);
}

// Asked for and received agree, so there is nothing to tell. The future must be ready without a
// timed pump, which shows that the one-second delay belongs to the message and not to onConnected
// as a whole.
TEST_F(NopayFlowBQuizTest, ARouteAsAskedForShowsNoMessageAndDoesNotWait) {
  FlowBWorld& x = world();
  x.engine->shown = running();
  session->submit(NopayPickPlan{.pairFirst = true});
  async::Future<void> done =
      x.flow->onConnected(x.page(), NopayStartResult{.kind = NopayStartResultKind::connected, .pair = true});
  x.screen.tester().idle();
  EXPECT_TRUE(done.isReady());
  EXPECT_TRUE(x.named("nopay_snackbar_shown").empty());
}

// The page goes after onConnected was called but before the second is over, so a check made only
// at the call would not be enough; 1100 ms outlasts the delay.
TEST_F(NopayFlowBQuizTest, AMessageDueAfterThePageWentIsNotShown) {
  FlowBWorld& x = world();
  x.engine->shown = running();
  async::Future<void> done =
      x.flow->onConnected(x.page(), NopayStartResult{.kind = NopayStartResultKind::connected, .pair = true});
  x.gone = true;
  x.screen.tester().pump(1100ms);
  x.f.settle();
  EXPECT_TRUE(done.isReady());
  EXPECT_TRUE(x.named("nopay_snackbar_shown").empty());
}

// ---- end -------------------------------------------------------------------------------------

TEST_F(NopayFlowBTest, TheEndedPageOpensOnceAndItsLaterEndsTheEnd) {
  FlowBWorld& x = world();
  x.engine->shown = running();
  x.engine->shown.stage = NopayHomeStage::returnWindow;
  const NopayEndInfo info{.reason = "expired", .usedSeconds = 300};
  async::Future<void> end = x.flow->showEnd(x.page(), info);
  x.f.settle();
  ASSERT_TRUE(x.f.shows(NopayBcEndedPage::kFlowBKey));
  EXPECT_TRUE(x.flow->endPageOpen());
  EXPECT_FALSE(x.flow->endShowing()) << "flow A's own guard stays clear";

  async::Future<void> again = x.flow->showEnd(x.page(), info);
  EXPECT_TRUE(again.isReady());
  x.f.settle();
  EXPECT_EQ(x.named("nopay_end_shown").size(), 1u);

  // This button closes the page, completes the waiting future without an error and clears the
  // guard.
  x.f.tapKey(NopayBcEndedPage::kThinkKey);
  ASSERT_TRUE(end.isReady());
  EXPECT_FALSE(end.hasError());
  EXPECT_FALSE(x.flow->endPageOpen());
  EXPECT_FALSE(x.f.shows(NopayBcEndedPage::kFlowBKey));
  EXPECT_TRUE(x.named("nopay_tap").empty()) << "later leads nowhere";

  // A new end opens the page again.
  x.flow->showEnd(x.page(), info).ignore();
  x.f.settle();
  EXPECT_TRUE(x.f.shows(NopayBcEndedPage::kFlowBKey));
  // Escape is another way out of the page and has to clear the guard too, or the next end would
  // show nothing.
  x.f.escape();
  EXPECT_FALSE(x.flow->endPageOpen());
}

// The keep button has to pass control from the ended page to keepFlow; the first recorded tap with
// the target keep is the proof.
TEST_F(NopayFlowBTest, KeepOnTheEndedPageLeadsIntoTheKeepFlow) {
  FlowBWorld& x = world();
  x.engine->shown = running();
  x.engine->shown.stage = NopayHomeStage::returnWindow;
  x.flow->showEnd(x.page(), NopayEndInfo{.reason = "expired"}).ignore();
  x.f.settle();
  x.f.tapKey(NopayBcEndedPage::kKeepKey);
  const std::vector<Event> taps = x.named("nopay_tap");
  ASSERT_FALSE(taps.empty());
  EXPECT_EQ(taps[0].props["target"], "keep") << "the keep flow took the keep";
  EXPECT_FALSE(x.flow->keepFlow->preferTrial()) << "keep asks for no trial";
}

// ---- warnings and sign-in words --------------------------------------------------------------

TEST_F(NopayFlowBTest, OnlySignedInUsersAndBonusHoldersGetTheTimeWarning) {
  struct Case {
    const char* name;
    bool signedIn;
    bool bonus;
    bool warned;
  };
  const std::vector<Case> cases = {
      {"a guest without the bonus", false, false, false},
      {"a guest with the bonus", false, true, true},
      {"a signed-in user", true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The reference is taken inside the loop because the world is replaced at the end of each
    // round; one kept from an earlier round would dangle.
    FlowBWorld& x = world();
    x.engine->shown = running(c.signedIn, c.bonus);
    x.flow->warning(x.page(), 45).ignore();
    x.f.settle();
    EXPECT_EQ(x.f.shows(NopayLastMinuteBody::kKey), c.warned);
    if (c.warned) x.f.escape();
    // The next case starts without sheets or events left from this one, and the world built after
    // the last case is dropped in TearDown.
    w.reset();
    w.emplace();
  }
}

// The time left goes into the pill as minutes and seconds: 125 seconds are 2 minutes and 5
// seconds, so 02:05.
TEST_F(NopayFlowBTest, TheSignInWordsAreFlowBsWithTheTimeLeft) {
  FlowBWorld& x = world();
  x.engine->shown = running();
  const NopaySigninCopy copy = x.flow->_b9(x.f.texts());
  EXPECT_EQ(copy.body, npBcTr(x.f.texts(), "b9_text"));
  EXPECT_NE(copy.body, "nopay.a2c.b9_text") << "the key has its text";
  EXPECT_EQ(copy.pill, npBcTr(x.f.texts(), "b9_chip", {{"time", "02:05"}}));
  // The comparison above uses the same lookup on both sides and would pass even if the text had no
  // place for the time, so the digits are looked for as well.
  EXPECT_NE(copy.pill->find("02:05"), std::string::npos);
  const std::vector<Event> screens = x.named("nopay_screen_shown");
  // Counted before _b9 is called again below, so the one event belongs to the first call.
  ASSERT_EQ(screens.size(), 1u);
  EXPECT_EQ(screens[0].props, (json::Json{{"screen", "B9"}}));

  x.engine->shown.remainingSeconds.reset();
  EXPECT_NE(x.flow->_b9(x.f.texts()).pill->find("00:00"), std::string::npos) << "no time left counts as 0";
}

// The sheet is opened by keepFlow and not by the flow B controller, so this shows that the
// controller's words reach it there.
TEST_F(NopayFlowBTest, TheKeepFlowsSignInSheetShowsFlowBsWords) {
  FlowBWorld& x = world();
  x.engine->shown = running();
  x.flow->keepFlow->signInForBonus(x.page()).ignore();
  x.f.settle();
  ASSERT_TRUE(x.f.shows(NopaySigninBody::kKey));
  EXPECT_TRUE(x.f.showsText(npBcTr(x.f.texts(), "b9_text")));
  int b9 = 0;
  // Other screens may be recorded under the same event name, so only B9 is counted; an event
  // without a screen counts as none.
  for (const Event& e : x.named("nopay_screen_shown")) b9 += e.props.value("screen", "") == "B9" ? 1 : 0;
  EXPECT_EQ(b9, 1) << "flow B's sign-in screen is recorded once per sheet";
  x.f.escape();
}

}  // namespace
}  // namespace korvel::app
