// Flow A's controller on virtual time over a scripted engine: a start from the offer through
// the picking page to its result, the reaction to each kind of result, the guards against a
// second start, warning or end, the last-minute and ended pages and what their answers lead
// to, the ring and card by stage, and the keep of a guest on a TV.

#include "app/features/nopay/screens/flow_a/nopay_flow_a.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/features/nopay/api/client/nopay_error.h"
#include "app/features/nopay/flow_bc/page_top/tests/page_fixture.h"
#include "app/features/nopay/home/dialogs/nopay_dialogs.h"
#include "app/features/nopay/screens/ended/nopay_ended_page.h"
#include "app/features/nopay/screens/last_minute/nopay_last_minute_sheet.h"
#include "app/features/nopay/screens/sheets/nopay_unavailable_sheet.h"
#include "app/features/nopay/screens/sheets/tests/sheet_fixture.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"

namespace korvel::app {
namespace {

using namespace nopay_sheet_testing;
using Kind = NopayStartResultKind;
using Stage = NopayHomeStage;

// A scripted engine whose start, offer check and turn-on the test holds or answers.
class FlowEngine final : public engine_testing::ScriptedNopayEngine {
 public:
  // The arguments of one start call, kept so a test can compare the attempt ids of a first start
  // and its repeat.
  struct Start {
    std::string attemptId;
    bool otherVpnAccepted = false;
  };

  // Picks its answer in a fixed order: startError first, then the front of results, then a future
  // that stays open until the test completes it.
  async::Future<NopayStartResult> start(std::string attemptId, bool otherVpnAccepted) override {
    // Recorded before the outcome is chosen, so a start that fails still counts in starts.
    starts.push_back({std::move(attemptId), otherVpnAccepted});
    if (startError) {
      async::Completer<NopayStartResult> failed;
      failed.completeError(startError);
      return failed.future();
    }
    if (!results.empty()) {
      NopayStartResult next = results.front();
      results.erase(results.begin());
      return async::makeReadyFuture(std::move(next));
    }
    // A fresh completer for each held start; a test completes the latest one, and only after the
    // start has reached the engine, as pending is empty before that.
    pending = async::Completer<NopayStartResult>();
    return pending->future();
  }
  // With early empty the flow goes on to start(); a refusal placed there ends the attempt before
  // start() is called.
  async::Future<std::optional<NopayStartResult>> ensureOffer() override { return async::makeReadyFuture(early); }
  async::Future<bool> turnOn() override {
    ++turnOns;
    return async::makeReadyFuture(turnOnAnswer);
  }
  async::Future<void> turnOff() override {
    ++turnOffs;
    return async::makeReadyFuture();
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const Event& e : events) out.push_back(e.name);
    return out;
  }

  // Answered in order; once used up a start waits for `pending`.
  std::vector<NopayStartResult> results;
  std::optional<async::Completer<NopayStartResult>> pending;
  // Unlike results this is not used up: it fails each start until the test sets it back to null.
  std::exception_ptr startError;
  std::optional<NopayStartResult> early;
  // What turnOn() reports; the call is counted in turnOns whether the answer is true or false.
  bool turnOnAnswer = true;
  std::vector<Start> starts;
  int turnOns = 0;
  int turnOffs = 0;
};

// Flow A with its keep and bonus sign-in recorded instead of run (they belong to the keep
// flow); everything else is flow A's own.
class RecordingFlow final : public NopayFlowA {
 public:
  using NopayFlowA::NopayFlowA;

  struct Kept {
    bool preferTrial;
    NpRegisterReason reason;
  };

  // Notes the arguments and completes at once, so the step that led here can finish without a
  // checkout. With realKeep set the base class runs instead and nothing is added to kept.
  async::Future<void> keep(NopayPage page, bool preferTrial, NpRegisterReason reason) override {
    if (realKeep) return NopayFlowA::keep(std::move(page), preferTrial, reason);
    kept.push_back({preferTrial, reason});
    return async::makeReadyFuture();
  }
  async::Future<void> signIn(NopayPage) override {
    ++signIns;
    return async::makeReadyFuture();
  }

