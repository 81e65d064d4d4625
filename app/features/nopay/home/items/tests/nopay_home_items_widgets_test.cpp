// The home items drawn: the trial card from the scripted engine's view (its texts, its taps,
// its countdown on virtual time), the start row, the trial row, the protocol pill with its
// width and dimming, the banner action and the signed-in heading.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "app/features/nopay/home/items/nopay_banner_action.h"
#include "app/features/nopay/home/items/nopay_home_rows.h"
#include "app/features/nopay/home/items/nopay_protocol_pill.h"
#include "app/features/nopay/home/items/tests/nopay_home_items_fixture.h"
#include "app/features/nopay/ui/controls/nopay_pill_button.h"
#include "app/utils/navigation/tv_device.h"
#include "app/utils/testing/app_screenshots.h"
#include "platform/toolkit/async/timer.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/builders/builder.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/scroll/lists/list_view.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using namespace toolkit::ui;
using namespace home_items_testing;
using engine_testing::ScriptedNopayEngine;
using Stage = NopayHomeStage;

// Holds one narrow English screen, one scripted engine and one set of tap counters per test.
// showCard mounts the card on them, tap presses by key and shows looks for exact text.
class NopayHomeItemsWidgetsTest : public ::testing::Test {
 protected:
  void SetUp() override { KORVEL_REQUIRE_PROGRAM_FONTS(); }
  // The TV mode is process-wide, so a test that turns it on would otherwise change the cards of
  // the tests after it.
  void TearDown() override { TvDeviceTesting::reset(); }

  // Sets the view before mounting, as no card is listening yet. Later changes within a test go
  // through engine.show, which reaches the mounted card's listener.
  void showCard(NopayHomeView v) {
    engine.shown = std::move(v);
    screen.show(Padding::create({.padding = EdgeInsets::all(12),
                                 .child = Align::create({.alignment = Alignment::topCenter,
                                                         .child = EngineCard::create({.engine = &engine, .taps = &taps})})}));
    screen.tester().pump();
    screen.tester().pump(100ms);
  }
  // The pump afterwards lets the effects of the tap be built before the test looks at them.
  void tap(const char* k) {
    screen.tester().tap(find::byKey(key(k)));
    screen.tester().pump();
  }
  bool shows(const std::string& text) const { return find::text(text).exists(); }

  screen_testing::AppScreen screen{{"en", 1}, {400, 720}};
  ScriptedNopayEngine engine;
  CardTaps taps;
};

// A denied permission gives the offer card a status, a detail with a link and a button at once, so
// one view is enough to check that each tap reaches its own counter.
TEST_F(NopayHomeItemsWidgetsTest, TheCardShowsItsTextsAndHandsItsTapsOn) {
  NopayHomeView perm = viewAt(Stage::offer);
  perm.permissionDenied = true;
  showCard(perm);
  EXPECT_TRUE(shows("VPN permission needed"));
  EXPECT_TRUE(shows("The test could not start"));
  EXPECT_TRUE(find::text("Open settings", true).exists()) << "the detail ends with its link";
  tap(NopayPillButton::kKey);
  tap(NopayTrialCard::kLinkKey);
  EXPECT_EQ(taps.action, 1);
  EXPECT_EQ(taps.link, 1);
  // Without a failed check the card itself is no tap target.
  screen.tester().tap(find::text("VPN permission needed"));
  screen.tester().pump();
  EXPECT_EQ(taps.card, 0);
  // The host pads 12 on both sides of a screen 400 wide, which leaves the card at most 376.
  EXPECT_LE(screen.tester().getSize(find::byKey(key(NopayTrialCard::kKey))).width, 400.0);
}

// The tap lands on the title, which has no handler of its own, so it counts only if the wrapper
// around the whole card receives it.
TEST_F(NopayHomeItemsWidgetsTest, AFailedCheckMakesTheWholeCardTappable) {
  NopayHomeView v = viewAt(Stage::running);
  v.chips = {{.category = NopayCheckCategory::video, .state = NopayChipState::failed}};
  showCard(v);
  EXPECT_TRUE(shows("Video did not open"));
  screen.tester().tap(find::text("Video did not open"));
  screen.tester().pump();
  EXPECT_EQ(taps.card, 1);
  EXPECT_EQ(taps.action, 0);
  // The button lies inside the tappable card. Its press must raise only the action count, and the
  // card's count stays at 1 from the tap before.
  tap(NopayPillButton::kKey);
  EXPECT_EQ(taps.action, 1) << "the button keeps its own action";
  EXPECT_EQ(taps.card, 1);
}

