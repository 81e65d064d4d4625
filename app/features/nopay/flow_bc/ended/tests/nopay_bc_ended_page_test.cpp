// The flow B/C ended page: its events when it opens (the screen of each flow, the second
// stage's variant), each button's answer and end action, back and close answering "later",
// when flow C's second stage is offered (fixed for the page's life), and what each flow's
// card holds.

#include "app/features/nopay/flow_bc/ended/nopay_bc_ended_page.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/features/nopay/flow_bc/page_top/nopay_bc_page_top.h"
#include "app/features/nopay/flow_bc/page_top/tests/page_fixture.h"
#include "app/features/nopay/ui/texts/nopay_texts.h"

namespace korvel::app {
namespace {

using namespace nopay_page_testing;
using Page = NopayBcEndedPage;

// Flow C after the first stage, for a signed-in user who can still take the second one.
NopayHomeView stage2Open() {
  // 30 minutes differs from the page's fallback of 25, so a label with 30 shows that the number
  // came from the view.
  NopayHomeView v = withBc(endedView(), NopayBcView{.flow = NopayFlow::c, .stage2Minutes = 30, .stage2Offered = true});
  v.signedIn = true;
  return v;
}

// Passing nullopt gives flow B without quiz answers, which leaves out the chips and the scheme
// lines.
NopayHomeView flowB(std::optional<NopayQuizAnswers> answers) {
  return withBc(endedView(), NopayBcView{.flow = NopayFlow::b, .answers = std::move(answers)});
}

// Opens the page over a scripted engine and checks how it closed. A test sets the engine's shown
// view before open(), because the page fixes the second stage's offer when it starts.
class NopayBcEndedPageTest : public ::testing::Test {
 protected:
  PageWorld w;

  // Settles after the push, so the page is on screen and its opening events are recorded on
  // return. The future is handed back still pending; a test that doesn't need the answer calls
  // ignore() on it.
  async::Future<std::optional<std::string>> open(bool flowC, NopayEndInfo info = end("expired")) {
    async::Future<std::optional<std::string>> answer =
        showNopayBcEndedPage(w.f.home(), w.f.engine, std::move(info), flowC);
    w.f.settle();
    return answer;
  }
  // Expects exactly one end action among the recorded events, so a loop over several openings must
  // clear the events before each one. The page must also be gone under both flows' keys.
  void expectClosedWith(const async::Future<std::optional<std::string>>& answer, const std::string& action) {
    ASSERT_TRUE(answer.isReady());
    EXPECT_EQ(answer.value(), action);
    EXPECT_FALSE(w.f.shows(Page::kFlowCKey));
    EXPECT_FALSE(w.f.shows(Page::kFlowBKey));
    const std::vector<Event> actions = w.f.engine->named("nopay_end_action");
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].props, (json::Json{{"action", action}}));
  }
  // With no screen event it returns a null Json, so the comparison in the test fails cleanly
  // instead of indexing an empty list.
  json::Json screenEvent() const {
    const std::vector<Event> shown = w.f.engine->named("nopay_screen_shown");
    return shown.empty() ? json::Json() : shown[0].props;
  }
};

