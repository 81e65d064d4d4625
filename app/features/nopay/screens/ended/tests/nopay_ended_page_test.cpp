// Flow A's ended page: the events it records when it opens, each button's answer with the
// end action it records, the back action and the close button answering later, which offers
// and parts show for which view, and a page that closes only once.

#include "app/features/nopay/screens/ended/nopay_ended_page.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/features/nopay/flow_bc/page_top/tests/page_fixture.h"
#include "app/features/nopay/ui/texts/nopay_texts.h"
#include "platform/toolkit/ui/widgets/navigation/page_route.h"

namespace korvel::app {
namespace {

using namespace nopay_page_testing;
using Page = NopayEndedPage;
using Action = NpEndAction;

// Opens the page through showNopayEndedPage on a real navigator, so the tests see the route, its
// answer and the recorded events together.
class NopayEndedPageTest : public ::testing::Test {
 protected:
  PageWorld w;

  // Settles before returning, so the page is on screen when the caller starts to tap. The default
  // end is a plain "expired" one.
  async::Future<std::optional<Action>> open(NopayEndInfo info = end("expired")) {
    async::Future<std::optional<Action>> answer = showNopayEndedPage(w.f.home(), w.f.engine, std::move(info));
    w.f.settle();
    return answer;
  }
  // Checks the answer, the closed page and the event in one place. It expects exactly one end
  // action in the engine's record, so a test that opens the page repeatedly has to clear the
  // events in between.
  void expectClosedWith(const async::Future<std::optional<Action>>& answer, Action action) {
    ASSERT_TRUE(answer.isReady());
    EXPECT_EQ(answer.value(), action);
    EXPECT_FALSE(w.f.shows(Page::kKey));
    const std::vector<Event> actions = w.f.engine->named("nopay_end_action");
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].props, (json::Json{{"action", wireName(action)}}));
  }
};

TEST_F(NopayEndedPageTest, OpensOnItsRouteAndRecordsTheScreenAndTheEnd) {
  w.f.engine->shown = endedView();
  open(end("traffic_cap", true)).ignore();
  ASSERT_TRUE(w.f.shows(Page::kKey));
  EXPECT_EQ(ui::Navigator::of(w.f.home()).currentRoute()->settings().name, "Nopay Ended Page");
  // Compares the whole list of names, which fixes the order of the two events and rules out
  // further ones on opening.
  ASSERT_EQ(w.eventNames(), (std::vector<std::string>{"nopay_screen_shown", "nopay_end_shown"}));
  EXPECT_EQ(w.f.engine->events[0].props, (json::Json{{"screen", "A9"}, {"state", "traffic_cap"}}));
  EXPECT_EQ(w.f.engine->events[1].props, (json::Json{{"reason", "traffic_cap"}, {"unseen", true}}));
}

TEST_F(NopayEndedPageTest, EachButtonClosesWithItsAction) {
  const std::vector<std::pair<std::string, Action>> cases = {
      {Page::kKeepKey, Action::keep},        {Page::kBonusKey, Action::bonus},     {Page::kWeekKey, Action::cardTrial},
      {Page::kThinkKey, Action::later},      {Page::kCloseKey, Action::later},
  };
  NopayHomeView v = endedView();
  // Without this the bonus button is not built and its case would have nothing to tap.
  v.bonusAvailable = true;
  w.f.engine->shown = v;
  for (const auto& [button, action] : cases) {
    SCOPED_TRACE(button);
    // Drops the previous round's events, since expectClosedWith counts the end actions.
    w.f.engine->events.clear();
    async::Future<std::optional<Action>> answer = open();
    w.f.tapKey(button);
    expectClosedWith(answer, action);
  }
}

TEST_F(NopayEndedPageTest, TheBackActionClosesWithLater) {
  w.f.engine->shown = endedView();
  async::Future<std::optional<Action>> answer = open();
  // Goes through the frame's callback and not a button, yet it has to record the action like one.
  w.f.escape();
  expectClosedWith(answer, Action::later);
}

TEST_F(NopayEndedPageTest, ClosesOnceEvenWhenTappedTwiceInOneFrame) {
  w.f.engine->shown = endedView();
  // A page of the app lies between the home route and the ended page.
  ui::Navigator::of(w.f.home()).push(ui::PageRoute::make(
      {.settings = {.name = "Other"}, .builder = [](ui::BuildContext&) { return ui::SizedBox::expand(); }}));
  w.f.settle();
  async::Future<std::optional<Action>> answer = open();
  // There is no settle between the two taps, so the second reaches the page before its route has
  // gone. The flag in close() has to stop it.
  w.tester.tap(ui::find::byKey(key(Page::kKeepKey)));
  w.tester.tap(ui::find::byKey(key(Page::kKeepKey)));
  w.f.settle();
  expectClosedWith(answer, Action::keep);
  // A second pop would have removed "Other" and left the home route on top; the single event alone
  // would not prove that.
  EXPECT_EQ(ui::Navigator::of(w.f.home()).currentRoute()->settings().name, "Other");
}

