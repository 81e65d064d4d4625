// Flow C's gate: what it lists and the minutes it names for each view, its events when it
// opens, each choice with the gate action and sign-in attempt it records, back and close
// answering later, and the legal links opening the site's pages while the gate stays.

#include "app/features/nopay/flow_c/gate/nopay_c_gate_page.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/features/nopay/flow_bc/page_top/nopay_bc_page_top.h"
#include "app/features/nopay/flow_bc/page_top/tests/page_fixture.h"
#include "app/features/nopay/screens/sheets/kit/nopay_site_page.h"
#include "app/features/nopay/ui/texts/nopay_texts.h"
#include "app/services/site/korvel_outbound_links.h"
#include "app/widgets/upper_case.h"
#include "platform/plugins/url_launcher/url_launcher.h"

namespace korvel::app {
namespace {

using namespace nopay_page_testing;
using Page = NopayCGatePage;
using Choice = NopayGateChoice;
using Cat = NopayCheckCategory;
using State = NopayChipState;

// The minutes 5 and 20 differ from the 10 of endedView and the default 25, so a wrong source shows
// up as a wrong number.
NopayHomeView firstStageOver(std::optional<std::int64_t> mbps = std::nullopt) {
  return withBc(endedView(), NopayBcView{.flow = NopayFlow::c, .minutes = 5, .stage2Minutes = 20, .mbps = mbps});
}

// The expected entries are made with the same text functions as the real ones, so this checks
// which entries are picked and in what order, not their wording.
TEST(NopayGateFactsTest, ListsWhatWorkedAndTheTwoStagesMinutes) {
  const auto shipped = screen_testing::shippedTexts("en");
  const toolkit::l10n::Localizations& t = *shipped;
  const std::string mbps = npBcTr(t, "c3_mbps", {{"n", "42"}});
  struct Case {
    std::string what;
    NopayHomeView view;
    std::vector<std::string> done;
  };
  // In the last case six checks go in and three come out, video, localDirect and speed, followed
  // by the measured 42. The localDirect entry is expected with "Turkey", so the view's home
  // country has to reach npCheckName.
  const std::vector<Case> cases = {
      {"nothing", firstStageOver(), {}},
      {"only the speed", firstStageOver(42), {mbps}},
      // Checks that did not pass are not listed; passed and applied ones are, in the chips'
      // order, before the speed.
      {"checks",
       withChips(firstStageOver(42), {{Cat::video, State::ok},
                                      {Cat::social, State::unverified},
                                      {Cat::localDirect, State::applied},
                                      {Cat::messenger, State::failed},
                                      {Cat::foreign, State::pending},
                                      {Cat::speed, State::ok}}),
       {npCheckName(t, Cat::video, ""), npCheckName(t, Cat::localDirect, "Turkey"), npCheckName(t, Cat::speed, ""), mbps}},
  };
  // The minutes are checked in each case too, as neither the checks nor the speed may change them.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const NopayGateFacts facts = nopayGateFacts(t, c.view);
    EXPECT_EQ(facts.done, c.done);
    EXPECT_EQ(facts.firstMinutes, 5);
    EXPECT_EQ(facts.secondMinutes, 20);
  }
  // Without the flow B/C part: the view's minutes, and 25 for the second stage.
  const NopayGateFacts plain = nopayGateFacts(t, endedView());
  EXPECT_EQ(plain.firstMinutes, 10);
  EXPECT_EQ(plain.secondMinutes, 25);
}

class NopayCGatePageTest : public ::testing::Test {
 protected:
  // GoogleTest makes a new fixture object for each test, so events and routes do not carry over
  // from one test to the next.
  PageWorld w;