  bool realKeep = false;
  std::vector<Kept> kept;
  int signIns = 0;
};

// Takes the ended view of the page fixture and overrides stage, time left, look and exit; the
// other fields keep the fixture's values, so a test that depends on one of them sets it itself.
NopayHomeView at(Stage stage, std::int64_t left = 300) {
  NopayHomeView v = nopay_page_testing::endedView();
  v.stage = stage;
  v.remainingSeconds = left;
  v.look = NopayTunnelLook::connected;
  v.exit = {.country = "DE", .countryName = "Germany", .cityName = "Frankfurt"};
  return v;
}

class NopayFlowATest : public ::testing::Test {
 protected:
  // The lambdas read own, tv and gone through this when they are called, so a test can change
  // those members after the flow was built. The callbacks are filled before the flow is
  // constructed with them.
  NopayFlowATest() {
    f.showHome();
    callbacks.openSignIn = [this](bool signUp) { signIns.push_back(signUp); };
    callbacks.ownServiceCount = [this] { return own; };
    flow = std::make_shared<RecordingFlow>(engine, callbacks,
                                           NopayFlowOptions{.tvMode = [this] { return tv; }});
    page = [this]() -> ui::BuildContext* { return gone ? nullptr : &f.home(); };
  }

  // The name of the route on top of the navigator; "/" is the home page, which the tests use to
  // tell that no page or sheet route was left open.
  std::string topRoute() { return ui::Navigator::of(f.home()).currentRoute()->settings().name; }
  std::size_t count(const std::string& name) const { return engine->named(name).size(); }

  // Declared before f because members are initialized in declaration order and the fixture is
  // built from the tester; destruction runs the other way round.
  ui::WidgetTester tester{ui::WidgetTesterOptions{.size = {400, 720}}};
  SheetFixture f{tester, screen_testing::shippedTexts("en")};
  std::shared_ptr<FlowEngine> engine = std::make_shared<FlowEngine>();
  NopayHomeCallbacks callbacks;
  // Filled by the openSignIn callback, true for the sign-up side. It is separate from the flow's
  // own signIns, which counts calls of the bonus sign-in.
  std::vector<bool> signIns;
  int own = 0;
  bool tv = false;
  bool gone = false;
  std::shared_ptr<RecordingFlow> flow;
  NopayPage page;
};

// No result is scripted, so the engine's start stays pending and the test can look at the flow in
// the middle of it before it completes the start by hand.
TEST_F(NopayFlowATest, AStartShowsThePickingPageWhileItRunsAndClosesItWithTheResult) {
  engine->shown = at(Stage::offer);
  async::Future<void> started = flow->startTapped(page, NpTarget::ring);
  f.settle();
  ASSERT_EQ(engine->starts.size(), 1u);
  EXPECT_FALSE(engine->starts[0].otherVpnAccepted);
  EXPECT_TRUE(flow->starting());
  EXPECT_TRUE(flow->pickingOpen());
  EXPECT_EQ(topRoute(), "Nopay Picking Page");
  const std::vector<std::string> names = engine->names();
  // Must be an ASSERT: the next check reads three entries from the front, which would run past the
  // end of a shorter list.
  ASSERT_GE(names.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 3),
            (std::vector<std::string>{"nopay_tap", "nopay_disclosure_shown", "nopay_disclosure_accepted"}))
      << "flow A shows no separate disclosure step";

  // A second tap during the start does nothing, not even its tap event.
  const std::size_t events = engine->events.size();
  // The number of events is taken just before this tap, so even a single event recorded by it
  // would show.
  flow->startTapped(page).ignore();
  f.settle();
  EXPECT_EQ(engine->events.size(), events);
  EXPECT_EQ(engine->starts.size(), 1u);

  engine->pending->complete(NopayStartResult{.kind = Kind::connected});
  f.settle();
  EXPECT_TRUE(started.isReady());
  EXPECT_FALSE(flow->starting());
  EXPECT_FALSE(flow->pickingOpen());
  EXPECT_EQ(topRoute(), "/");
  EXPECT_EQ(engine->named("nopay_screen_shown").back().props["screen"], "A4");
}

