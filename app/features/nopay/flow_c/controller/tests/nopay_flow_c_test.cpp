// Flow C's controller on virtual time over a scripted engine: the test drive page after the
// connect (once), its keep and sign-in actions, the gate or the ended page at the end, the
// gate's choices, the sign-in that leads to the second stage with its messages, page and keep
// offer, the card's button and country link, the time warnings, and the guards against
// running a start or an end twice.

#include "app/features/nopay/flow_c/controller/nopay_flow_c.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/features/nopay/flow_bc/ended/nopay_bc_ended_page.h"
#include "app/features/nopay/flow_bc/live/nopay_bc_view.h"
#include "app/features/nopay/flow_bc/page_top/tests/page_fixture.h"
#include "app/features/nopay/flow_c/checks/nopay_c_checks_page.h"
#include "app/features/nopay/flow_c/gate/nopay_c_gate_page.h"
#include "app/features/nopay/screens/last_minute/nopay_last_minute_sheet.h"
#include "app/features/nopay/screens/sheets/tests/sheet_fixture.h"
#include "app/features/nopay/settings/server_settings/nopay_change_location_opener.h"
#include "app/features/nopay/snackbars/nopay_snackbars.h"
#include "app/features/nopay/ui/texts/nopay_texts.h"
#include "platform/toolkit/ui/widgets/overlay/snack_bar.h"

namespace korvel::app {
namespace {

using namespace nopay_sheet_testing;
using Stage = NopayHomeStage;

// An engine whose starts the test answers.
class FlowEngine final : public engine_testing::ScriptedNopayEngine {
 public:
  // Each start stays open until the test completes its entry in `starts`; the attempt id at the
  // same index belongs to it.
  async::Future<NopayStartResult> start(std::string attemptId, bool) override {
    attempts.push_back(std::move(attemptId));
    starts.emplace_back();
    return starts.back().future();
  }
  std::vector<std::string> attempts;
  std::vector<async::Completer<NopayStartResult>> starts;
};

// The flow B/C kit's second stage, answered by the test; the answer also sets the view the
// engine shows afterwards.
class ScriptedKit final : public NopayBcKit {
 public:
  // The tests put the flow B/C part straight into the engine's view, so the kit has none to give.
  std::shared_ptr<const NopayBcView> homeView(NopayFlow, std::optional<std::int64_t>) override { return nullptr; }
  // Stays pending until answerStage2, which lets a test look at the state, or take the page away,
  // while the resume is under way.
  async::Future<bool> resumeStage2() override {
    ++resumes;
    pending.emplace_back();
    return pending.back().future();
  }
  void dispose() override {}
  int resumes = 0;
  std::vector<async::Completer<bool>> pending;
};

// A guest's flow C test drive on `stage` with `ladder` as its ladder stage.
NopayHomeView flowC(Stage stage, int ladder, std::optional<std::int64_t> left = 200) {
  // The numbers agree with each other: 5 minutes is a stage of 300 seconds, of which 200 are left
  // unless the test says otherwise. signedIn, bonusAvailable and stage2Offered are not set here;
  // tests that depend on them change them through with and withBc.
  NopayHomeView v;
  v.flow = NopayFlow::c;
  v.stage = stage;
  v.remainingSeconds = left;
  v.exit = NopayPlace{.country = "DE", .countryName = "Germany", .cityName = "Frankfurt"};
  v.homeCountryName = "Turkey";
  v.homeCountryCode = "TR";
  v.minutes = 5;
  auto bc = std::make_shared<NopayBcView>();
  bc->flow = NopayFlow::c;
  bc->stage = ladder;
  bc->stageSeconds = 300;
  bc->minutes = 5;
  bc->stage2Minutes = 20;
  v.bcView = std::move(bc);
  return v;
}

template <class F>
NopayHomeView with(NopayHomeView v, F change) {
  change(v);
  return v;
}
template <class F>
NopayHomeView withBc(NopayHomeView v, F change) {
  // Copies of a view share one bcView, so the change goes into a fresh copy. Editing it in place
  // would also alter the view the case was derived from. The view must have a bcView.
  auto bc = std::make_shared<NopayBcView>(*v.bcView);
  change(*bc);
  v.bcView = std::move(bc);
  return v;
}

NopayEndInfo ended(std::string reason) { return NopayEndInfo{.reason = std::move(reason)}; }

struct SignInCall {
  std::optional<LoginAutoStart> provider;
  bool signUp = false;
};

class NopayFlowCTest : public ::testing::Test {
 protected:
  NopayFlowCTest()
      : tester(ui::WidgetTesterOptions{.size = {480, 2000}}), f(tester, screen_testing::shippedTexts("en")) {
    // Set before showHome, which builds the root through it. The controller's messages need both
    // wrappers: the localizations for their text and the messenger to appear on.
    f.showRoot = [this](ui::WidgetPtr root) {
      tester.pumpWidget(ui::Localizations::create(
          {.localizations = texts, .child = ui::SnackBarMessenger::create({.child = std::move(root)})}));
    };
    f.showHome();
    makeFlow();
  }