  // Set the engine's shown view before calling this: the page reads it when it builds. The
  // returned future stays pending until the gate closes.
  async::Future<std::optional<Choice>> open() {
    async::Future<std::optional<Choice>> answer = showNopayCGatePage(w.f.home(), w.f.engine);
    w.f.settle();
    return answer;
  }
};

TEST_F(NopayCGatePageTest, OpensOnItsRouteAndRecordsTheScreenTheGateAndTheSignIn) {
  w.f.engine->shown = firstStageOver();
  open().ignore();
  ASSERT_TRUE(w.f.shows(Page::kKey));
  EXPECT_EQ(ui::Navigator::of(w.f.home()).currentRoute()->settings().name, "Nopay Gate Page");
  // An assertion that stops the test, because the lines below index three events and would read
  // past the end if fewer were recorded.
  ASSERT_EQ(w.eventNames(),
            (std::vector<std::string>{"nopay_screen_shown", "nopay_gate_shown", "nopay_register_shown"}));
  EXPECT_EQ(w.f.engine->events[0].props, (json::Json{{"screen", "C5"}}));
  EXPECT_EQ(w.f.engine->events[1].props, json::Json::object());
  EXPECT_EQ(w.f.engine->events[2].props, (json::Json{{"reason", "gate"}}));
}

TEST_F(NopayCGatePageTest, EachChoiceClosesTheGateAndRecordsItsAction) {
  struct Case {
    std::string button;
    Choice choice;
    std::string action;
    std::optional<std::string> method;
  };
  const std::vector<Case> cases = {
      {Page::kGoogleKey, Choice::google, "signin", "google"},
      {Page::kEmailKey, Choice::email, "signin", "email_signup"},
      {Page::kKeepKey, Choice::keep, "keep", std::nullopt},
      {Page::kLaterKey, Choice::later, "later", std::nullopt},
      {NopayBcPageTop::kCloseKey, Choice::later, "later", std::nullopt},
  };
  // Set once for the whole loop; each case opens a new gate on the same view and closes it with
  // its own button.
  w.f.engine->shown = firstStageOver();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    async::Future<std::optional<Choice>> answer = open();
    // Drops the three events of the opening, so that index 0 below is the gate action.
    w.f.engine->events.clear();
    w.f.tapKey(c.button);
    // Has to hold before value() is read, so a gate that stayed open ends the test here.
    ASSERT_TRUE(answer.isReady());
    EXPECT_EQ(answer.value(), c.choice);
    EXPECT_FALSE(w.f.shows(Page::kKey));
    std::vector<std::string> names{"nopay_gate_action"};
    // Sign-in choices expect two events in this order, the others exactly one; an attempt recorded
    // for keep or later would fail the comparison.
    if (c.method) names.push_back("nopay_auth_attempt");
    ASSERT_EQ(w.eventNames(), names);
    EXPECT_EQ(w.f.engine->events[0].props, (json::Json{{"action", c.action}}));
    if (c.method) {
      EXPECT_EQ(w.f.engine->events[1].props, (json::Json{{"method", *c.method}}));
    }
  }
}

TEST_F(NopayCGatePageTest, TheBackActionClosesWithLaterAndNoSignInAttempt) {
  w.f.engine->shown = firstStageOver();
  async::Future<std::optional<Choice>> answer = open();
  w.f.engine->events.clear();
  w.f.escape();
  ASSERT_TRUE(answer.isReady());
  EXPECT_EQ(answer.value(), Choice::later);
  // The whole list is compared, so a sign-in attempt on the back path would fail here.
  ASSERT_EQ(w.eventNames(), (std::vector<std::string>{"nopay_gate_action"}));
  EXPECT_EQ(w.f.engine->events[0].props, (json::Json{{"action", "later"}}));
}

TEST_F(NopayCGatePageTest, ASecondTapInTheSameFrameIsNotASecondChoice) {
  w.f.engine->shown = firstStageOver();
  async::Future<std::optional<Choice>> answer = open();
  w.f.engine->events.clear();
  // Both taps go in before the settle below, so the second one meets a gate that has not yet been
  // taken down. It is then up to _closed to stop it: one action and one attempt are expected, not
  // two of each.
  w.tester.tap(ui::find::byKey(key(Page::kGoogleKey)));
  w.tester.tap(ui::find::byKey(key(Page::kGoogleKey)));
  w.f.settle();
  ASSERT_TRUE(answer.isReady());
  EXPECT_EQ(answer.value(), Choice::google);
  EXPECT_EQ(w.eventNames(), (std::vector<std::string>{"nopay_gate_action", "nopay_auth_attempt"}));
}