// Closing the picking page does not cancel the start: the engine's answer is still pending, so the
// page can be opened again and has to go away when the answer comes.
TEST_F(NopayFlowATest, ThePickingPageReopenedAfterACollapseClosesWithTheStartToo) {
  engine->shown = at(Stage::offer);
  flow->startTapped(page).ignore();
  f.settle();
  ASSERT_TRUE(flow->pickingOpen());
  // The row while the page is open pushes no second page.
  engine->shown = at(Stage::picking);
  flow->rowTapped(page);
  f.settle();
  // Collapses the page while the start is held; one pop has to be enough for pickingOpen to turn
  // false, which also shows that the row tap stacked nothing on it.
  ui::Navigator::of(f.home()).pop();
  f.settle();
  EXPECT_FALSE(flow->pickingOpen());
  // In the picking stage a ring tap brings the page back instead of starting a second attempt.
  flow->ringTapped(page).ignore();
  f.settle();
  EXPECT_TRUE(flow->pickingOpen());
  EXPECT_EQ(topRoute(), "Nopay Picking Page");

  engine->pending->complete(NopayStartResult{.kind = Kind::cancelled});
  f.settle();
  EXPECT_FALSE(flow->pickingOpen());
  EXPECT_EQ(topRoute(), "/");
}

// The failure has to reach the caller's future and also undo the flow's state, since a guard left
// set would swallow each later tap.
TEST_F(NopayFlowATest, AStartThatFailsClearsItsGuardAndPassesTheFailureOn) {
  engine->shown = at(Stage::offer);
  engine->startError = std::make_exception_ptr(std::runtime_error("boom"));
  async::Future<void> started = flow->startTapped(page);
  f.settle();
  ASSERT_TRUE(started.isReady());
  EXPECT_TRUE(started.hasError());
  started.ignore();
  EXPECT_FALSE(flow->starting());
  EXPECT_FALSE(flow->pickingOpen());
  // startError wins over results, so it has to be cleared before the scripted busy answer can be
  // used. The failed start was recorded too, which makes the total two.
  engine->startError = nullptr;
  engine->results = {{.kind = Kind::busy}};
  flow->startTapped(page).ignore();
  f.settle();
  EXPECT_EQ(engine->starts.size(), 2u) << "the guard never stays set";
}

// The tap is recorded although the page lookup gives null; the flow then stops before the engine
// is asked, and starting() is false again.
TEST_F(NopayFlowATest, AStartFromAPageThatIsGoneDoesNothing) {
  engine->shown = at(Stage::offer);
  gone = true;
  flow->startTapped(page).ignore();
  f.settle();
  EXPECT_TRUE(engine->starts.empty());
  EXPECT_FALSE(flow->starting());
  EXPECT_EQ(count("nopay_tap"), 1u);
}

struct QuietCase {
  const char* name;
  NopayStartResult result;
  Stage stage;
  // The events the reaction records after the start's own (name, then the props checked).
  std::vector<std::pair<std::string, json::Json>> recorded;
};

// Runs five results through the same start and compares what is recorded after it. The offline
// case carries a server error on purpose: the stage decides there, so the offline reason is
// recorded and no sheet opens.
TEST_F(NopayFlowATest, ResultsThatShowNoSheetRecordTheirEvents) {
  const std::vector<QuietCase> cases = {
      {"unreachable",
       {.kind = Kind::unreachable},
       Stage::apiDown,
       {{"nopay_screen_shown", {{"screen", "A13"}, {"state", "api_unreachable"}}},
        {"nopay_unavailable_shown", {{"reason", "api_unreachable"}}}}},
      {"busy", {.kind = Kind::busy}, Stage::offer, {{"nopay_error", {{"where", "start"}, {"err_code", "already_running"}}}}},
      {"pick failed", {.kind = Kind::pickFailed}, Stage::failed, {{"nopay_screen_shown", {{"screen", "A10"}}}}},
      {"cancelled", {.kind = Kind::cancelled}, Stage::offer, {}},
      {"refused offline",
       {.kind = Kind::refused, .error = NopayError(NopayErrorCode::serverError)},
       Stage::offline,
       {{"nopay_screen_shown", {{"screen", "A13"}, {"state", "offline"}}}, {"nopay_unavailable_shown", {{"reason", "offline"}}}}},
  };
  for (const QuietCase& c : cases) {
    SCOPED_TRACE(c.name);
    engine->events.clear();
    engine->shown = at(Stage::offer);
    engine->results = {c.result};
    // Set before the tap because the scripted result is ready at once; the flow's reaction then
    // already finds the stage that belongs to the result.
    engine->shown.stage = c.stage;
    async::Future<void> started = flow->startTapped(page);
    f.settle();
    ASSERT_TRUE(started.isReady());
    EXPECT_EQ(topRoute(), "/") << "no sheet";
    // Skips the three events that open each start: the tap, the disclosure shown and the
    // disclosure accepted. For the cancelled case nothing may be left after them.
    std::vector<Event> after(engine->events.begin() + 3, engine->events.end());
    ASSERT_EQ(after.size(), c.recorded.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
      EXPECT_EQ(after[i].name, c.recorded[i].first);
      // Compares only the listed properties, so an event may carry more. A missing one reads as a
      // null Json and differs from the expected string.
      for (const auto& [k, v] : c.recorded[i].second.items()) EXPECT_EQ(after[i].props.value(k, json::Json()), v) << k;
    }
  }
}