TEST_F(NopayBcEndedPageTest, RecordsEachFlowsScreenAndTheEnd) {
  struct Case {
    bool flowC;
    NopayHomeView view;
    NopayEndInfo end;
    const char* pageKey;
    json::Json screen;
  };
  // The first case is also the one with an unseen end: the flag goes into the end event's props,
  // while the screen event stays the same in shape.
  const std::vector<Case> cases = {
      {false, flowB(std::nullopt), end("stopped", true), Page::kFlowBKey, {{"screen", "B11"}, {"state", "stopped"}}},
      {true, stage2Open(), end("expired"), Page::kFlowCKey,
       {{"screen", "C8"}, {"state", "expired"}, {"variant", "bonus"}}},
      // Stopped by the user: no second stage, no variant.
      {true, stage2Open(), end("stopped"), Page::kFlowCKey, {{"screen", "C8"}, {"state", "stopped"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen.dump());
    // The check below wants exactly two event names, so events from the previous case, including
    // its closing action, have to go first.
    w.f.engine->events.clear();
    w.f.engine->shown = c.view;
    open(c.flowC, c.end).ignore();
    EXPECT_TRUE(w.f.shows(c.pageKey));
    EXPECT_EQ(ui::Navigator::of(w.f.home()).currentRoute()->settings().name, "Nopay Ended Page");
    // The order is part of the check: the screen event comes before the end event. Stopping here
    // on a mismatch also keeps the events[1] access below within range.
    ASSERT_EQ(w.eventNames(), (std::vector<std::string>{"nopay_screen_shown", "nopay_end_shown"}));
    EXPECT_EQ(screenEvent(), c.screen);
    EXPECT_EQ(w.f.engine->events[1].props, (json::Json{{"reason", c.end.reason}, {"unseen", c.end.unseen}}));
    // Closes the page so the next case is pushed from the home route again, not on top of this
    // one.
    w.f.escape();
  }
}

TEST_F(NopayBcEndedPageTest, EachButtonClosesWithItsText) {
  // Five controls but four answers: the think button and the top bar's close button both give
  // "later". The view with the open second stage is used because the "bonus" button is absent
  // without it.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {Page::kKeepKey, "keep"},   {Page::kContinueKey, "bonus"},        {Page::kWeekKey, "card_trial"},
      {Page::kThinkKey, "later"}, {NopayBcPageTop::kCloseKey, "later"},
  };
  w.f.engine->shown = stage2Open();
  for (const auto& [button, action] : cases) {
    SCOPED_TRACE(button);
    // Each round must end with one end action, so those of earlier rounds are dropped.
    w.f.engine->events.clear();
    async::Future<std::optional<std::string>> answer = open(true);
    w.f.tapKey(button);
    expectClosedWith(answer, action);
  }
}

TEST_F(NopayBcEndedPageTest, TheBackActionClosesWithLater) {
  w.f.engine->shown = flowB(std::nullopt);
  async::Future<std::optional<std::string>> answer = open(false);
  w.f.escape();
  expectClosedWith(answer, "later");
}

TEST_F(NopayBcEndedPageTest, ASecondTapInTheSameFrameIsNotASecondAnswer) {
  w.f.engine->shown = stage2Open();
  async::Future<std::optional<std::string>> answer = open(true);
  // No settle stands between the two taps, so both reach the same built button. The first closes
  // the page; the second must stop at the closed flag, or two end actions would be counted.
  w.tester.tap(ui::find::byKey(key(Page::kContinueKey)));
  w.tester.tap(ui::find::byKey(key(Page::kContinueKey)));
  w.f.settle();
  expectClosedWith(answer, "bonus");
}

TEST_F(NopayBcEndedPageTest, TheSecondStageIsOfferedOnlyInFlowCToASignedInUserWhoseTimeRanOut) {
  // Each refused case differs from the offered one in one condition: the flow, the sign-in, the
  // end reason, the stage's own flag or the presence of the flow B/C part.
  NopayHomeView guest = stage2Open();
  guest.signedIn = false;
  NopayHomeView taken = stage2Open();
  taken = withBc(taken, NopayBcView{.flow = NopayFlow::c, .stage2Offered = false});
  NopayHomeView noBc = stage2Open();
  noBc.bcView = nullptr;
  struct Case {
    std::string what;
    NopayHomeView view;
    bool flowC;
    std::string reason;
    bool offered;
  };
  const std::vector<Case> cases = {
      {"offered", stage2Open(), true, "expired", true},   {"flow B", stage2Open(), false, "expired", false},
      {"guest", guest, true, "expired", false},           {"stopped", stage2Open(), true, "stopped", false},
      {"traffic cap", stage2Open(), true, "traffic_cap", false}, {"taken", taken, true, "expired", false},
      {"no flow B/C part", noBc, true, "expired", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both the bare rule and the opened page are checked, so a page that stopped following the
    // rule would fail here too.
    EXPECT_EQ(nopayBcEndedContinues(c.view, end(c.reason), c.flowC), c.offered);
    w.f.engine->shown = c.view;
    open(c.flowC, end(c.reason)).ignore();
    EXPECT_EQ(w.f.shows(Page::kContinueKey), c.offered);
    w.f.escape();
  }
}

TEST_F(NopayBcEndedPageTest, TheSecondStagesOfferStaysAsItWasWhenThePageOpened) {
  w.f.engine->shown = stage2Open();
  open(true).ignore();
  ASSERT_TRUE(w.f.shows(Page::kContinueKey));
  EXPECT_TRUE(w.f.showsText(npBcTr(w.texts(), "c8_continue", {{"m", "30"}})));

  // The second stage closes while the page is open, and the page is built again (it shows
  // the new exit).
  NopayHomeView closed = withBc(stage2Open(), NopayBcView{.flow = NopayFlow::c, .stage2Offered = false});
  // The new exit proves the rebuild took place: its name can appear only if the page read the
  // changed view. Without that, a continue button still on screen would show nothing about the
  // stored offer.
  closed.exit = NopayPlace{.country = "FR", .countryName = "France", .cityName = "Paris"};
  w.f.engine->shown = closed;
  // Changing the engine's view alone doesn't mark the page for building in this test, so the
  // rebuild is asked for by hand.
  w.tester.element(ui::find::byType<NopayBcEndedPage>()).markNeedsBuild();
  w.f.settle();
  EXPECT_TRUE(w.f.showsText("France · Paris"));
  EXPECT_TRUE(w.f.shows(Page::kContinueKey));

  // And the other way round: an offer that opens later does not appear.
  w.f.escape();
  // The engine still holds the closed view here, so the new page starts with the offer refused.
  // The open stage is put in afterwards and the page rebuilt, which must not bring the button in.
  open(true).ignore();
  EXPECT_FALSE(w.f.shows(Page::kContinueKey));
  w.f.engine->shown = stage2Open();
  w.tester.element(ui::find::byType<NopayBcEndedPage>()).markNeedsBuild();
  w.f.settle();
  EXPECT_FALSE(w.f.shows(Page::kContinueKey));
}

TEST_F(NopayBcEndedPageTest, FlowBsCardShowsTheAnswersAndTheRoute) {
  NopayQuizAnswers answers;
  answers.purpose = NopayQuizPurpose::speed;
  // The pair supplies Istanbul as the entry city and Germany as the exit, so the tunnel line
  // should read you, Istanbul, Germany, foreign internet.
  NopayHomeView v = asPair(flowB(answers));
  v.localDirect = true;
  w.f.engine->shown = v;
  open(false).ignore();
  const toolkit::l10n::Localizations& t = w.texts();
  EXPECT_TRUE(showsWithin(w.tester, Page::kSchemeKey, npBcTr(t, "scheme_you")));
  EXPECT_TRUE(showsWithin(w.tester, Page::kSchemeKey, "Istanbul"));
  EXPECT_TRUE(showsWithin(w.tester, Page::kSchemeKey, "Germany"));
  EXPECT_TRUE(showsWithin(w.tester, Page::kSchemeKey, npBcTr(t, "scheme_foreign")));
  // The home-country sites go through the entry's city of the pair.
  EXPECT_TRUE(showsWithin(w.tester, Page::kDirectSchemeKey, "Istanbul"));
  EXPECT_TRUE(showsWithin(w.tester, Page::kDirectSchemeKey, npBcTr(t, "scheme_local")));
  EXPECT_FALSE(showsWithin(w.tester, Page::kDirectSchemeKey, npBcTr(t, "scheme_direct")));
  EXPECT_TRUE(w.f.showsText(npTr(t, "end_title")));
  EXPECT_TRUE(w.f.showsText(npBcTr(t, "chip_speed"))) << "the quiz's answers stand as chips";
  w.f.escape();

  // A single route: the home-country sites are reached directly.
  v = flowB(answers);
  // The view is made anew without the pair, so the middle step turns from the city into the
  // "direct" label.
  v.localDirect = true;
  w.f.engine->shown = v;
  open(false).ignore();
  EXPECT_TRUE(showsWithin(w.tester, Page::kDirectSchemeKey, npBcTr(t, "scheme_direct")));
  w.f.escape();

  // Without the direct sites there is one scheme line; without answers there is none.
  w.f.engine->shown = flowB(answers);
  open(false).ignore();
  EXPECT_TRUE(w.f.shows(Page::kSchemeKey));
  EXPECT_FALSE(w.f.shows(Page::kDirectSchemeKey));
  w.f.escape();
  w.f.engine->shown = flowB(std::nullopt);
  open(false).ignore();
  EXPECT_FALSE(w.f.shows(Page::kSchemeKey));
}

TEST_F(NopayBcEndedPageTest, TheCardIsAlwaysThereAndTheSpeedIsFlowCs) {
  NopayHomeView v = withBc(endedView(), NopayBcView{.flow = NopayFlow::c, .mbps = 64});
  // An empty exit takes the place out of the view, which leaves flow B with nothing to list
  // further down.
  v.exit = {};
  const std::string speed = npBcTr(w.texts(), "c8_speed", {{"n", "64"}});
  w.f.engine->shown = v;
  open(true).ignore();
  EXPECT_TRUE(showsWithin(w.tester, Page::kCheckedKey, speed));
  EXPECT_TRUE(w.f.showsText(npBcTr(w.texts(), "c8_title")));
  w.f.escape();

  // Flow B with nothing to list: the card with its label alone.
  v = withBc(v, NopayBcView{.flow = NopayFlow::b, .mbps = 64});
  w.f.engine->shown = v;
  open(false).ignore();
  ASSERT_TRUE(w.f.shows(Page::kCheckedKey));
  EXPECT_TRUE(showsWithin(w.tester, Page::kCheckedKey, npTr(w.texts(), "end_checked")));
  EXPECT_FALSE(w.f.showsText(speed));
}

TEST_F(NopayBcEndedPageTest, APairsKeepLineIsShortInFlowCAndLongInFlowB) {
  // The expected lines are built from the same price strings, so the test checks which wording
  // each flow picks and holds no fixed amounts.
  const NopayPriceStrings prices = gatewayPrices();
  w.f.engine->shown = asPair(stage2Open());
  open(true).ignore();
  EXPECT_TRUE(showsWithin(w.tester, Page::kKeepLineKey, npPrice(w.texts(), *prices.keepPairShort())));
  w.f.escape();
  w.f.engine->shown = asPair(flowB(std::nullopt));
  open(false).ignore();
  EXPECT_TRUE(showsWithin(w.tester, Page::kKeepLineKey, npPrice(w.texts(), *prices.keepPair())));
}

}  // namespace
}  // namespace korvel::app