TEST_F(NopayEndedPageTest, TheBonusIsOfferedOnlyToAGuestWhoCanStillHaveIt) {
  struct Case {
    bool available;
    bool signedIn;
    bool shown;
  };
  // The first case is the only one with both conditions met; each of the others breaks just one of
  // them or has no bonus at all.
  for (const Case& c : {Case{true, false, true}, Case{true, true, false}, Case{false, false, false}}) {
    SCOPED_TRACE(::testing::Message() << "available " << c.available << ", signed in " << c.signedIn);
    NopayHomeView v = endedView();
    v.bonusAvailable = c.available;
    v.signedIn = c.signedIn;
    w.f.engine->shown = v;
    open().ignore();
    EXPECT_EQ(w.f.shows(Page::kBonusKey), c.shown);
    // Closes this round's page, so that the next check of shows() cannot find the button of an
    // earlier one.
    w.f.escape();
  }
}

TEST_F(NopayEndedPageTest, WithoutPricesOnlyTheKeepButtonAndThinkRemain) {
  NopayHomeView v = endedView();
  // Removes both price lines at once, and the week button with them, because the trial line
  // decides on it.
  v.prices.reset();
  w.f.engine->shown = v;
  open().ignore();
  EXPECT_TRUE(w.f.shows(Page::kKeepKey));
  EXPECT_TRUE(w.f.shows(Page::kThinkKey));
  EXPECT_FALSE(w.f.shows(Page::kKeepLineKey));
  EXPECT_FALSE(w.f.shows(Page::kWeekKey));
  EXPECT_FALSE(w.f.shows(Page::kTrialLineKey));
}

TEST_F(NopayEndedPageTest, ShowsThePriceLinesUnderTheirButtons) {
  w.f.engine->shown = asPair(endedView());
  open().ignore();
  const NopayPriceStrings prices = gatewayPrices();
  // The long pair line is expected, as flow A's page asks for the summary without the flow C
  // option.
  EXPECT_TRUE(showsWithin(w.tester, Page::kKeepLineKey, npPrice(w.texts(), *prices.keepPair())));
  EXPECT_TRUE(showsWithin(w.tester, Page::kTrialLineKey, npPrice(w.texts(), *prices.pairTrial())));
}

TEST_F(NopayEndedPageTest, TheCardIsThereOnlyWithCheckedLines) {
  NopayHomeView v = endedView();
  // No exit, no opened chip and no tunnel time together leave the list empty; any one of them
  // would bring the card back.
  v.exit = {};
  w.f.engine->shown = v;
  open().ignore();
  EXPECT_FALSE(w.f.shows(Page::kCheckedKey));
  w.f.escape();

  w.f.engine->shown = withChips(endedView(), {{NopayCheckCategory::video, NopayChipState::ok}});
  // 125 seconds is more than 0, so the time in the VPN joins the exit inside the card.
  open(end("expired", false, 125)).ignore();
  ASSERT_TRUE(w.f.shows(Page::kCheckedKey));
  EXPECT_TRUE(showsWithin(w.tester, Page::kCheckedKey, "Germany · Frankfurt"));
  EXPECT_TRUE(showsWithin(w.tester, Page::kCheckedKey,
                          npTr(w.texts(), "end_in_vpn", {{"dur", npDuration(w.texts(), 125)}})));
}

TEST_F(NopayEndedPageTest, AnEndWhileAwayIsLabelledAndATrafficCapSaysSo) {
  w.f.engine->shown = endedView();
  // Both parts come from one end: unseen brings the label, and the reason brings the cap text in
  // place of the away text.
  open(end("traffic_cap", true)).ignore();
  EXPECT_TRUE(w.f.shows(Page::kAwayKey));
  EXPECT_TRUE(showsWithin(w.tester, Page::kTextKey, npTr(w.texts(), "end_cap_text")));
  w.f.escape();

  // The same view with another end, so the label and the text can only have changed through the
  // end info.
  open(end("stopped")).ignore();
  EXPECT_FALSE(w.f.shows(Page::kAwayKey));
  EXPECT_TRUE(showsWithin(w.tester, Page::kTextKey, npTr(w.texts(), "end_text")));
}

}  // namespace
}  // namespace korvel::app
