// The test drive's server settings page against a scripted engine on virtual time: which
// cards and lines each view shows, every setting changed through the engine's call with its
// applying state and the locks on the other controls, refusals shown with the engine's
// wait, the change-location page opened over the engine's location source, and the page
// closing itself when the test drive is over.

#include "app/features/nopay/settings/nopay_server_settings_page.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/features/nopay/settings/engine_source/nopay_engine_location_source.h"
#include "app/features/nopay/settings/server_settings/nopay_change_location_button.h"
#include "app/features/nopay/settings/server_settings/nopay_change_location_opener.h"
#include "app/features/nopay/settings/server_settings/nopay_ipv6_card.h"
#include "app/features/nopay/settings/server_settings/nopay_local_direct_card.h"
#include "app/features/nopay/settings/server_settings/nopay_pair_entry_card.h"
#include "app/features/nopay/settings/server_settings/tests/settings_page_fixture.h"
#include "app/features/nopay/ui/texts/nopay_texts.h"
#include "app/pages/settings/change_location/change_location_page.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/buttons.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {
namespace {

using namespace nopay_settings_testing;
using Button = detail::NopayChangeLocationButton;
using LocalDirect = NopayLocalDirectCard;
using Pair = NopayPairEntryCard;
using Ipv6 = NopayIpv6Card;

// The snack bar text for a refusal that comes while the engine's view holds no wait.
const std::string kFailed = "Could not change the location. Please try again.";

// The tests share one pattern: open the page, tap a switch, check the state in between, write what
// the engine should now show into p.engine->shown, and end the pending call with
// p.engine->answer(). After the answer the cards must match that view and not the tapped value, so
// a test that expects a new value has to write it first.
class NopayServerSettingsPageTest : public ::testing::Test {
 protected:
  ui::WidgetTester tester{ui::WidgetTesterOptions{.size = {400, 900}}};
  // Built from tester, so it has to be declared after it: members are initialised in the order of
  // their declaration.
  SettingsPageFixture p{tester, screen_testing::shippedTexts("en")};