// Neither code maps to an unavailable kind, which the first assertion pins down, so the flow has
// to choose by the code itself: serverError shows the later sheet, disabled shows none.
TEST_F(NopayFlowATest, ARefusalOfNoKindShowsTheLaterSheetUnlessItsActionHidesTheCard) {
  for (const auto& [code, sheet] : std::vector<std::pair<NopayErrorCode, bool>>{
           {NopayErrorCode::serverError, true}, {NopayErrorCode::disabled, false}}) {
    SCOPED_TRACE(std::string(wireName(code)));
    ASSERT_EQ(nopayUnavailableFor(NopayError(code)), std::nullopt);
    engine->events.clear();
    engine->shown = at(Stage::offer);
    // The refusal comes from the offer check, not from start(), so the engine's list of starts has
    // to stay empty in both rounds.
    engine->early = NopayStartResult{.kind = Kind::refused, .error = NopayError(code)};
    async::Future<void> started = flow->startTapped(page);
    f.settle();
    const std::vector<Event> errors = engine->named("nopay_error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].props["err_code"], "refused");
    EXPECT_EQ(errors[0].props.value("error_detail", ""), std::string(wireName(code)));
    EXPECT_EQ(f.shows(NopayUnavailableBody::kPrimaryKey), sheet);
    // The start lasts as long as its sheet; tapping outside closes the sheet and lets the future
    // complete, which the next check relies on.
    if (sheet) f.tapOutside();
    EXPECT_TRUE(started.isReady());
    EXPECT_FALSE(flow->starting());
    EXPECT_TRUE(engine->starts.empty()) << "a refusal of the offer check starts nothing";
  }
  engine->early.reset();
}

// The two results are used up in order: otherVpn opens the sheet, and the tap on continue leads to
// the second start, which gets connected. Keeping the attempt id makes it a repeat and not a new
// attempt.
TEST_F(NopayFlowATest, RetryOnTheOtherVpnSheetStartsAgainWithTheSameAttemptAndTheOtherVpnAccepted) {
  engine->shown = at(Stage::offer);
  engine->results = {{.kind = Kind::otherVpn}, {.kind = Kind::connected, .pair = true}};
  async::Future<void> started = flow->startTapped(page);
  f.settle();
  ASSERT_EQ(engine->starts.size(), 1u);
  f.tapKey(NopayUnavailableBody::kOtherVpnContinueKey);
  ASSERT_EQ(engine->starts.size(), 2u);
  EXPECT_EQ(engine->starts[1].attemptId, engine->starts[0].attemptId);
  EXPECT_TRUE(engine->starts[1].otherVpnAccepted);
  // The pair's snackbar comes a second after the screen event: the start is over after it.
  EXPECT_EQ(engine->named("nopay_screen_shown").back().props["screen"], "A4b");
  EXPECT_FALSE(started.isReady());
  // Moves virtual time by 1100 ms, just past the one second before the snackbar; without this the
  // future would stay open.
  tester.pump(std::chrono::milliseconds(1100));
  f.settle();
  EXPECT_TRUE(started.isReady());
}

// The repeat keeps the attempt id but not an acceptance: otherVpnAccepted stays false, as agreeing
// to the permission says nothing about another VPN. Busy as the second result ends the run without
// a further sheet.
TEST_F(NopayFlowATest, AcceptingThePermissionDialogRunsTheSameAttemptAgain) {
  engine->shown = at(Stage::offer);
  engine->results = {{.kind = Kind::permissionDenied}, {.kind = Kind::busy}};
  flow->startTapped(page).ignore();
  f.settle();
  f.tapKey(NopayDialogs::kPermRetryKey);
  ASSERT_EQ(engine->starts.size(), 2u);
  EXPECT_EQ(engine->starts[1].attemptId, engine->starts[0].attemptId);
  EXPECT_FALSE(engine->starts[1].otherVpnAccepted);
}

// One warning: the seconds left, whether the bonus was already granted, and whether a sheet is
// expected.
struct WarningCase {
  std::int64_t left;
  bool bonus;
  bool sheet;
};

TEST_F(NopayFlowATest, WarningsShowTheEarlySheetOnceAndTheLastMinuteSheetEachTime) {
  engine->shown = at(Stage::running);
  // The steps share one flow, so their order matters. With the bonus granted, 601 seconds is too
  // early, 61 shows the early sheet and 120 does not show it again; 60 and 45 show the last-minute
  // sheet each time, and 300 shows none.
  const std::vector<WarningCase> steps = {
      {601, true, false}, {61, true, true}, {120, true, false}, {60, true, true}, {45, false, true}, {300, false, false}};
  for (const WarningCase& c : steps) {
    SCOPED_TRACE(c.left);
    engine->shown.bonusGranted = c.bonus;
    engine->shown.remainingSeconds = c.left;
    async::Future<void> warned = flow->warning(page, c.left);
    f.settle();
    EXPECT_EQ(f.shows(NopayLastMinuteBody::kKey), c.sheet);
    EXPECT_EQ(flow->lastMinuteOpen(), c.sheet);
    if (c.sheet) {
      // A second warning over the open sheet shows nothing more.
      flow->warning(page, 30).ignore();
      f.settle();
      // Closes the sheet with its later answer, which completes the first warning's future and
      // clears lastMinuteOpen for the next step.
      f.tapKey(NopayLastMinuteBody::kLaterKey);
    }
    EXPECT_TRUE(warned.isReady());
    EXPECT_FALSE(flow->lastMinuteOpen());
  }
  // The openings at 61, 60 and 45 seconds; the extra warnings sent over an open sheet add none.
  EXPECT_EQ(count("nopay_sheet_opened"), 3u);
}

// The keep answer completes at once in the recording flow, so the second warning finds no sheet
// open and can show its own for the sign-in answer.
TEST_F(NopayFlowATest, TheLastMinuteSheetsAnswersLeadToKeepAndToTheBonusSignIn) {
  engine->shown = at(Stage::running, 50);
  flow->warning(page, 50).ignore();
  f.settle();
  f.tapKey(NopayLastMinuteBody::kKeepKey);
  ASSERT_EQ(flow->kept.size(), 1u);
  EXPECT_FALSE(flow->kept[0].preferTrial);
  EXPECT_EQ(flow->kept[0].reason, NpRegisterReason::keep);

  flow->warning(page, 40).ignore();
  f.settle();
  ASSERT_TRUE(f.shows(NopayLastMinuteBody::kSigninKey));
  f.tapKey(NopayLastMinuteBody::kSigninKey);
  EXPECT_EQ(flow->signIns, 1);
  EXPECT_FALSE(flow->lastMinuteOpen());
}

// Once means while it is open: the same flow shows the page again in each of the four rounds,
// after the round before has closed it.
TEST_F(NopayFlowATest, TheEndedPageShowsOnceAndItsAnswersLeadToKeepTrialOrTheBonus) {
  struct EndCase {
    const char* key;
    std::size_t kept;
    bool preferTrial;
    int signIns;
  };
  // The keep and week answers both end in keep() and differ only in preferTrial; the bonus answer
  // goes to the sign-in, and closing leads to neither.
  const std::vector<EndCase> cases = {{NopayEndedPage::kKeepKey, 1, false, 0},
                                      {NopayEndedPage::kWeekKey, 1, true, 0},
                                      {NopayEndedPage::kBonusKey, 0, false, 1},
                                      {NopayEndedPage::kCloseKey, 0, false, 0}};
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.key);
    // The records are cleared and the view is built anew in each round, so the counts below belong
    // to this answer alone.
    flow->kept.clear();
    flow->signIns = 0;
    engine->shown = nopay_page_testing::endedView();
    engine->shown.prices = nopay_page_testing::gatewayPrices();
    engine->shown.bonusAvailable = true;
    async::Future<void> ended = flow->showEnd(page, NopayEndInfo{.reason = "expired"});
    f.settle();
    ASSERT_EQ(topRoute(), "Nopay Ended Page");
    EXPECT_TRUE(flow->endShowing());
    // A second end and a warning while the page is open are ignored.
    flow->showEnd(page, NopayEndInfo{.reason = "expired"}).ignore();
    flow->warning(page, 30).ignore();
    f.settle();
    EXPECT_FALSE(f.shows(NopayLastMinuteBody::kKey));
    ASSERT_TRUE(f.shows(c.key));
    f.tapKey(c.key);
    EXPECT_TRUE(ended.isReady());
    EXPECT_FALSE(flow->endShowing());
    EXPECT_EQ(topRoute(), "/");
    ASSERT_EQ(flow->kept.size(), c.kept);
    // The closing and bonus answers leave kept empty, so its first entry may be read only when one
    // is expected.
    if (c.kept) {
      EXPECT_EQ(flow->kept[0].preferTrial, c.preferTrial);
    }
    EXPECT_EQ(flow->signIns, c.signIns);
  }
}

