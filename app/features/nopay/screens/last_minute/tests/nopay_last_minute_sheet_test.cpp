// The last-minute sheet: what each choice and a dismissal answer and record, the guest-only
// sign-in button, the countdown following the engine on virtual time, closing when the test
// drive leaves the running stages (also from under another page), and the route box, title
// and keep button for each kind of route.

#include "app/features/nopay/screens/last_minute/nopay_last_minute_sheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/features/nopay/screens/last_minute/nopay_last_minute_route.h"
#include "app/features/nopay/screens/last_minute/tests/last_minute_views.h"
#include "app/features/nopay/screens/sheets/tests/sheet_fixture.h"
#include "app/features/nopay/ui/texts/nopay_texts.h"
#include "app/utils/testing/app_screenshots.h"
#include "platform/toolkit/ui/widgets/navigation/page_route.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {
namespace {

using namespace nopay_sheet_testing;
using namespace last_minute_testing;
using Body = NopayLastMinuteBody;
using Choice = NopayLastMinuteChoice;

// One tester, one home page and one engine serve a whole test, so a test that loops over cases has
// to close its sheet, and clear the recorded events where it checks them, before the next round.
class NopayLastMinuteSheetTest : public ::testing::Test {
 protected:
  // Declared before the fixture, which takes it in its constructor; members are built in this
  // order and destroyed in reverse.
  ui::WidgetTester tester{ui::WidgetTesterOptions{.size = {400, 720}}};
  SheetFixture f{tester, screen_testing::shippedTexts("en")};