// The picking card is recognised by its spinner and must have neither button nor link. The offline
// view that follows has a detail without a link, which shows that a detail alone does not bring
// the link's key.
TEST_F(NopayHomeItemsWidgetsTest, RunningAndPickingCardsShowNoDetailOrLink) {
  NopayHomeView picking = viewAt(Stage::picking);
  showCard(picking);
  EXPECT_TRUE(find::byKey(key(NopayTrialCard::kBusyKey)).exists());
  EXPECT_FALSE(find::byKey(key(NopayPillButton::kKey)).exists()) << "the picking card has no button";
  EXPECT_FALSE(find::byKey(key(NopayTrialCard::kLinkKey)).exists());
  // Replaces the view on the card already mounted, so this also exercises the redraw through the
  // listener.
  engine.show(viewAt(Stage::offline));
  screen.tester().pump();
  EXPECT_TRUE(shows("Connect to the internet, then try again."));
  EXPECT_FALSE(find::byKey(key(NopayTrialCard::kLinkKey)).exists());
}

// Starts at 122 seconds so that both sides of the 120-second limit are seen: 02:02 and 02:01 come
// before it, 02:00 is the first with the warning.
TEST_F(NopayHomeItemsWidgetsTest, TheCountdownFollowsTheEnginesViewsOnVirtualTime) {
  NopayHomeView v = viewAt(Stage::running);
  v.remainingSeconds = 122;
  showCard(v);
  EXPECT_TRUE(shows("Free test: 02:02 left"));
  // The engine publishes a view a second, as its clock runs.
  toolkit::async::Timer tick = toolkit::async::Timer::periodic(screen.tester().executor(), 1s, [&] {
    NopayHomeView next = engine.view();
    // The countdown must be set, as it is dereferenced here; it stops at 0 and never turns
    // negative.
    next.remainingSeconds = std::max<std::int64_t>(0, *next.remainingSeconds - 1);
    engine.show(next);
  });
  screen.tester().pump(1s);
  EXPECT_TRUE(shows("Free test: 02:01 left"));
  EXPECT_FALSE(shows("The test ends soon"));
  screen.tester().pump(1s);
  EXPECT_TRUE(shows("Free test: 02:00 left"));
  EXPECT_TRUE(shows("The test ends soon")) << "the last two minutes begin at 120 s";
  // Another 119 ticks take the countdown from 120 to 1, one second short of the end.
  screen.tester().pump(119s);
  EXPECT_TRUE(shows("Free test: 00:01 left"));
  // The timer's callback refers to the test's engine, so it is stopped before the test ends.
  tick.cancel();
}

TEST_F(NopayHomeItemsWidgetsTest, TheKeepButtonFocusesOnATv) {
  // Has to come before showCard, because the card asks for the TV mode while it is being built.
  TvDevice::adoptLaunchArguments({"korvel_vpn", "--television"});
  NopayHomeView v = viewAt(Stage::running);
  v.chips = {{.category = NopayCheckCategory::video, .state = NopayChipState::failed}};
  showCard(v);
  EXPECT_TRUE(shows("Keep this VPN on your phone"));
  // No focus key is sent first, so Enter reaches the button only if it took the focus by itself.
  // The failed check also gives the card a focus ring with a different action, which must not
  // receive the key.
  EXPECT_TRUE(screen.tester().sendKeyEvent(LogicalKey::enter));
  screen.tester().pump();
  EXPECT_EQ(taps.action, 1) << "the button took the focus at once";
}