  // Builds a new controller on the same engine and kit. Tests that loop over buttons call it each
  // round, so guards and the keep flow start anew; the counters and pending lists of the fixture
  // are not reset.
  void makeFlow() {
    NopayHomeCallbacks callbacks{.ownServiceCount = [] { return 0; }};
    NopayFlowOptions options{
        .keepInputs =
            [this](NopayKeepFlow::Inputs& in) {
              // The keep run ends at once: no account is reachable from these tests.
              in.captureScope = [this]() -> AccountRequestScope {
                // Counting here makes keepRuns the number of times a keep run got as far as asking
                // for the account, which shows that flow A's keep was reached.
                ++keepRuns;
                throw std::runtime_error("no account in this test");
              };
              in.hasAccessToken = [] { return false; };
            },
        .tvMode = [] { return false; },
        .newAttemptId = [this] { return "attempt-" + std::to_string(++attemptCount); }};
    // The seams read the fixture's members when called, not when built, so a test can drop the kit
    // after the controller exists.
    NopayFlowCSeams seams{
        .kit = [this]() -> std::shared_ptr<NopayBcKit> { return kit; },
        .endSeen =
            [this] {
              // Every report stays open until seeEnd or an error from the test, which separates
              // the paths that wait for it from those that only send it.
              ++endSeens;
              endSeenPending.emplace_back();
              return endSeenPending.back().future();
            },
        .signInPage = [this](ui::BuildContext&, std::optional<LoginAutoStart> provider,
                             bool signUp) -> async::Future<void> {
          // Records the request and opens no route, so the top route stays as it was while a
          // sign-in is pending.
          signIns.push_back({provider, signUp});
          signInPending.emplace_back();
          return signInPending.back().future();
        }};
    flow = std::make_shared<NopayFlowC>(engine, callbacks, options, seams);
  }

  NopayPage page() {
    // homeGone makes the handle give null as if the page were gone, while the real home stays in
    // the tree for the test to inspect.
    return [this]() -> ui::BuildContext* { return homeGone ? nullptr : &f.home(); };
  }
  std::string topRoute() {
    return ui::Navigator::of(f.home()).currentRoute()->settings().name;
  }
  // Goes through the whole history, so it also finds a page covered by another one, which topRoute
  // would miss.
  int routesNamed(const std::string& name) {
    int n = 0;
    for (const auto& r : f.navigatorKey->currentState<ui::NavigatorState>()->history()) {
      if (r->settings().name == name) ++n;
    }
    return n;
  }
  std::vector<json::Json> taps() const {
    std::vector<json::Json> props;
    for (const Event& e : engine->named("nopay_tap")) props.push_back(e.props);
    return props;
  }
  bool shows(const std::string& name) { return f.shows(name); }
  bool snackShown(const std::string& id) { return f.shows(std::string(NopaySnackbars::kKeyPrefix) + id); }
  std::string bc(std::string_view key, const toolkit::l10n::Args& args = {}) {
    return npBcTr(f.texts(), key, args);
  }
  // Finishes the last sign-in, signed in or not.
  void endSignIn(bool signedIn) {
    // Set before the completion, because the controller reads signedIn as soon as its wait for the
    // sign-in ends.
    engine->shown.signedIn = signedIn;
    ASSERT_FALSE(signInPending.empty());
    signInPending.back().complete();
    f.settle();
  }
  void answerStage2(bool running, NopayHomeView after) {
    // The new view goes in before the answer: the controller reads the ladder stage right after
    // the resume completes, and with the old view it would announce nothing.
    engine->show(std::move(after));
    ASSERT_FALSE(kit->pending.empty());
    kit->pending.back().complete(running);
    f.settle();
  }
  void seeEnd() {
    ASSERT_FALSE(endSeenPending.empty());
    // Completes the latest report only; entries from earlier rounds of a loop stay in the list.
    endSeenPending.back().complete();
    f.settle();
  }