TEST_F(NopayCGatePageTest, TheCardListsWhatWorkedAndIsLeftOutWhenNothingDid) {
  w.f.engine->shown = firstStageOver();
  open().ignore();
  EXPECT_FALSE(w.f.shows(Page::kCheckedKey));
  EXPECT_TRUE(showsWithin(w.tester, Page::kTextKey, npBcTr(w.texts(), "c5_text", {{"m", "20"}})));
  // The gate does not follow the engine, so it is closed here and opened again to show the next
  // view.
  w.f.escape();

  w.f.engine->shown = withChips(firstStageOver(42), {{Cat::video, State::ok}, {Cat::social, State::failed}});
  open().ignore();
  ASSERT_TRUE(w.f.shows(Page::kCheckedKey));
  EXPECT_TRUE(showsWithin(w.tester, Page::kCheckedKey, npCheckName(w.texts(), Cat::video, "")));
  EXPECT_TRUE(showsWithin(w.tester, Page::kCheckedKey, npBcTr(w.texts(), "c3_mbps", {{"n", "42"}})));
  // The failed check must be missing from a card that is shown, which an empty card could not
  // prove; the two checks above make sure it has entries.
  EXPECT_FALSE(showsWithin(w.tester, Page::kCheckedKey, npCheckName(w.texts(), Cat::social, "")));
  w.f.escape();

  // Without the flow B/C part: the view's minutes in the label, 25 in the text.
  w.f.engine->shown = endedView();
  open().ignore();
  // Compared in capitals, the form in which the page shows its label.
  EXPECT_TRUE(w.f.showsText(upperCased(npBcTr(w.texts(), "c5_label", {{"m", "10"}}), "en")));
  EXPECT_TRUE(showsWithin(w.tester, Page::kTextKey, npBcTr(w.texts(), "c5_text", {{"m", "25"}})));
}

// The browser of these tests: records what it is asked to open.
class ScriptedBrowser final : public plugins::UrlLauncher {
 public:
  // Says yes to every address, so that opening a link goes on to launch.
  async::Future<bool> canLaunch(std::string) override { return async::makeReadyFuture(true); }
  // Answers at once with success; the addresses are kept in the order they were asked for, which
  // the test compares.
  async::Future<bool> launch(std::string url) override {
    opened.push_back(std::move(url));
    return async::makeReadyFuture(true);
  }
  std::vector<std::string> opened;
};

// Does without the fixture, because the world is made here in French and only after the browser
// has been set.
TEST(NopayCGateLegalLinksTest, OpenTheSitesPagesAndLeaveTheGateOpen) {
  ScriptedBrowser browser;
  // The context gets a plain pointer to a local object, so it must be reset before this test
  // returns.
  KorvelOutboundLinks::setContext({.launcher = &browser});
  {
    // Lives in an inner block, so the page and its world are gone before the browser is taken out
    // of the context.
    PageWorld w("fr");
    w.f.engine->shown = firstStageOver();
    async::Future<std::optional<Choice>> answer = showNopayCGatePage(w.f.home(), w.f.engine);
    w.f.settle();
    w.f.tapKey(Page::kTermsKey);
    // Waits for the first page to be recorded before the second link is tapped, which fixes the
    // order of the two addresses.
    w.f.runUntil([&] { return browser.opened.size() == 1; });
    w.f.tapKey(Page::kPrivacyKey);
    w.f.runUntil([&] { return browser.opened.size() == 2; });
    EXPECT_EQ(browser.opened, (std::vector<std::string>{nopaySitePageUrl("fr", "terms-of-use"),
                                                        nopaySitePageUrl("fr", "privacy-policy")}));
    // The answer still pending, the gate still shown and no action recorded together show that a
    // link is not a choice.
    EXPECT_FALSE(answer.isReady());
    EXPECT_TRUE(w.f.shows(Page::kKey));
    EXPECT_TRUE(w.f.engine->named("nopay_gate_action").empty());
  }
  // The checks above are expectations that let the test run on, so a failed one does not skip this
  // reset.
  KorvelOutboundLinks::setContext({});
}

}  // namespace
}  // namespace korvel::app