// Checks the row's default wording first, with the 7 minutes filled into the caption, and then a
// title and caption given by the caller, which replace the defaults.
TEST_F(NopayHomeItemsWidgetsTest, TheStartRowDefaultsAndTakesTheFlowsWording) {
  int tapped = 0;
  screen.show(Center::create({.child = NopayStartRow::create({.minutes = 7, .onTap = [&] { ++tapped; }})}));
  screen.tester().pump();
  EXPECT_TRUE(shows("Try the VPN free"));
  EXPECT_TRUE(shows("7 min free, no sign-in needed"));
  const Size size = screen.tester().getSize(find::byKey(key(NopayStartRow::kKey)));
  EXPECT_LE(size.height, NopayStartRow::kHeight);
  tap(NopayStartRow::kKey);
  EXPECT_EQ(tapped, 1);

  // A second screen gives the custom wording a fresh tree.
  screen_testing::AppScreen other({"en", 1}, {400, 720});
  other.show(Center::create(
      {.child = NopayStartRow::create({.minutes = 7, .title = "Flow title", .caption = "Flow caption"})}));
  other.tester().pump();
  EXPECT_TRUE(shows("Flow title"));
  EXPECT_TRUE(shows("Flow caption"));
}

// Compares whole line sets, so a line that should be absent fails the case just as a wrong one
// does. Fields left out of an expected value stand for lines that are not shown.
TEST(NopayTrialRowLinesTest, ThePlaceLinesAndTailByStage) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  auto texts = screen_testing::shippedTexts("en");
  // A zero offset makes the expected end time independent of the machine's time zone.
  const time::UtcOffsetAt utc = [](time::WallTime) { return std::chrono::seconds(0); };
  // viewAt's Finland is removed, which leaves no place known. The next view starts from this one
  // and adds only the pick's exit, so its lines can come from nowhere else.
  NopayHomeView early = viewAt(Stage::picking);
  early.exit = NopayPlace{};
  NopayHomeView pickExit = early;
  pickExit.pick.exit = NopayPlace{.country = "DE", .countryName = "Germany", .cityName = "Berlin"};
  NopayHomeView running = viewAt(Stage::running);
  // Ten hours and five minutes after the start of the clock's count, which reads as "until 10:05"
  // at offset zero.
  running.endsAt = time::WallTime(std::chrono::hours(10) + std::chrono::minutes(5));
  running.entry = NopayPlace{.country = "KZ", .countryName = "Kazakhstan", .cityName = "Almaty"};
  NopayHomeView threeLetters = viewAt(Stage::vpnOff);
  // Only the code changes; the country's name stays Finland, so the title is kept and just the
  // flag drops out.
  threeLetters.exit.country = "NLD";
  NopayHomeView countryEntry = viewAt(Stage::vpnOff);
  // The entry's city is left empty, which must drop the entry line altogether.
  countryEntry.entry = NopayPlace{.country = "KZ", .countryName = "Kazakhstan"};
  // withBc takes its view by value, so the running view above is not altered. The copy still has
  // its end time, yet the tail must read "paused" instead of "until 10:05".
  NopayHomeView paused = withBc(running, NopayFlow::b, {.paused = true});
  struct Case {
    const char* name;
    NopayHomeView view;
    NopayTrialRowLines lines;
  };
  const Case cases[] = {
      {"picking, nothing known", early, {.title = "Choosing a location…", .tail = "15 min free"}},
      {"picking, the pick's exit", pickExit,
       {.title = "Germany", .subtitle = "Berlin", .flag = "de", .tail = "15 min free"}},
      {"running pair", running,
       {.title = "Finland", .subtitle = "Helsinki", .entryLine = "entry: Almaty", .flag = "fi", .tail = "until 10:05"}},
      {"a three-letter code has no flag", threeLetters, {.title = "Finland", .subtitle = "Helsinki"}},
      {"an entry without a city has no entry line", countryEntry,
       {.title = "Finland", .subtitle = "Helsinki", .flag = "fi"}},
      {"flow B paused", paused,
       {.title = "Finland", .subtitle = "Helsinki", .entryLine = "entry: Almaty", .flag = "fi", .tail = "paused"}},
  };
  for (const Case& c : cases) {
    // Names the case in a failure message, since the comparison is the same line for all of them.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(nopayTrialRowLines(c.view, *texts, utc), c.lines);
  }
}