  // What the seams record comes first: it outlives the pages, whose closing at the end of a
  // test still resumes the controller's waits.
  int attemptCount = 0;
  int keepRuns = 0;
  int endSeens = 0;
  bool homeGone = false;
  std::vector<async::Completer<void>> endSeenPending;
  std::vector<SignInCall> signIns;
  std::vector<async::Completer<void>> signInPending;
  std::shared_ptr<FlowEngine> engine = std::make_shared<FlowEngine>();
  std::shared_ptr<ScriptedKit> kit = std::make_shared<ScriptedKit>();
  // Declared before the sheet fixture, which is built on it.
  ui::WidgetTester tester;
  std::shared_ptr<const toolkit::l10n::Localizations> texts = screen_testing::shippedTexts("en");
  SheetFixture f;
  // Declared last and so released first; a task still waiting holds its own share of the
  // controller through `self`.
  std::shared_ptr<NopayFlowC> flow;
};

// ---- start and the test drive page ------------------------------------------------------------

TEST_F(NopayFlowCTest, AConnectedStartOpensTheTestDrivePageOnceAndASecondTapWaits) {
  engine->shown = flowC(Stage::offer, 0);
  async::Future<void> first = flow->startTapped(page());
  // Sent before anything settles, so it meets the guard of the first tap. Its "ring" target must
  // not show up among the logged taps either.
  async::Future<void> second = flow->startTapped(page(), NpTarget::ring);
  f.settle();
  EXPECT_TRUE(second.isReady()) << "a tap during a start does nothing";
  ASSERT_EQ(engine->attempts.size(), 1u);
  EXPECT_EQ(taps(), (std::vector<json::Json>{{{"target", "start"}}}));
  EXPECT_EQ(engine->named("nopay_disclosure_shown").size(), 1u);
  EXPECT_EQ(engine->named("nopay_disclosure_accepted").size(), 1u);
  EXPECT_TRUE(flow->startBusy());

  // The running view is in place before the start is answered, as the pages opened by the connect
  // are drawn from it.
  engine->shown = flowC(Stage::running, 1);
  engine->starts[0].complete(NopayStartResult{.kind = NopayStartResultKind::connected});
  f.settle();
  EXPECT_TRUE(first.isReady());
  EXPECT_FALSE(flow->startBusy());
  EXPECT_EQ(topRoute(), NopayCChecksPage::kRouteName);
  EXPECT_TRUE(shows(NopayCChecksPage::kKey));

  // A second connect report while the page is open opens no second page.
  flow->onConnected(page(), NopayStartResult{.kind = NopayStartResultKind::connected}).ignore();
  f.settle();
  // Counted over the history, since a duplicate lying under the first page would not change the
  // top route.
  EXPECT_EQ(routesNamed(NopayCChecksPage::kRouteName), 1);

  // Once the user closed it, the card's link opens it again.
  ui::Navigator::of(f.home()).pop();
  f.settle();
  EXPECT_FALSE(flow->driveOpen());
  // With 200 seconds left, above the 120 of kBonusHintSeconds, and no failed check, the link opens
  // the test drive page and neither the sign-in nor the location page.
  flow->changeCountry(page()).ignore();
  f.settle();
  EXPECT_EQ(routesNamed(NopayCChecksPage::kRouteName), 1);
  EXPECT_TRUE(flow->driveOpen());
}

TEST_F(NopayFlowCTest, AStartTapOnAPageThatIsGoneStartsNothing) {
  engine->shown = flowC(Stage::offer, 0);
  homeGone = true;
  async::Future<void> tapped = flow->startTapped(page());
  f.settle();
  EXPECT_TRUE(tapped.isReady());
  EXPECT_TRUE(engine->attempts.empty());
  // The tap is logged although the page is gone; only the start is left out.
  EXPECT_EQ(taps().size(), 1u);
  EXPECT_FALSE(flow->startBusy());
}

TEST_F(NopayFlowCTest, AFailedStartPassesItsFailureOnAndLetsTheNextTapStart) {
  engine->shown = flowC(Stage::offer, 0);
  async::Future<void> tapped = flow->startTapped(page());
  f.settle();
  engine->starts[0].completeError(std::make_exception_ptr(std::runtime_error("engine gone")));
  f.settle();
  ASSERT_TRUE(tapped.isReady());
  EXPECT_TRUE(tapped.hasError());
  tapped.ignore();
  EXPECT_FALSE(flow->startBusy());
  // The second attempt is the proof that the guard was really released, beyond what startBusy
  // reports.
  flow->startTapped(page()).ignore();
  f.settle();
  EXPECT_EQ(engine->attempts.size(), 2u);
}

TEST_F(NopayFlowCTest, TheTestDrivePagesButtonsKeepAndSignInForTheSecondStage) {
  engine->shown = flowC(Stage::running, 1);
  // Opened directly, without a start, so the taps and events checked below come from the page's
  // own buttons.
  flow->openDrive(page()).ignore();
  f.settle();
  ASSERT_TRUE(shows(NopayCChecksPage::kKey));

  ASSERT_TRUE(shows(NopayCChecksPage::kMoreKey));
  f.tapKey(NopayCChecksPage::kMoreKey);
  ASSERT_EQ(signIns.size(), 1u);
  EXPECT_EQ(signIns[0].provider, std::nullopt);
  EXPECT_TRUE(signIns[0].signUp) << "the e-mail sign-up form";
  ASSERT_EQ(engine->named("nopay_register_shown").size(), 1u);
  EXPECT_EQ(engine->named("nopay_register_shown")[0].props, (json::Json{{"reason", "bonus"}}));
  // The page stays while the sign-in runs.
  EXPECT_TRUE(flow->driveOpen());

  // The sign-in from the step before is still pending here, so the keep does not wait for it.
  f.tapKey(NopayCChecksPage::kKeepKey);
  EXPECT_EQ(keepRuns, 1) << "flow A's keep ran";
  ASSERT_FALSE(taps().empty());
  EXPECT_EQ(taps().back()["target"], "keep");
}

// ---- the end -----------------------------------------------------------------------------------

TEST_F(NopayFlowCTest, TheEndOfTheFirstStageGatesAGuestWithTheBonusAndShowsTheEndedPageOtherwise) {
  struct Case {
    std::string what;
    NopayHomeView view;
    std::string reason;
    std::string route;
  };
  // Meets every condition of the gate when the reason is "expired". The cases below each change
  // one thing, so a wrong route points at the condition that failed. Ladder stage 0 still gates
  // because the limit is "at most 1". Without bcView the ladder would fall back to 1, so it is the
  // separate check for bcView that leads to the ended page.
  const NopayHomeView guest = with(flowC(Stage::returnWindow, 1), [](NopayHomeView& v) { v.bonusAvailable = true; });
  const std::vector<Case> cases = {
      {"guest with the bonus", guest, "expired", NopayCGatePage::kRouteName},
      {"guest before the ladder's first stage", withBc(guest, [](NopayBcView& b) { b.stage = 0; }), "expired",
       NopayCGatePage::kRouteName},
      {"signed in", with(guest, [](NopayHomeView& v) { v.signedIn = true; }), "expired", NopayBcEndedPage::kRouteName},
      {"second stage", withBc(guest, [](NopayBcView& b) { b.stage = 2; }), "expired", NopayBcEndedPage::kRouteName},
      {"no bonus left", with(guest, [](NopayHomeView& v) { v.bonusAvailable = false; }), "expired",
       NopayBcEndedPage::kRouteName},
      {"stopped", guest, "stopped", NopayBcEndedPage::kRouteName},
      {"no flow B/C part", with(guest, [](NopayHomeView& v) { v.bcView.reset(); }), "expired",
       NopayBcEndedPage::kRouteName},
  };
  // One controller serves all the cases, so a guard left set by one end would make the next one
  // show nothing.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine->shown = c.view;
    async::Future<void> done = flow->showEnd(page(), ended(c.reason));
    f.settle();
    EXPECT_EQ(topRoute(), c.route);
    EXPECT_TRUE(flow->endBusy());
    f.escape();  // later
    // The report of the end was never completed in this test, so being ready shows that leaving
    // does not wait for it.
    ASSERT_TRUE(done.isReady());
    EXPECT_FALSE(done.hasError());
    EXPECT_FALSE(flow->endBusy());
    EXPECT_EQ(topRoute(), "/");
  }
  EXPECT_TRUE(signIns.empty());
  EXPECT_EQ(kit->resumes, 0);
}

TEST_F(NopayFlowCTest, TheEndClosesTheTestDrivePageFirstAndASecondEndIsIgnored) {
  // Ladder stage 2 keeps the gate out of this test: the end can only lead to the ended page.
  engine->shown = flowC(Stage::running, 2);
  flow->openDrive(page()).ignore();
  f.settle();
  ASSERT_TRUE(flow->driveOpen());

  engine->shown = flowC(Stage::returnWindow, 2);
  async::Future<void> first = flow->showEnd(page(), ended("expired"));
  // Called before the first end settles. It must complete at once and add no second ended page,
  // which the route count below checks.
  async::Future<void> second = flow->showEnd(page(), ended("expired"));
  f.settle();
  EXPECT_TRUE(second.isReady());
  EXPECT_FALSE(flow->driveOpen());
  EXPECT_EQ(routesNamed(NopayCChecksPage::kRouteName), 0);
  EXPECT_EQ(routesNamed(NopayBcEndedPage::kRouteName), 1);
  f.tapKey(NopayBcEndedPage::kThinkKey);
  EXPECT_TRUE(first.isReady());
  EXPECT_EQ(endSeens, 1) << "the end is reported as seen, not awaited";
  EXPECT_EQ(keepRuns, 0);
}

TEST_F(NopayFlowCTest, TheEndedPagesKeepAndWeekLeadToTheKeepWithTheTrialOnlyForTheWeek) {
  for (const auto& [button, trial] : std::vector<std::pair<std::string, bool>>{
           {NopayBcEndedPage::kKeepKey, false}, {NopayBcEndedPage::kWeekKey, true}}) {
    SCOPED_TRACE(button);
    // A new controller each round, so preferTrial reflects this button and not the one before.
    makeFlow();
    engine->shown = with(flowC(Stage::returnWindow, 2), [trial](NopayHomeView& v) {
      v.signedIn = true;
      // The week's trial is offered with prices that have it.
      if (trial) v.prices = nopay_page_testing::gatewayPrices();
    });
    async::Future<void> done = flow->showEnd(page(), ended("expired"));
    f.settle();
    ASSERT_TRUE(shows(button));
    f.tapKey(button);
    EXPECT_TRUE(done.isReady());
    EXPECT_EQ(flow->keepFlow->preferTrial(), trial);
    EXPECT_EQ(taps().back()["target"], "keep");
  }
  // makeFlow leaves the counter alone, so both rounds add up to 2.
  EXPECT_EQ(keepRuns, 2);
}

TEST_F(NopayFlowCTest, TheEndedPagesBonusWaitsForTheEndSeenThenRunsTheSecondStage) {
  // Being signed in leads past the gate to the ended page, and stage2Offered, set next, gives that
  // page its continue button.
  engine->shown = with(flowC(Stage::returnWindow, 1), [](NopayHomeView& v) { v.signedIn = true; });
  engine->shown = withBc(engine->shown, [](NopayBcView& b) { b.stage2Offered = true; });
  async::Future<void> done = flow->showEnd(page(), ended("expired"));
  f.settle();
  ASSERT_TRUE(shows(NopayBcEndedPage::kContinueKey));
  f.tapKey(NopayBcEndedPage::kContinueKey);
  EXPECT_EQ(endSeens, 1);
  EXPECT_EQ(kit->resumes, 0) << "the second stage waits for the end to be seen";
  // Only now does the wait in front of the second stage end; the kit is asked once.
  seeEnd();
  ASSERT_EQ(kit->resumes, 1);
  EXPECT_TRUE(flow->endBusy()) << "the end handling spans the second stage";

  // The view before the resume was the return window, not running. That selects c6_snack over
  // c6_snack_more and opens the test drive page again; the 20 comes from stage2Minutes.
  answerStage2(true, with(flowC(Stage::running, 2), [](NopayHomeView& v) { v.signedIn = true; }));
  EXPECT_TRUE(snackShown(NopayFlowC::kStage2SnackId));
  EXPECT_TRUE(f.showsText(bc("c6_snack", {{"m", "20"}})));
  EXPECT_EQ(engine->named("nopay_snackbar_shown").size(), 1u);
  EXPECT_EQ(engine->named("nopay_snackbar_shown")[0].props, (json::Json{{"kind", "stage2"}}));
  EXPECT_TRUE(flow->driveOpen()) << "after the end the test drive page opens again";
  EXPECT_TRUE(shows(NopayLastMinuteBody::kKey)) << "the keep offer follows";
  // The keep offer is waited for as part of the end handling, so the end completes only when the
  // offer is closed.
  f.tapOutside();
  EXPECT_TRUE(done.isReady());
  EXPECT_FALSE(flow->endBusy());
}

TEST_F(NopayFlowCTest, AFailureOfTheEndHandlingIsPassedOnAndClearsTheGuard) {
  engine->shown = with(flowC(Stage::returnWindow, 1), [](NopayHomeView& v) { v.signedIn = true; });
  engine->shown = withBc(engine->shown, [](NopayBcView& b) { b.stage2Offered = true; });
  async::Future<void> done = flow->showEnd(page(), ended("expired"));
  f.settle();
  f.tapKey(NopayBcEndedPage::kContinueKey);
  // Fails the report that the bonus path waits for. The error leaves before the second stage
  // begins, hence no resume below.
  endSeenPending.back().completeError(std::make_exception_ptr(std::runtime_error("no network")));
  f.settle();
  ASSERT_TRUE(done.isReady());
  EXPECT_TRUE(done.hasError());
  done.ignore();
  EXPECT_FALSE(flow->endBusy());
  EXPECT_EQ(kit->resumes, 0);
  // Would complete without a page if the failure had left the guard set.
  flow->showEnd(page(), ended("expired")).ignore();
  f.settle();
  EXPECT_EQ(topRoute(), NopayBcEndedPage::kRouteName) << "the next end is shown";
}

// ---- the gate ----------------------------------------------------------------------------------

TEST_F(NopayFlowCTest, TheGatesChoicesOpenTheirSignInAfterTheEndIsSeenOrKeepOrLeave) {
  struct Case {
    std::string button;
    std::optional<SignInCall> signIn;
    bool keep = false;
  };
  const std::vector<Case> cases = {
      {NopayCGatePage::kGoogleKey, SignInCall{LoginAutoStart::google, false}},
      {NopayCGatePage::kEmailKey, SignInCall{std::nullopt, true}},
      {NopayCGatePage::kKeepKey, std::nullopt, true},
      {NopayCGatePage::kLaterKey, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    // A new controller, plus cleared sign-ins and counters, lets each button be checked with
    // absolute numbers.
    makeFlow();
    signIns.clear();
    keepRuns = 0;
    endSeens = 0;
    engine->shown = with(flowC(Stage::returnWindow, 1), [](NopayHomeView& v) { v.bonusAvailable = true; });
    async::Future<void> done = flow->showEnd(page(), ended("expired"));
    f.settle();
    ASSERT_EQ(topRoute(), NopayCGatePage::kRouteName);
    f.tapKey(c.button);
    // The report goes out for every choice, including later; the choices differ only in whether
    // they wait for it.
    EXPECT_EQ(endSeens, 1);
    if (c.signIn) {
      EXPECT_TRUE(signIns.empty()) << "the sign-in waits for the end to be seen";
      seeEnd();
      ASSERT_EQ(signIns.size(), 1u);
      EXPECT_EQ(signIns[0].provider, c.signIn->provider);
      EXPECT_EQ(signIns[0].signUp, c.signIn->signUp);
      EXPECT_FALSE(done.isReady());
      // Closes the sign-in with the user still a guest, which must end the handling without asking
      // the kit.
      endSignIn(false);
    } else {
      EXPECT_TRUE(signIns.empty());
    }
    // The keep ran although its report of the end is still open, so the keep does not wait for it.
    EXPECT_EQ(keepRuns, c.keep ? 1 : 0);
    EXPECT_TRUE(done.isReady());
    EXPECT_FALSE(flow->endBusy());
    // A sign-in that left the user a guest starts no second stage.
    EXPECT_EQ(kit->resumes, 0);
  }
}

TEST_F(NopayFlowCTest, TheCardsButtonOnTheReturnWindowGatesAGuestWhileTheSecondStageIsOffered) {
  // Sets stage2Offered and not bonusAvailable: the card's button goes by the offer, while the end
  // of the first stage goes by the bonus.
  engine->shown = withBc(flowC(Stage::returnWindow, 1), [](NopayBcView& b) { b.stage2Offered = true; });
  flow->ctaTapped(page()).ignore();
  f.settle();
  EXPECT_EQ(topRoute(), NopayCGatePage::kRouteName);
  EXPECT_EQ(taps(), (std::vector<json::Json>{{{"target", "card"}}}));
  // Closing the gate without a choice must not fall through to the keep.
  f.escape();
  EXPECT_EQ(keepRuns, 0);

  // Signed in, or without the offer, the button is flow A's: the keep.
  for (const NopayHomeView& v :
       {with(engine->shown, [](NopayHomeView& x) { x.signedIn = true; }),
        withBc(engine->shown, [](NopayBcView& b) { b.stage2Offered = false; })}) {
    // Both views were built from the gate's view before the first round, so this assignment does
    // not carry signedIn over into the second one.
    engine->shown = v;
    flow->ctaTapped(page()).ignore();
    f.settle();
    EXPECT_EQ(topRoute(), "/");
  }
  // One keep for each of the two rounds, since the gate part above ran none.
  EXPECT_EQ(keepRuns, 2);
}

// ---- the second stage ---------------------------------------------------------------------------

TEST_F(NopayFlowCTest, ASecondStageFromTheRunningTestDriveAddsTimeOpensNoPageAndOffersTheKeepOnce) {
  // Running with 90 seconds left, so the second stage counts as added time: the "more" text is
  // expected and the test drive page stays closed.
  engine->shown = flowC(Stage::running, 1, 90);
  flow->signInForStage2(page()).ignore();
  f.settle();
  endSignIn(true);
  ASSERT_EQ(kit->resumes, 1);
  // 1200 seconds left matches the 20 minutes named in the message.
  answerStage2(true, with(flowC(Stage::running, 2, 1200), [](NopayHomeView& v) { v.signedIn = true; }));
  EXPECT_TRUE(f.showsText(bc("c6_snack_more", {{"m", "20"}})));
  EXPECT_FALSE(f.showsText(bc("c6_snack", {{"m", "20"}})));
  EXPECT_FALSE(flow->driveOpen());
  EXPECT_EQ(routesNamed(NopayCChecksPage::kRouteName), 0);
  ASSERT_TRUE(shows(NopayLastMinuteBody::kKey));
  f.tapOutside();

  // A second sign-in's second stage offers the keep no more.
  flow->signInForStage2(page()).ignore();
  f.settle();
  endSignIn(true);
  // The view is already on ladder stage 2, so the message and its event come again, which makes
  // two events in total, while the keep offer does not.
  answerStage2(true, engine->shown);
  EXPECT_FALSE(shows(NopayLastMinuteBody::kKey));
  EXPECT_EQ(engine->named("nopay_snackbar_shown").size(), 2u);
}

TEST_F(NopayFlowCTest, AFailedSecondStageSaysSoAndAStageThatDidNotMoveShowsNothing) {
  engine->shown = flowC(Stage::running, 1, 90);
  flow->signInForStage2(page()).ignore();
  f.settle();
  endSignIn(true);
  // The kit's answer alone decides on the failure message; the view stays as it was. The stage2
  // event is kept for success, so none is logged.
  answerStage2(false, engine->shown);
  EXPECT_TRUE(snackShown(NopayFlowC::kStage2FailedSnackId));
  EXPECT_TRUE(f.showsText(bc("stage2_failed")));
  EXPECT_TRUE(engine->named("nopay_snackbar_shown").empty());
  EXPECT_FALSE(shows(NopayLastMinuteBody::kKey));

  // Running afterwards but still on the first stage: nothing at all.
  tester.pump(std::chrono::seconds(10));
  f.settle();
  flow->signInForStage2(page()).ignore();
  f.settle();
  endSignIn(true);
  // The kit says running but the ladder stays at 1, which ends the handling before the event, the
  // message and the keep offer.
  answerStage2(true, with(flowC(Stage::running, 1, 90), [](NopayHomeView& v) { v.signedIn = true; }));
  EXPECT_FALSE(snackShown(NopayFlowC::kStage2SnackId));
  EXPECT_FALSE(snackShown(NopayFlowC::kStage2FailedSnackId));
  EXPECT_TRUE(engine->named("nopay_snackbar_shown").empty());
  EXPECT_FALSE(shows(NopayLastMinuteBody::kKey));
}

TEST_F(NopayFlowCTest, ASecondStageWhoseStartPageIsGoneStopsQuietly) {
  engine->shown = flowC(Stage::running, 1, 90);
  flow->signInForStage2(page()).ignore();
  f.settle();
  endSignIn(true);
  // Taken away while the resume is pending: the page was still there after the sign-in, so it is
  // the check after the resume that has to stop the rest.
  homeGone = true;
  answerStage2(true, with(flowC(Stage::running, 2), [](NopayHomeView& v) { v.signedIn = true; }));
  EXPECT_TRUE(engine->named("nopay_snackbar_shown").empty());
  EXPECT_FALSE(shows(NopayLastMinuteBody::kKey));
}

TEST_F(NopayFlowCTest, WithoutAKitTheSecondStageDoesNothing) {
  // The controller is already built, but its kit seam reads this member at each call and now gives
  // null.
  kit.reset();
  engine->shown = flowC(Stage::running, 1, 90);
  async::Future<void> done = flow->signInForStage2(page());
  f.settle();
  endSignIn(true);
  // Ends right after the sign-in and without the failure message, which is meant for a resume that
  // was tried.
  EXPECT_TRUE(done.isReady());
  EXPECT_FALSE(snackShown(NopayFlowC::kStage2FailedSnackId));
}

// ---- the card's country link and the warnings ----------------------------------------------------

TEST_F(NopayFlowCTest, TheCountryLinkChangesLocationSignsInOrOpensThePage) {
  // 300 seconds left is well above the 120 second limit, so only the failed check can change where
  // the link leads.
  const NopayHomeView failedCheck = with(flowC(Stage::running, 1, 300), [](NopayHomeView& v) {
    v.chips = {{NopayCheckCategory::video, NopayChipState::failed}};
  });
  struct Case {
    std::string what;
    NopayHomeView view;
    std::string route;
    json::Json tap;
  };
  // A failed check leads to the location page only while a switch is left or switches are
  // unlimited. The time limit includes its border: 120 seconds opens the sign-in, 121 the page.
  // Being signed in, on the second stage, or without a known time also leads to the page, and an
  // unknown time leaves left_sec out of the logged tap.
  const std::vector<Case> cases = {
      {"a failed check with switches left", failedCheck, kNopayChangeLocationRoute,
       {{"target", "change_country_link"}}},
      {"a failed check with unlimited switches", with(failedCheck, [](NopayHomeView& v) {
         v.switchesLeft = 0;
         v.switchesUnlimited = true;
       }),
       kNopayChangeLocationRoute, {{"target", "change_country_link"}}},
      {"a failed check, no switches left", with(failedCheck, [](NopayHomeView& v) { v.switchesLeft = 0; }),
       NopayCChecksPage::kRouteName, {{"target", "card"}, {"left_sec", 300}}},
      {"two minutes left", flowC(Stage::running, 1, 120), "/", {{"target", "bonus_hint"}, {"left_sec", 120}}},
      {"more than two minutes left", flowC(Stage::running, 1, 121), NopayCChecksPage::kRouteName,
       {{"target", "card"}, {"left_sec", 121}}},
      {"signed in", with(flowC(Stage::running, 1, 60), [](NopayHomeView& v) { v.signedIn = true; }),
       NopayCChecksPage::kRouteName, {{"target", "card"}, {"left_sec", 60}}},
      {"second stage", flowC(Stage::running, 2, 60), NopayCChecksPage::kRouteName,
       {{"target", "card"}, {"left_sec", 60}}},
      {"time not known", flowC(Stage::running, 1, std::nullopt), NopayCChecksPage::kRouteName, {{"target", "card"}}},
      {"the offer", flowC(Stage::offer, 0, std::nullopt), kNopayChangeLocationRoute,
       {{"target", "change_country_link"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    signIns.clear();
    // Cleared so that the first tap found below belongs to this case.
    engine->events.clear();
    engine->shown = c.view;
    flow->changeCountry(page()).ignore();
    f.settle();
    EXPECT_EQ(topRoute(), c.route);
    ASSERT_FALSE(taps().empty());
    EXPECT_EQ(taps()[0], c.tap);
    EXPECT_EQ(signIns.size(), c.tap["target"] == "bonus_hint" ? 1u : 0u);
    // Ends the pending sign-in before the next case. The signedIn value it writes does not matter,
    // as the next round replaces the whole view.
    if (!signIns.empty()) endSignIn(false);
    // Returns to the home page for the next case; a test drive page left open would keep the link
    // from opening a new one.
    while (topRoute() != "/") {
      ui::Navigator::of(f.home()).pop();
      f.settle();
    }
  }
}

TEST_F(NopayFlowCTest, TimeWarningsSpareAGuestInTheFirstStageWithoutTheBonus) {
  struct Case {
    std::string what;
    NopayHomeView view;
    bool warned;
  };
  // A guest on the first stage with 45 seconds left gets no warning. Each warned case lifts one
  // condition: the bonus is granted, the user is signed in, or the ladder is on stage 2 with the
  // user still a guest. A view without bcView counts as the first stage.
  const NopayHomeView guest = flowC(Stage::running, 1, 45);
  const std::vector<Case> cases = {
      {"guest, first stage", guest, false},
      {"guest, no flow B/C part", with(guest, [](NopayHomeView& v) { v.bcView.reset(); }), false},
      {"bonus granted", with(guest, [](NopayHomeView& v) { v.bonusGranted = true; }), true},
      {"signed in", with(guest, [](NopayHomeView& v) { v.signedIn = true; }), true},
      {"second stage", flowC(Stage::running, 2, 45), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine->shown = c.view;
    async::Future<void> warned = flow->warning(page(), 45);
    f.settle();
    EXPECT_EQ(shows(NopayLastMinuteBody::kKey), c.warned);
    // A warning that was shown completes only when its sheet is closed; one that was held back is
    // complete already.
    if (c.warned) f.tapOutside();
    EXPECT_TRUE(warned.isReady());
  }
}

}  // namespace
}  // namespace korvel::app