// Walks one flow through the stages in turn. The counters are not reset in between, so each
// expected number includes the taps before it.
TEST_F(NopayFlowATest, TheRingAndTheCardActByStage) {
  // Running: the ring asks before it turns the VPN off.
  engine->shown = at(Stage::running, 200);
  flow->ringTapped(page).ignore();
  f.settle();
  // The stop is a two-step action: only the dialog's confirm button makes the flow call turnOff().
  f.tapKey(NopayDialogs::kStopVpnConfirmKey);
  EXPECT_EQ(engine->turnOffs, 1);
  EXPECT_EQ(count("nopay_stop_tapped"), 1u);

  // VPN off: the ring and the card turn it on again.
  engine->shown = at(Stage::vpnOff, 200);
  flow->ringTapped(page).ignore();
  flow->ctaTapped(page).ignore();
  f.settle();
  EXPECT_EQ(engine->turnOns, 2);

  // A refused turn-on without a system-extension issue shows the later sheet.
  engine->turnOnAnswer = false;
  flow->ctaTapped(page).ignore();
  f.settle();
  EXPECT_TRUE(f.shows(NopayUnavailableBody::kPrimaryKey));
  f.tapOutside();

  // Picking and hidden: the card does nothing; running and the return window: keep.
  for (const Stage stage : {Stage::picking, Stage::hidden}) {
    engine->shown = at(stage);
    flow->ctaTapped(page).ignore();
  }
  f.settle();
  EXPECT_TRUE(flow->kept.empty());
  EXPECT_TRUE(engine->starts.empty());
  for (const Stage stage : {Stage::running, Stage::returnWindow}) {
    engine->shown = at(stage);
    flow->ctaTapped(page).ignore();
  }
  f.settle();
  // One keep from the running stage and one from the return window, as kept was still empty after
  // the loop before.
  EXPECT_EQ(flow->kept.size(), 2u);
}