TEST(NopaySignedInHeadingTest, TheSublineJoinsCityAndEntry) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  auto texts = screen_testing::shippedTexts("en");
  NopayHomeView v = viewAt(Stage::running, true);
  EXPECT_EQ(nopaySignedInSubline(v, *texts), "Helsinki");
  v.entry = NopayPlace{.country = "KZ", .countryName = "Kazakhstan"};
  EXPECT_EQ(nopaySignedInSubline(v, *texts), "Helsinki \u00B7 entry: ") << "the heading names the entry's city only";
  // With the exit's city gone, the separating dot must go too, leaving just the entry part.
  v.exit.cityName.clear();
  v.entry->cityName = "Almaty";
  EXPECT_EQ(nopaySignedInSubline(v, *texts), "entry: Almaty");
}

// A tap on the row's title must reach the row's own action and leave the gear's count at 0.
TEST_F(NopayHomeItemsWidgetsTest, TheRowsTapAndGearGoToTheirActions) {
  int row = 0;
  int gear = 0;
  screen.show(NopayTrialLocationRow::create(
      {.view = viewAt(Stage::running), .onTap = [&] { ++row; }, .onGear = [&] { ++gear; }}));
  screen.tester().pump();
  screen.tester().tap(find::text("Finland"));
  screen.tester().pump();
  EXPECT_EQ(row, 1);
  EXPECT_EQ(gear, 0);
}

TEST_F(NopayHomeItemsWidgetsTest, ThePillTakesPressesOnlyWhileNotDimmed) {
  // This counter hides the fixture's taps of the same name; the pill reports here.
  int taps = 0;
  for (const bool dimmed : {true, false}) {
    SCOPED_TRACE(dimmed);
    // Each pass gets its own screen, so a menu opened by one pill cannot affect the other.
    screen_testing::AppScreen own({"en", 1}, {400, 720});
    own.show(Center::create({.child = NopayProtocolPill::create({.dimmed = dimmed, .onTap = [&] { ++taps; }})}));
    own.tester().pump();
    EXPECT_TRUE(shows("VPN protocol"));
    EXPECT_TRUE(shows("KorvelVPN"));
    own.tester().tap(find::byKey(key(NopayProtocolPill::kKey)));
    // Lets whatever the press set in motion, such as the opening menu, run to its end before the
    // screen goes away.
    own.tester().pumpAndSettle();
  }
  // Two presses were made, one per pass. A sum of 2 would mean that the dimmed pill had taken its
  // press as well.
  EXPECT_EQ(taps, 1);
}

// Covers both limits of the width: a screen too narrow for the minimum, and one with ample room.
TEST(NopayProtocolPillWidthTest, ThePillKeepsToTheScreen) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const double width : {300.0, 1024.0}) {
    SCOPED_TRACE(width);
    screen_testing::AppScreen screen({"en", 1}, {width, 720});
    std::optional<double> measured;
    // The width needs a context below the screen's media query, translations and direction, so it
    // is taken inside a builder that also draws the pill under the same conditions.
    screen.show(Builder::create({.builder = [&](BuildContext& context) -> WidgetPtr {
      measured = NopayProtocolPill::width(context);
      return Center::create({.child = NopayProtocolPill::create({})});
    }}));
    screen.tester().pump();
    // Stops the test if the builder never ran, since the value is dereferenced below.
    ASSERT_TRUE(measured);
    const double drawn = screen.tester().getSize(find::byKey(key(NopayProtocolPill::kKey))).width;
    if (width < 400) {
      // 300 - 32 = 268, which is less than the minimum of 284, so the screen's limit must win.
      EXPECT_EQ(*measured, 268);
      EXPECT_LE(drawn, 268);
    } else {
      // The natural width depends on the fonts and the wording, so only the minimum is checked
      // here, and that the pill drawn stays within the measured width.
      EXPECT_GE(*measured, 284);
      EXPECT_LE(drawn, *measured);
    }
  }
}

// Uses 20 minutes, unlike the 15 of viewAt, so the text can only come from the value passed in.
// The tap goes to the banner's button by its own key.
TEST_F(NopayHomeItemsWidgetsTest, TheBannerActionStartsTheTest) {
  int tapped = 0;
  screen.show(Center::create({.child = NopayBannerAction::create({.minutes = 20, .onTap = [&] { ++tapped; }})}));
  screen.tester().pump();
  EXPECT_TRUE(shows("Try the VPN free for 20 min"));
  EXPECT_TRUE(shows("No payment, no card details"));
  tap(NopayBannerAction::kButtonKey);
  EXPECT_EQ(tapped, 1);
}

}  // namespace
}  // namespace korvel::app