  // Sets the view before the home page and the sheet are built, so the sheet's first build already
  // sees it. The returned future is still pending after settle() unless something closed the
  // sheet.
  async::Future<Choice> open(NopayHomeView view, bool early = false) {
    f.engine->shown = std::move(view);
    f.showHome();
    async::Future<Choice> answer = showNopayLastMinute(f.home(), f.engine, early);
    f.settle();
    return answer;
  }
  // For keys that sit on a Text itself, such as the countdown; inside() is for keys on a box or
  // button with the text somewhere below.
  std::string textOf(const std::string& name) {
    return tester.widget<ui::Text>(ui::find::byKey(key(name))).props.data;
  }
  // Whether the element under `name` shows `text` somewhere inside it.
  bool inside(const std::string& name, const std::string& text) {
    return !tester.elements(ui::find::descendant(ui::find::byKey(key(name)), ui::find::text(text))).empty();
  }
  // The full properties expected of the closing event, so an extra or missing property fails the
  // comparison too.
  json::Json closedAs(const std::string& action) { return json::Json{{"sheet", "last_minute"}, {"action", action}}; }
};

// runningView is a guest's unless told otherwise, which is why the sign-in button is there to be
// tapped.
TEST_F(NopayLastMinuteSheetTest, EachButtonAnswersItsChoiceAndRecordsIt) {
  const std::vector<std::pair<std::string, Choice>> cases = {
      {Body::kKeepKey, Choice::keep}, {Body::kSigninKey, Choice::signin}, {Body::kLaterKey, Choice::later}};
  for (const auto& [button, choice] : cases) {
    SCOPED_TRACE(button);
    // Drops the events of the round before, so that the closing event checked below belongs to
    // this round.
    f.engine->events.clear();
    async::Future<Choice> answer = open(runningView(45));
    ASSERT_TRUE(f.shows(Body::kKey));
    f.tapKey(button);
    ASSERT_TRUE(answer.isReady());
    EXPECT_EQ(answer.value(), choice);
    EXPECT_FALSE(f.shows(Body::kKey));
    // Both sides take the word from memberName, so this checks which choice was recorded; the
    // tests that expect "later" check the spelling.
    EXPECT_EQ(f.engine->closed(), closedAs(std::string(memberName(choice))));
  }
}

// Neither way out hands over a choice, so these rounds cover the empty answer that
// showNopayLastMinute turns into later.
TEST_F(NopayLastMinuteSheetTest, DismissingAnswersLater) {
  for (const std::string how : {"outside", "escape"}) {
    SCOPED_TRACE(how);
    f.engine->events.clear();
    async::Future<Choice> answer = open(runningView(45));
    if (how == "outside") f.tapOutside();
    if (how == "escape") f.escape();
    ASSERT_TRUE(answer.isReady());
    EXPECT_EQ(answer.value(), Choice::later);
    EXPECT_FALSE(f.shows(Body::kKey));
    EXPECT_EQ(f.engine->closed(), closedAs("later"));
  }
}

TEST_F(NopayLastMinuteSheetTest, RecordsTheOpeningAndTheTimerWarningOnlyForTheLastMinute) {
  for (const bool early : {false, true}) {
    SCOPED_TRACE(early ? "early" : "last minute");
    f.engine->events.clear();
    // The late round opens with 60 seconds left, the number expected in the warning's left_sec
    // below.
    open(runningView(early ? 900 : 60), early).ignore();
    std::vector<std::string> names;
    for (const auto& e : f.engine->events) names.push_back(e.name);
    std::vector<std::string> expected = {"nopay_sheet_opened", "nopay_screen_shown"};
    if (!early) expected.push_back("nopay_timer_warning_shown");
    // Compares the whole list, so the order counts and an unexpected extra event fails as well.
    ASSERT_EQ(names, expected);
    EXPECT_EQ(f.engine->events[0].props, (json::Json{{"sheet", "last_minute"}}));
    EXPECT_EQ(f.engine->events[1].props, (json::Json{{"screen", "A5"}}));
    if (!early) {
      // The sheet passes just the place, "sheet", to the warning; the seconds match the view it
      // was opened with.
      EXPECT_EQ(f.engine->events[2].props, (json::Json{{"left_sec", "60"}, {"where", "sheet"}}));
    }
    // Closes the sheet so the next round does not open a second one over it.
    f.tapOutside();
  }
}

// The same seconds are used twice, so the sign-in state is the one difference between the two
// sheets; the second must still offer keep and later.
TEST_F(NopayLastMinuteSheetTest, OnlyAGuestIsOfferedTheSignInBonus) {
  open(runningView(45, {.signedIn = false})).ignore();
  EXPECT_TRUE(inside(Body::kSigninKey, npTr(f.texts(), "signin_bonus")));
  f.tapOutside();
  open(runningView(45, {.signedIn = true})).ignore();
  EXPECT_FALSE(f.shows(Body::kSigninKey));
  EXPECT_TRUE(f.shows(Body::kKeepKey));
  EXPECT_TRUE(f.shows(Body::kLaterKey));
}

// Follows the time from engine to header: 45 seconds, then 44 after one tick and 41 after three
// more. At zero EngineTicks switches the stage to the return window, and that change of stage, not
// the zero itself, closes the sheet.
TEST_F(NopayLastMinuteSheetTest, TheCountdownFollowsTheEngineUntilTheEndClosesTheSheet) {
  async::Future<Choice> answer = open(runningView(45));
  EXPECT_EQ(textOf(Body::kCountdownKey), "00:45");
  // Started after the sheet has settled, so the first tick comes one full virtual second from
  // here.
  EngineTicks ticks(tester.executor(), f.engine);
  tester.pump(std::chrono::seconds(1));
  EXPECT_EQ(textOf(Body::kCountdownKey), "00:44");
  tester.pump(std::chrono::seconds(3));
  EXPECT_EQ(textOf(Body::kCountdownKey), "00:41");
  EXPECT_FALSE(answer.isReady());
  // The test drive runs out: the return window closes the sheet as later.
  f.runUntil([&] { return answer.isReady(); });
  // Stops the test if runUntil gave up, since value() below needs a finished future.
  ASSERT_TRUE(answer.isReady());
  EXPECT_EQ(answer.value(), Choice::later);
  EXPECT_FALSE(f.shows(Body::kKey));
  EXPECT_EQ(f.engine->closed(), closedAs("later"));
}

// The stage is still running, so a missing time alters the header but does not close the sheet.
TEST_F(NopayLastMinuteSheetTest, AnUnknownTimeLeftCountsAsZero) {
  NopayHomeView v = runningView(45);
  v.remainingSeconds.reset();
  open(v).ignore();
  EXPECT_EQ(textOf(Body::kCountdownKey), "00:00");
}

// Each round opens the sheet in the running stage and brings the stage under test as an engine
// change, because the stage is examined on a change and not on opening.
TEST_F(NopayLastMinuteSheetTest, StaysWhileRunningOrVpnOffAndClosesAsLaterInAnyOtherStage) {
  const std::vector<std::pair<NopayHomeStage, bool>> cases = {
      {NopayHomeStage::running, true},       {NopayHomeStage::vpnOff, true},  {NopayHomeStage::returnWindow, false},
      {NopayHomeStage::hidden, false},       {NopayHomeStage::offer, false},  {NopayHomeStage::picking, false},
      {NopayHomeStage::failed, false},       {NopayHomeStage::offline, false}, {NopayHomeStage::apiDown, false}};
  for (const auto& [stage, stays] : cases) {
    SCOPED_TRACE(std::string(nameOf(stage)));
    f.engine->events.clear();
    async::Future<Choice> answer = open(runningView(45));
    // 30 seconds instead of 45, so that a sheet which stays can also show that it was rebuilt.
    NopayHomeView next = runningView(30);
    next.stage = stage;
    f.engine->show(next);
    f.settle();
    EXPECT_EQ(f.shows(Body::kKey), stays);
    EXPECT_EQ(answer.isReady(), !stays);
    // A sheet that stayed must be closed by hand before the next round; one that closed has its
    // answer and event to check instead.
    if (stays) {
      EXPECT_EQ(textOf(Body::kCountdownKey), "00:30");
      f.tapOutside();
    } else {
      EXPECT_EQ(answer.value(), Choice::later);
      EXPECT_EQ(f.engine->closed(), closedAs("later"));
    }
  }
}

// Opening does not look at the stage, so a sheet may appear in a stage that would close it.
TEST_F(NopayLastMinuteSheetTest, OpenedInTheReturnWindowItStaysUntilTheEngineNextChanges) {
  NopayHomeView v = runningView(0);
  v.stage = NopayHomeStage::returnWindow;
  async::Future<Choice> answer = open(v);
  EXPECT_TRUE(f.shows(Body::kKey));
  EXPECT_FALSE(answer.isReady());
  // The same view once more: being told of a change is enough, the view need not differ.
  f.engine->show(v);
  f.settle();
  ASSERT_TRUE(answer.isReady());
  EXPECT_EQ(answer.value(), Choice::later);
}

// Covers the branch of dismissWith in which the sheet is not the top route. Popping there would
// close the page above, so the sheet's route is removed instead and its caller gets an empty
// answer.
TEST_F(NopayLastMinuteSheetTest, UnderAnotherPageItIsTakenOutAndAnswersLater) {
  async::Future<Choice> answer = open(runningView(45));
  // A global key lets the test look up afterwards whether the upper page is still in the tree.
  auto above = ui::GlobalKey::make("above");
  ui::Navigator::of(f.home())
      .push(ui::PageRoute::make(
          {.builder = [above](ui::BuildContext&) { return ui::SizedBox::create({.key = above}); }}))
      .ignore();
  f.settle();
  // Being covered by another page does not answer the sheet.
  ASSERT_FALSE(answer.isReady());
  NopayHomeView ended = runningView(0);
  ended.stage = NopayHomeStage::returnWindow;
  f.engine->show(ended);
  f.settle();
  ASSERT_TRUE(answer.isReady());
  EXPECT_EQ(answer.value(), Choice::later);
  EXPECT_FALSE(f.shows(Body::kKey));
  EXPECT_NE(above->currentContext(), nullptr) << "the page above stays";
  EXPECT_EQ(f.engine->closed(), closedAs("later"));
  // Later changes reach no sheet.
  f.engine->show(ended);
  f.settle();
  // Still one closing event after the second change, so the removed sheet did not report again.
  EXPECT_EQ(f.engine->named("nopay_sheet_closed").size(), 1u);
}

// The expected lines are built from the same translations as the box, with the city and country
// that runningView sets, so rewording a translation does not break the test.
TEST_F(NopayLastMinuteSheetTest, TheRouteBoxNamesTheEntryAndTheDirectCountryWhereTheyApply) {
  const std::string entry = npTr(f.texts(), "row_entry", {{"city", "Moscow"}});
  const std::string direct = npTr(f.texts(), "check_direct", {{"country", "Russia"}});
  struct Case {
    const char* name;
    RouteLook look;
    std::string detail;  // "" for no line
  };
  const std::vector<Case> cases = {
      {"single", {}, ""},
      {"pair, direct off", {.pair = true}, entry},
      {"single, direct on", {.direct = true}, direct},
      {"pair, direct on", {.pair = true, .direct = true}, entry + " \u00b7 " + direct},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open(runningView(45, c.look)).ignore();
    // The exit is there in every case; the line below it depends on the route.
    EXPECT_TRUE(inside(kNopayLastRouteKey, "Germany \u00b7 Frankfurt"));
    if (c.detail.empty()) {
      EXPECT_FALSE(f.shows(kNopayLastRouteDetailKey));
    } else {
      EXPECT_EQ(textOf(kNopayLastRouteDetailKey), c.detail);
    }
    f.tapOutside();
  }
}

// Every case has 45 seconds left, so the price in the button is shown to depend on the early flag
// and not on the time. 4.99 is the price of one service and 8.99 that of a pair in gatewayHint.
TEST_F(NopayLastMinuteSheetTest, ThePriceGoesInTheBoxAndOnlyTheEarlyKeepButton) {
  const std::string keep = npTr(f.texts(), "cta_keep");
  struct Case {
    const char* name;
    RouteLook look;
    bool early;
    std::string price;  // "" for no price column
    // A translation key, looked up when compared; unused when there is no price.
    std::string services;
    std::string keepLabel;
  };
  const std::vector<Case> cases = {
      {"single, last minute", {}, false, "4.99 USD/mo", "one_vpn", keep},
      {"single, early", {}, true, "4.99 USD/mo", "one_vpn", keep + " \u00b7 4.99 USD/mo"},
      {"pair, early", {.pair = true}, true, "8.99 USD/mo", "two_vpn", keep + " \u00b7 8.99 USD/mo"},
      {"no prices, early", {.prices = false}, true, "", "", keep},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open(runningView(45, c.look), c.early).ignore();
    if (c.price.empty()) {
      EXPECT_FALSE(f.shows(kNopayLastPriceKey));
    } else {
      EXPECT_TRUE(inside(kNopayLastPriceKey, c.price));
      EXPECT_TRUE(inside(kNopayLastPriceKey, npTr(f.texts(), c.services)));
    }
    EXPECT_TRUE(inside(Body::kKeepKey, c.keepLabel));
    f.tapOutside();
  }
}

// Checks both sides of each limit: 601 against 600 for the fresh bonus, and 61 against 60 for the
// last minute. The 900-second case that is not early shows that plenty of time alone does not
// bring the bonus words.
TEST_F(NopayLastMinuteSheetTest, TheEarlySheetSpeaksOfTheBonusUntilTheLastMinute) {
  const std::vector<std::tuple<bool, std::int64_t, std::string>> cases = {
      {true, 601, "Bonus +1 hour active — keep this VPN"},
      {true, 600, "Less than 10 minutes of bonus time left"},
      {true, 61, "Less than 10 minutes of bonus time left"},
      {true, 60, npTr(f.texts(), "last_title")},
      {false, 900, npTr(f.texts(), "last_title")},
  };
  for (const auto& [early, left, title] : cases) {
    SCOPED_TRACE(std::to_string(left) + (early ? " early" : ""));
    open(runningView(left), early).ignore();
    EXPECT_TRUE(f.showsText(title));
    f.tapOutside();
  }
}

}  // namespace
}  // namespace korvel::app