  bool shows(const std::string& name) { return p.f.shows(name); }
  // Searches within one card only, so the same words elsewhere on the page do not count.
  bool cardSays(const std::string& card, const std::string& text) {
    return !tester.elements(ui::find::descendant(ui::find::byKey(key(card)), ui::find::text(text, true))).empty();
  }
  // Reads the prop instead of pressing the button, so the check opens no page and records no tap.
  bool buttonEnabled() {
    return static_cast<bool>(tester.widget<Button>(ui::find::byType<Button>()).props.enabled);
  }
  // Settles after the tap, so that topRoute() is read once a page opened by the button is in
  // place.
  void tapButton() {
    tester.tap(ui::find::byKey(key(Button::kKey)));
    p.f.settle();
  }
  // Every switch but the running change's own is locked.
  void expectOthersLocked(Setting running) {
    // The running setting is skipped because its card may have no switch to ask about: local
    // direct shows a spinner there. The tests check that card themselves.
    if (running != Setting::localDirect) {
      EXPECT_FALSE(p.switchChangeable(LocalDirect::kSwitchKey)) << "local direct";
    }
    if (running != Setting::pair) {
      EXPECT_FALSE(p.switchChangeable(Pair::kSwitchKey)) << "pair";
    }
    if (running != Setting::ipv6) {
      EXPECT_FALSE(p.switchChangeable(Ipv6::kTileKey)) << "IPv6";
    }
  }
};

TEST_F(NopayServerSettingsPageTest, OpensOnTheRouteWithEveryCardAndRecordsTheScreen) {
  p.open();
  ASSERT_TRUE(p.pageShown());
  EXPECT_EQ(p.topRoute(), NopayServerSettingsPage::kRouteName);
  // Exactly one event: opening the page must not record the screen twice.
  ASSERT_EQ(p.engine->named("nopay_screen_shown").size(), 1u);
  EXPECT_EQ(p.engine->named("nopay_screen_shown")[0].props["screen"], "A4c");

  EXPECT_TRUE(p.f.showsText("Server settings"));
  EXPECT_TRUE(p.f.showsText("Frankfurt"));
  EXPECT_TRUE(p.f.showsText("Test drive until " + npClock(*p.engine->shown.endsAt)));
  EXPECT_TRUE(cardSays(LocalDirect::kKey, "Russia"));
  EXPECT_TRUE(cardSays(LocalDirect::kKey, "Recommended"));
  EXPECT_FALSE(p.switchOn(LocalDirect::kSwitchKey));
  // This is the title for a neighbouring country with a known name, so it also shows that the page
  // passes on both the country name and that the entry is not at home.
  EXPECT_EQ(tester.widget<ui::Text>(ui::find::byKey(key(Pair::kTitleKey))).props.data, "Entry in Finland");
  EXPECT_FALSE(p.switchOn(Pair::kSwitchKey)) << "a single route";
  EXPECT_TRUE(shows(Ipv6::kKey));
  EXPECT_FALSE(shows(Ipv6::kAppliedKey));
  EXPECT_TRUE(buttonEnabled());
  // Showing the page must not ask the engine for any change; only a tap may.
  EXPECT_TRUE(p.engine->calls.empty());
}

// One edit of the running view and what the page must then show. The defaults describe the
// unedited view, so a case lists only what differs from it: both cards present, the pair switch
// off. An empty pairTitle means that the title is not checked.
struct LayoutCase {
  const char* name;
  std::function<void(NopayHomeView&)> change;
  std::vector<std::string> texts;
  std::vector<std::string> absentTexts;
  bool localDirect = true;
  bool pair = true;
  std::optional<std::string> pairTitle;
  bool pairOn = false;
};

TEST_F(NopayServerSettingsPageTest, TheViewDecidesTheLinesAndCards) {
  // The case "entry at home" leaves the name Finland in the view and still expects "Entry in your
  // country", so home must win over the name. The pair route case sets only `entry`, which is
  // enough to turn the pair switch on.
  const std::vector<LayoutCase> cases = {
      {"exit without a city: its country",
       [](NopayHomeView& v) { v.exit.cityName.clear(); }, {"Germany"}, {"Frankfurt"}},
      {"no end time: no until line",
       [](NopayHomeView& v) { v.endsAt.reset(); }, {"Frankfurt"}, {"Test drive until", "entry:"}},
      {"pair route: the entry's city, the pair switch on",
       [](NopayHomeView& v) { v.entry = NopayPlace{.country = "FI", .countryName = "Finland", .cityName = "Helsinki"}; },
       {"entry: Helsinki"}, {}, true, true, "Entry in Finland", true},
      {"no own country: no local-direct card",
       [](NopayHomeView& v) { v.homeCountryName.clear(); }, {}, {}, false},
      {"no pair offered: no pair card", [](NopayHomeView& v) { v.pairSwitch.reset(); }, {}, {}, true, false},
      {"entry at home", [](NopayHomeView& v) { v.pairSwitch->home = true; }, {}, {}, true, true,
       "Entry in your country"},
      {"entry country without a name",
       [](NopayHomeView& v) { v.pairSwitch->entryCountryName.clear(); }, {}, {}, true, true,
       "Entry in a neighbouring country"},
      {"local direct on", [](NopayHomeView& v) { v.localDirect = true; }, {}, {}},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts from a new view in each round, so the edits of earlier cases do not add up.
    NopayHomeView view = runningView();
    c.change(view);
    p.engine->shown = view;
    p.open();
    for (const std::string& text : c.texts) EXPECT_TRUE(p.f.showsText(text)) << text;
    for (const std::string& text : c.absentTexts) EXPECT_TRUE(tester.elements(ui::find::text(text, true)).empty()) << text;
    EXPECT_EQ(shows(LocalDirect::kKey), c.localDirect);
    // A missing card has no switch to read, so the value is compared only where the card is
    // expected. The pair card below is handled in the same way.
    if (c.localDirect) {
      EXPECT_EQ(p.switchOn(LocalDirect::kSwitchKey), view.localDirect);
    }
    EXPECT_EQ(shows(Pair::kKey), c.pair);
    if (c.pairTitle) {
      EXPECT_EQ(tester.widget<ui::Text>(ui::find::byKey(key(Pair::kTitleKey))).props.data, *c.pairTitle);
    }
    if (c.pair) {
      EXPECT_EQ(p.switchOn(Pair::kSwitchKey), c.pairOn);
    }
    EXPECT_TRUE(shows(Ipv6::kKey)) << "the IPv6 card always shows";
    EXPECT_TRUE(shows(Button::kKey)) << "and the button";
    // Takes the page down, so that the next case opens a new one on its own view.
    tester.pumpWidget(ui::SizedBox::create({}));
    tester.idle();
  }
}

// notInTunnel goes into the view's ipv6Pending; shownOn, changeable and hint are what the card
// must make of it and of `state`.
struct Ipv6Case {
  const char* name;
  std::optional<NopayIpv6State> state;
  bool notInTunnel;
  bool shownOn;
  bool changeable;
  bool hint;
};

TEST_F(NopayServerSettingsPageTest, TheIpv6SwitchFollowsTheStateAndTheRunningTunnel) {
  // The switch is on only if IPv6 is available, enabled and in the running tunnel: enabled with
  // notInTunnel true gives off, and so does enabled but unavailable. Whether it can be changed
  // depends on `available` alone, so the fourth case can still be tapped. The hint needs a known
  // state; without one the card is locked but gives no reason.
  const std::vector<Ipv6Case> cases = {
      {"no state yet: off, locked, no hint", std::nullopt, false, false, false, false},
      {"available, off", NopayIpv6State{.available = true, .enabled = false}, false, false, true, false},
      {"available, on", NopayIpv6State{.available = true, .enabled = true}, false, true, true, false},
      {"on for the session, not in the running tunnel: off and changeable",
       NopayIpv6State{.available = true, .enabled = true}, true, false, true, false},
      {"unavailable: locked, with the hint", NopayIpv6State{.available = false, .enabled = true}, false, false, false,
       true},
  };
  for (const Ipv6Case& c : cases) {
    SCOPED_TRACE(c.name);
    NopayHomeView view = runningView();
    view.ipv6 = c.state;
    view.ipv6Pending = c.notInTunnel;
    p.engine->shown = view;
    p.open();
    EXPECT_EQ(p.switchOn(Ipv6::kTileKey), c.shownOn);
    EXPECT_EQ(p.switchChangeable(Ipv6::kTileKey), c.changeable);
    EXPECT_EQ(p.f.showsText("This server cannot offer IPv6."), c.hint);
    tester.pumpWidget(ui::SizedBox::create({}));
    tester.idle();
  }
}

TEST_F(NopayServerSettingsPageTest, LocalDirectIsAskedOfTheEngineAndFollowsItsView) {
  p.open();
  p.tapSwitch(LocalDirect::kSwitchKey);

  // The switch was off, so the tap asks for true. The whole list is compared, which also rules out
  // a second call.
  ASSERT_EQ(p.engine->asked(), (std::vector<std::pair<Setting, bool>>{{Setting::localDirect, true}}));
  const std::vector<Event> toggled = p.engine->named("nopay_ru_direct_toggled");
  ASSERT_EQ(toggled.size(), 1u);
  EXPECT_EQ(toggled[0].props["on"], true);
  EXPECT_EQ(toggled[0].props["direct_country"], "RU");
  EXPECT_EQ(toggled[0].props["place"], "test_settings");
  // Applying: the line and the spinner instead of the switch; the others wait.
  EXPECT_TRUE(shows(LocalDirect::kApplyingKey));
  // The spinner is in the tree and the switch is not: the card builds one or the other, so there
  // is nothing to tap while the change runs.
  EXPECT_TRUE(shows(LocalDirect::kSpinnerKey));
  EXPECT_FALSE(p.hasSwitch(LocalDirect::kSwitchKey));
  expectOthersLocked(Setting::localDirect);
  EXPECT_TRUE(buttonEnabled()) << "a local-direct change does not hold the location back";

  // The engine's view moves on while the change runs; the page keeps its own state over it.
  p.change([](NopayHomeView& v) { v.remainingSeconds = 400; });
  EXPECT_TRUE(shows(LocalDirect::kSpinnerKey));

  // Written before the answer, because the card drops its applying state with the answer and then
  // shows the view's value. With the old view the switch would be off again.
  p.engine->shown.localDirect = true;
  p.engine->answer(true);
  p.f.settle();
  EXPECT_FALSE(shows(LocalDirect::kApplyingKey));
  EXPECT_TRUE(p.switchOn(LocalDirect::kSwitchKey)) << "the engine's view";
  EXPECT_TRUE(p.switchChangeable(Pair::kSwitchKey));
  EXPECT_TRUE(p.switchChangeable(Ipv6::kTileKey));
  EXPECT_FALSE(p.snackUp());

  // The wanted value is the opposite of the one shown: now that the view says on, the same tap
  // asks for false.
  p.tapSwitch(LocalDirect::kSwitchKey);
  ASSERT_EQ(p.engine->calls.size(), 2u);
  EXPECT_EQ(p.engine->calls[1].on, false);
}

TEST_F(NopayServerSettingsPageTest, ASecondChangeOfTheSameKindDoesNothingWhileTheFirstRuns) {
  p.open();
  p.tapSwitch(LocalDirect::kSwitchKey);
  // Called on the page's state because the card shows a spinner and has no switch to tap. Only the
  // page's own guard can stop this call, and it must also keep the second event from being
  // recorded.
  p.state()._toggle(false);
  p.tapSwitch(Pair::kSwitchKey);
  p.f.settle();
  EXPECT_EQ(p.engine->calls.size(), 1u) << "the pair switch is locked, the second local-direct call guarded";
  EXPECT_EQ(p.engine->named("nopay_ru_direct_toggled").size(), 1u);
  p.engine->answer(true);
  p.f.settle();

  p.tapSwitch(Ipv6::kTileKey);
  p.state()._toggleIpv6(false);
  p.tapSwitch(Ipv6::kTileKey);
  // Still two calls in all: neither the direct _toggleIpv6 call nor the tap on the busy switch
  // reached the engine.
  EXPECT_EQ(p.engine->asked(), (std::vector<std::pair<Setting, bool>>{{Setting::localDirect, true}, {Setting::ipv6, true}}));
  p.engine->answer(true);
  p.f.settle();

  p.tapSwitch(Pair::kSwitchKey);
  p.state()._togglePair(false);
  // The third call is the pair tap; the direct _togglePair call after it added none.
  EXPECT_EQ(p.engine->calls.size(), 3u);
  p.engine->answer(true);
  p.f.settle();
}

// `wait` is the number of seconds the view holds when the refusal arrives. Without it the general
// failure text is expected, with 42 the text that names 42 s.
struct RefusalCase {
  const char* name;
  Setting setting;
  std::string switchKey;
  std::optional<std::int64_t> wait;
  std::string text;
};

TEST_F(NopayServerSettingsPageTest, ARefusedChangeFallsBackToTheViewAndTellsWhy) {
  const std::vector<RefusalCase> cases = {
      {"local direct", Setting::localDirect, LocalDirect::kSwitchKey, std::nullopt, kFailed},
      {"local direct during a switch wait", Setting::localDirect, LocalDirect::kSwitchKey, 42,
       "You can change the location again in 42 s."},
      {"IPv6", Setting::ipv6, Ipv6::kTileKey, std::nullopt, kFailed},
      {"pair", Setting::pair, Pair::kSwitchKey, std::nullopt, kFailed},
      {"pair during a switch wait", Setting::pair, Pair::kSwitchKey, 42, "You can change the location again in 42 s."},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The engine is shared by all cases and asked() is compared as a whole list below, so the
    // calls of the case before have to go first.
    p.engine->calls.clear();
    p.engine->shown = runningView();
    p.open();
    p.tapSwitch(c.switchKey);
    ASSERT_EQ(p.engine->asked(), (std::vector<std::pair<Setting, bool>>{{c.setting, true}}));
    // The engine reports its wait with the answer.
    p.engine->shown.switchWaitSeconds = c.wait;
    // The refusal leaves the setting in the view untouched, so the switch must return to off
    // although the tap asked for on. It must also be free to use again, with no applying line or
    // confirmation left behind.
    p.engine->answer(false);
    p.f.settle();
    EXPECT_TRUE(p.snackSays(c.text));
    EXPECT_FALSE(p.switchOn(c.switchKey)) << "back at the view's value";
    EXPECT_TRUE(p.switchChangeable(c.switchKey));
    EXPECT_FALSE(shows(Ipv6::kAppliedKey));
    EXPECT_FALSE(shows(LocalDirect::kApplyingKey));
    EXPECT_FALSE(shows(Pair::kApplyingKey));
    EXPECT_TRUE(buttonEnabled());
    // Once the message has gone it must stay away: a failure remembered by the page could bring it
    // up again on a later build.
    p.snackGone();
    EXPECT_FALSE(p.snackUp()) << "the failure is not kept";
    tester.pumpWidget(ui::SizedBox::create({}));
    tester.idle();
  }
}

TEST_F(NopayServerSettingsPageTest, Ipv6ShowsItsSpinnerLocksTheRestAndConfirmsWhatWasApplied) {
  p.open();
  p.tapSwitch(Ipv6::kTileKey);
  ASSERT_EQ(p.engine->asked(), (std::vector<std::pair<Setting, bool>>{{Setting::ipv6, true}}));
  EXPECT_TRUE(p.ipv6Spinning());
  EXPECT_FALSE(p.switchChangeable(Ipv6::kTileKey)) << "busy";
  expectOthersLocked(Setting::ipv6);
  // An IPv6 change holds the location button back as well, unlike a local-direct change, which
  // leaves it enabled.
  EXPECT_FALSE(buttonEnabled());

  // The confirmation checked below has to agree with the engine's view, so the view is switched on
  // before the answer.
  p.engine->shown.ipv6 = NopayIpv6State{.available = true, .enabled = true};
  p.engine->answer(true);
  p.f.settle();
  EXPECT_FALSE(p.ipv6Spinning());
  EXPECT_TRUE(p.switchOn(Ipv6::kTileKey));
  EXPECT_EQ(tester.widget<ui::Text>(ui::find::byKey(key(Ipv6::kAppliedKey))).props.data, "IPv6 is on");
  EXPECT_TRUE(buttonEnabled());

  // The next change starts without the old confirmation, and a failed one leaves none.
  p.tapSwitch(Ipv6::kTileKey);
  EXPECT_EQ(p.engine->calls.back().on, false);
  // The confirmation goes when the next change starts, not when it is answered. Otherwise "IPv6 is
  // on" would stand beside a change that turns it off.
  EXPECT_FALSE(shows(Ipv6::kAppliedKey));
  // The view still says enabled, so after this refusal the switch stays on and only the snack bar
  // tells of the failed attempt.
  p.engine->answer(false);
  p.f.settle();
  EXPECT_FALSE(shows(Ipv6::kAppliedKey));
  EXPECT_TRUE(p.switchOn(Ipv6::kTileKey)) << "still on, as the engine says";
  EXPECT_TRUE(p.snackSays(kFailed));
  p.snackGone();

  // The same tap as the refused one, now accepted: the view says off, and the confirmation must
  // say so too.
  p.tapSwitch(Ipv6::kTileKey);
  p.engine->shown.ipv6 = NopayIpv6State{.available = true, .enabled = false};
  p.engine->answer(true);
  p.f.settle();
  EXPECT_EQ(tester.widget<ui::Text>(ui::find::byKey(key(Ipv6::kAppliedKey))).props.data, "IPv6 is off");
}

TEST_F(NopayServerSettingsPageTest, PairEntryIsAskedOfTheEngineAndTheRouteFollowsItsView) {
  p.open();
  p.tapSwitch(Pair::kSwitchKey);
  ASSERT_EQ(p.engine->asked(), (std::vector<std::pair<Setting, bool>>{{Setting::pair, true}}));
  EXPECT_TRUE(shows(Pair::kApplyingKey));
  EXPECT_TRUE(shows(Pair::kSpinnerKey));
  expectOthersLocked(Setting::pair);
  // A pair change locks the location button too, as an IPv6 change does.
  EXPECT_FALSE(buttonEnabled());
  EXPECT_TRUE(p.engine->named("nopay_pair_toggled").empty()) << "the engine records its own pair event";

  // The view has no separate flag for a pair route being on: an entry place is enough. This one
  // assignment turns the switch on and gives the line "entry: Helsinki".
  p.engine->shown.entry = NopayPlace{.country = "FI", .countryName = "Finland", .cityName = "Helsinki"};
  p.engine->answer(true);
  p.f.settle();
  EXPECT_FALSE(shows(Pair::kApplyingKey));
  EXPECT_TRUE(p.switchOn(Pair::kSwitchKey));
  EXPECT_TRUE(p.f.showsText("entry: Helsinki"));
  EXPECT_TRUE(buttonEnabled());
  EXPECT_FALSE(p.snackUp());
}

TEST_F(NopayServerSettingsPageTest, ALocationSwitchLocksEverySwitchAndTheButton) {
  p.open();
  // The switch comes from the engine's view and not from a tap on this page, so no card is
  // applying anything. The locks must follow from switchingTo alone.
  p.change([](NopayHomeView& v) { v.switchingTo = NopayPlace{.country = "PL", .countryName = "Poland"}; });
  EXPECT_FALSE(p.switchChangeable(LocalDirect::kSwitchKey));
  EXPECT_FALSE(p.switchChangeable(Pair::kSwitchKey));
  EXPECT_FALSE(p.switchChangeable(Ipv6::kTileKey));
  EXPECT_FALSE(buttonEnabled());
  // A press on the disabled button must do nothing at all: no page opens and no tap is recorded.
  tapButton();
  EXPECT_EQ(p.topRoute(), NopayServerSettingsPage::kRouteName);
  EXPECT_TRUE(p.engine->named("nopay_tap").empty());

  // The locks are taken from the current view, so clearing switchingTo frees the controls without
  // an answer to any call.
  p.change([](NopayHomeView& v) { v.switchingTo.reset(); });
  EXPECT_TRUE(p.switchChangeable(LocalDirect::kSwitchKey));
  EXPECT_TRUE(buttonEnabled());
}

TEST_F(NopayServerSettingsPageTest, TheButtonNeedsASwitchLeftWhileTheCardsStillWork) {
  struct Case {
    std::int64_t left;
    bool unlimited;
    bool enabled;
  };
  // The button is enabled if a switch is left or they are unlimited: 0 left disables it, 1 left
  // enables it, and 0 left with unlimited enables it again. The three setting switches do not
  // depend on the count.
  for (const Case& c : {Case{0, false, false}, Case{1, false, true}, Case{0, true, true}}) {
    SCOPED_TRACE(std::to_string(c.left) + (c.unlimited ? " unlimited" : ""));
    p.engine->shown = runningView();
    p.engine->shown.switchesLeft = c.left;
    p.engine->shown.switchesUnlimited = c.unlimited;
    p.open();
    EXPECT_EQ(buttonEnabled(), c.enabled);
    EXPECT_TRUE(p.switchChangeable(LocalDirect::kSwitchKey));
    EXPECT_TRUE(p.switchChangeable(Pair::kSwitchKey));
    EXPECT_TRUE(p.switchChangeable(Ipv6::kTileKey));
    tester.pumpWidget(ui::SizedBox::create({}));
    tester.idle();
  }
}

TEST_F(NopayServerSettingsPageTest, TheButtonOpensTheChangeLocationPageOverTheEnginesSource) {
  p.open();
  tapButton();
  const std::vector<Event> taps = p.engine->named("nopay_tap");
  ASSERT_EQ(taps.size(), 1u);
  EXPECT_EQ(taps[0].props["target"], "change_location");
  const std::vector<Event> screens = p.engine->named("nopay_screen_shown");
  // The first event is from opening the settings page, the second from the change-location page.
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_EQ(screens[1].props["screen"], "A4c2");
  ASSERT_EQ(p.topRoute(), kNopayChangeLocationRoute);
  const ChangeLocationPage& page = tester.widget<ChangeLocationPage>(ui::find::byType<ChangeLocationPage>());
  // The page holds its source by a base type; the cast shows that it is the engine's source and
  // gives access to its engine. The ASSERT after it is needed because a failed cast gives null.
  auto source = std::dynamic_pointer_cast<NopayEngineLocationSource>(page.props.nopaySource);
  ASSERT_TRUE(source);
  EXPECT_EQ(source->engine(), p.engine) << "over the page's own engine";
  EXPECT_FALSE(page.props.service);
  EXPECT_FALSE(page.props.findBestOnOpen);

  // Back on the settings page once it is closed; the button opens it again.
  p.f.navigatorKey->currentState<ui::NavigatorState>()->pop();
  p.f.settle();
  EXPECT_EQ(p.topRoute(), NopayServerSettingsPage::kRouteName);
  // A second opening must work: whatever stops a double press has to be released when the page
  // closes.
  tapButton();
  EXPECT_EQ(p.topRoute(), kNopayChangeLocationRoute);
  EXPECT_EQ(p.engine->named("nopay_tap").size(), 2u);
}

TEST_F(NopayServerSettingsPageTest, ASecondPressWhileTheChangeLocationPageOpensStacksNoOther) {
  p.open();
  // Both calls come before anything settles, so the second arrives while the first page is still
  // opening. A tap through tapButton() would settle in between and miss this moment.
  p.state().changeLocation();
  p.state().changeLocation();
  p.f.settle();
  ui::NavigatorState* nav = p.f.navigatorKey->currentState<ui::NavigatorState>();
  ASSERT_EQ(nav->history().size(), 3u) << "home, settings, one change-location page";
  // The ignored press must not be counted as a tap either.
  EXPECT_EQ(p.engine->named("nopay_tap").size(), 1u);
}

TEST_F(NopayServerSettingsPageTest, TheOpenerCompletesWhenTheChangeLocationPageCloses) {
  p.f.showHome();
  // Called from the home route without the settings page, so the opener is tested on its own. Its
  // future has to stay pending for as long as the page is open.
  async::Future<void> opened = openNopayChangeLocation(p.f.home(), p.engine).future();
  p.f.settle();
  EXPECT_EQ(p.topRoute(), kNopayChangeLocationRoute);
  EXPECT_FALSE(opened.isReady());
  p.f.navigatorKey->currentState<ui::NavigatorState>()->pop();
  p.f.settle();
  EXPECT_TRUE(opened.isReady());
}

TEST_F(NopayServerSettingsPageTest, ClosesItselfOnceTheTestDriveIsNeitherPickingNorRunning) {
  // The view is not reset between these rounds. The stage left by the round before also keeps the
  // page open, so the next open() still works.
  for (NopayHomeStage stage : {NopayHomeStage::picking, NopayHomeStage::vpnOff, NopayHomeStage::running}) {
    p.open();
    p.change([stage](NopayHomeView& v) { v.stage = stage; });
    EXPECT_TRUE(p.pageShown()) << nameOf(stage);
    tester.pumpWidget(ui::SizedBox::create({}));
    tester.idle();
  }
  for (NopayHomeStage stage : {NopayHomeStage::hidden, NopayHomeStage::offer, NopayHomeStage::failed,
                               NopayHomeStage::returnWindow}) {
    // Needed here, since the round before left a stage that closes the page, and the next one
    // would open on it.
    p.engine->shown = runningView();
    p.open();
    // Checked before the change, so that the completion below can only come from the new stage.
    EXPECT_FALSE(p.closed.isReady());
    p.change([stage](NopayHomeView& v) { v.stage = stage; });
    EXPECT_FALSE(p.pageShown()) << nameOf(stage);
    EXPECT_EQ(p.topRoute(), "/");
    EXPECT_TRUE(p.closed.isReady()) << "the opener completes";
    tester.pumpWidget(ui::SizedBox::create({}));
    tester.idle();
  }
}

TEST_F(NopayServerSettingsPageTest, AnEndWhileTheChangeLocationPageIsOpenClosesBothPages) {
  p.open();
  tapButton();
  ASSERT_EQ(p.topRoute(), kNopayChangeLocationRoute);
  // The settings page lies under the change-location page at this moment. Popping just the top
  // route would leave it on screen for a test drive that is over.
  p.change([](NopayHomeView& v) { v.stage = NopayHomeStage::returnWindow; });
  EXPECT_EQ(p.topRoute(), "/") << "not only the page on top";
  EXPECT_TRUE(p.closed.isReady());
}

TEST_F(NopayServerSettingsPageTest, AnAnswerAfterThePageClosedShowsNothing) {
  p.open();
  p.tapSwitch(LocalDirect::kSwitchKey);
  p.tapSwitch(Pair::kSwitchKey);  // locked: nothing
  ASSERT_EQ(p.engine->calls.size(), 1u);
  // The page is closed while its call is still waiting for an answer, so the answer reaches a page
  // that is no longer shown.
  p.f.navigatorKey->currentState<ui::NavigatorState>()->pop();
  p.f.settle();
  ASSERT_FALSE(p.pageShown());
  // A refusal is used because it is the answer that would normally bring up a snack bar.
  p.engine->answer(false);
  p.f.settle();
  EXPECT_FALSE(p.snackUp());
}

TEST_F(NopayServerSettingsPageTest, TheBackArrowClosesThePage) {
  p.open();
  // The icon button is looked up within the settings page, so one on another route cannot be
  // tapped by mistake.
  tester.tap(ui::find::descendant(ui::find::byKey(key(NopayServerSettingsPage::kKey)), ui::find::byType<PrimaryIconButton>()));
  p.f.settle();
  EXPECT_FALSE(p.pageShown());
  EXPECT_TRUE(p.closed.isReady());
}

}  // namespace
}  // namespace korvel::app