// The events are cleared in each round so that the one tap found is this round's, while starts
// adds up to three over the three stages. The busy result leaves no sheet behind to cover the next
// round's tap.
TEST_F(NopayFlowATest, AFailedStageRetriesWithTheRetryTarget) {
  for (const Stage stage : {Stage::failed, Stage::offline, Stage::apiDown}) {
    engine->events.clear();
    engine->shown = at(stage);
    engine->results = {{.kind = Kind::busy}};
    flow->ringTapped(page).ignore();
    f.settle();
    const std::vector<Event> taps = engine->named("nopay_tap");
    ASSERT_EQ(taps.size(), 1u);
    EXPECT_EQ(taps[0].props["target"], "retry");
  }
  EXPECT_EQ(engine->starts.size(), 3u);
}

TEST_F(NopayFlowATest, TheOffEngineRingDoesNothingAndItsStartEndsBusy) {
  // Needs a flow of its own because the fixture's flow is bound to the scripted engine; it shares
  // the fixture's callbacks and page.
  auto off = std::make_shared<RecordingFlow>(std::make_shared<NopayEngineOff>(), callbacks);
  off->ringTapped(page).ignore();
  f.settle();
  EXPECT_EQ(topRoute(), "/");
  async::Future<void> started = off->startTapped(page);
  f.settle();
  EXPECT_TRUE(started.isReady());
  EXPECT_FALSE(started.hasError());
  EXPECT_EQ(topRoute(), "/");
}

TEST_F(NopayFlowATest, AGuestOnATvIsSentToTheSignInPageInsteadOfTheCheckout) {
  // The recording stub would stop short of the TV check, so the base class's keep has to run here.
  flow->realKeep = true;
  tv = true;
  engine->shown = at(Stage::running, 120);
  flow->keep(page, false, NpRegisterReason::keep).ignore();
  f.settle();
  // One call with false: the opener is asked for the login side, not the sign-up side.
  EXPECT_EQ(signIns, (std::vector<bool>{false}));
  ASSERT_EQ(count("nopay_tap"), 1u);
  EXPECT_EQ(engine->named("nopay_tap")[0].props["target"], "keep");
}

TEST_F(NopayFlowATest, TheKeepOfferAfterTheBonusComesOnceAndNotWithAnOwnService) {
  engine->shown = at(Stage::running, 400);
  engine->shown.signedIn = true;
  // An own service suppresses the offer without using it up: with own back at 0 the next call
  // still shows the sheet, and only the call after that finds it spent.
  own = 1;
  flow->promptKeepAfterBonus(page).ignore();
  f.settle();
  EXPECT_FALSE(f.shows(NopayLastMinuteBody::kKey));
  own = 0;
  flow->promptKeepAfterBonus(page).ignore();
  f.settle();
  ASSERT_TRUE(f.shows(NopayLastMinuteBody::kKeepKey));
  f.tapKey(NopayLastMinuteBody::kKeepKey);
  ASSERT_EQ(flow->kept.size(), 1u);
  // The reason differs from that of a plain last-minute keep, so the prompt after the bonus can be
  // told apart.
  EXPECT_EQ(flow->kept[0].reason, NpRegisterReason::bonus);
  flow->promptKeepAfterBonus(page).ignore();
  f.settle();
  EXPECT_FALSE(f.shows(NopayLastMinuteBody::kKey));
}

TEST_F(NopayFlowATest, TheTrialRowAndChangeCountryRecordTheirTaps) {
  engine->shown = at(Stage::offer);
  // With this issue set, the change-country tap records an error with its detail and opens no
  // page. The later at() builds a new view and so drops the issue before the row is tapped.
  engine->shown.sysextIssue = "sysext_approval";
  flow->changeCountry(page).ignore();
  f.settle();
  const std::vector<Event> errors = engine->named("nopay_error");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].props.value("error_detail", ""), "card_open_settings");
  EXPECT_EQ(topRoute(), "/") << "no change-location page";

  engine->shown = at(Stage::running);
  flow->rowTapped(page);
  EXPECT_EQ(engine->named("nopay_tap").back().props["target"], "trial_row");
  EXPECT_EQ(topRoute(), "/") << "the row reopens only the picking page";
}

TEST(NopayQuizMayOpenTest, OnlyFromTheTopmostRoute) {
  // This test has no fixture class, so it builds its own tester, which must come before the sheet
  // fixture that uses it.
  ui::WidgetTester tester{ui::WidgetTesterOptions{.size = {400, 720}}};
  SheetFixture f{tester, screen_testing::shippedTexts("en")};
  f.showHome();
  EXPECT_TRUE(nopayQuizMayOpen(f.home())) << "no enclosing page route";
}

}  // namespace
}  // namespace korvel::app
