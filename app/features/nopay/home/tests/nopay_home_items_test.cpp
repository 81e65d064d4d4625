// The hooks' test-drive items as the home page shows them: which item each stage gives, the
// taps they record or hand on, the sizes they report back, and how they look in English and
// Arabic, narrow and wide.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/features/nopay/home/items/nopay_banner_action.h"
#include "app/features/nopay/home/items/nopay_home_rows.h"
#include "app/features/nopay/home/items/nopay_protocol_pill.h"
#include "app/features/nopay/home/items/nopay_trial_card.h"
#include "app/features/nopay/home/nopay_home_hooks.h"
#include "app/features/nopay/home/tests/view_engine.h"
#include "app/utils/testing/app_screenshots.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/builders/builder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/scroll/lists/list_view.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using namespace toolkit::ui;
using Stage = NopayHomeStage;
using home_testing::ViewEngine;

// The 754 seconds are 12 minutes 34 seconds, the time the card test looks for, and the 15 minutes
// appear in the guest row's caption. The connected look matters as well: with a moving tunnel the
// pill would be dimmed.
NopayHomeView viewAt(Stage stage, bool signedIn = false) {
  NopayHomeView v;
  v.stage = stage;
  v.signedIn = signedIn;
  v.minutes = 15;
  v.look = NopayTunnelLook::connected;
  v.remainingSeconds = 754;
  v.exit = NopayPlace{.country = "FI", .countryName = "Finland", .cityName = "Helsinki"};
  return v;
}

// Centred below the ring, as the home page places it.
WidgetPtr pill(WidgetPtr p) { return p ? Center::create({.child = p}) : nullptr; }

// Looks only at what is drawn now, so a false answer after a new draw also means that the earlier
// item is gone.
bool shows(const char* key) { return find::byKey(ValueKey<std::string>::make(key)).exists(); }

// The hooks over a view the test sets, drawn in a column the way the home page places them:
// the banner, the card, the pill, the guest row and the signed-in rows.
class NopayHomeItemsTest : public ::testing::Test {
 protected:
  void SetUp() override { KORVEL_REQUIRE_PROGRAM_FONTS(); }

  // The hooks are never attached in this fixture. Whatever the engine records therefore comes from
  // drawing or tapping an item, and not from the stage log that attaching starts.
  explicit NopayHomeItemsTest(screen_testing::ScreenLook look = {"en", 1}, Size size = {400, 720})
      : screen(look, size) {
    NopayHomeHooks::Inputs in;
    in.engine = [this] { return engine; };
    // Taken from the view itself, so a test sets the sign-in state once and the page and the
    // engine cannot disagree.
    in.signedIn = [this] { return engine->shown.signedIn; };
    in.mounted = [] { return true; };
    in.rebuild = [this] { ++rebuilds; };
    // Stands in for the real start flow: a tap is noted by its target name and nothing is started.
    in.flow.startTapped = [this](std::string target) {
      starts.push_back(target);
      return toolkit::async::makeReadyFuture();
    };
    in.ensure = [this](std::string) { return toolkit::async::makeReadyFuture(std::shared_ptr<NopayEngine>(engine)); };
    hooks = std::make_unique<NopayHomeHooks>(std::move(in));
  }

  // Assigns the view without announcing it. The new widget tree is what makes the hooks read it,
  // so a test calls this once for each view it wants on the screen.
  void draw(NopayHomeView v) {
    engine->shown = std::move(v);
    // Without a navigator, so that each draw builds the items anew.
    screen.showBare(Builder::create({.builder = [this](BuildContext& context) -> WidgetPtr {
      WidgetList items;
      // The hooks answer null for an item the stage does not have, hence the check before
      // wrapping. The signed-in rows come as a list, which may be empty, and go in without
      // padding.
      for (WidgetPtr w : {hooks->bannerAction(context), hooks->card(context, std::nullopt), pill(hooks->protocolPill()),
                          hooks->guestRow(context)}) {
        if (w) items.push_back(Padding::create({.padding = EdgeInsets::all(8), .child = w}));
      }
      for (WidgetPtr w : hooks->signedInRows(context)) items.push_back(w);
      return ListView::create({.children = std::move(items)});
    }}));
    // The busy pill spins for as long as it is shown: frames, not settling.
    screen.tester().pump();
    screen.tester().pump(100ms);
  }

  std::shared_ptr<ViewEngine> engine = std::make_shared<ViewEngine>();
  std::unique_ptr<NopayHomeHooks> hooks;
  // Declared after the hooks so that it is destroyed before them: the drawn tree holds a builder
  // that calls the hooks.
  screen_testing::AppScreen screen;
  int rebuilds = 0;
  std::vector<std::string> starts;
};

// One screen serves all cases in turn, so each false column also checks that the item drawn for
// the previous stage has been taken away.
TEST_F(NopayHomeItemsTest, EachStageShowsItsItems) {
  struct Case {
    const char* name;
    NopayHomeView view;
    bool banner, card, pill, startRow, trialRow, heading;
  };
  // A signed-in offer has both the banner and the card, while a guest's offer has the start row
  // alone. The pill appears together with the trial row and heading, in the running and vpn-off
  // stages, and a failed test is left with its card.
  const Case cases[] = {
      {"hidden", viewAt(Stage::hidden), false, false, false, false, false, false},
      {"guest offer", viewAt(Stage::offer), false, false, false, true, false, false},
      {"signed-in offer", viewAt(Stage::offer, true), true, true, false, false, false, false},
      // The home page asks for the signed-in rows only in a signed-in user's services sheet.
      {"guest running", viewAt(Stage::running), false, true, true, false, true, true},
      {"signed-in running", viewAt(Stage::running, true), false, true, true, false, true, true},
      {"vpn off", viewAt(Stage::vpnOff, true), false, true, true, false, true, true},
      {"failed", viewAt(Stage::failed), false, true, false, false, false, false},
      {"return window", viewAt(Stage::returnWindow, true), false, true, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    draw(c.view);
    EXPECT_EQ(shows(NopayBannerAction::kKey), c.banner);
    EXPECT_EQ(shows(NopayTrialCard::kKey), c.card);
    EXPECT_EQ(shows(NopayProtocolPill::kKey), c.pill);
    EXPECT_EQ(shows(NopayStartRow::kKey), c.startRow);
    EXPECT_EQ(shows(NopayTrialLocationRow::kKey), c.trialRow);
    EXPECT_EQ(shows(NopaySignedInHeading::kKey), c.heading);
  }
}

TEST_F(NopayHomeItemsTest, TheGuestRowStartsTheTestAndReportsItsHeight) {
  draw(viewAt(Stage::offer));
  EXPECT_TRUE(find::text("Try the VPN free").exists());
  EXPECT_TRUE(find::text("15 min free, no sign-in needed").exists());
  ASSERT_TRUE(hooks->guestRowHeight());
  EXPECT_EQ(*hooks->guestRowHeight(), NopayStartRow::kHeight) << "the drawn row's height is kept";
  // At least one rebuild proves that the height came from a report of the drawn row, and not from
  // the value the hooks assume before anything is measured.
  EXPECT_GE(rebuilds, 1);
  // The start row names itself "row" when it hands the tap on, and the banner below uses "banner",
  // so the flow can tell where a start came from.
  screen.tester().tap(find::byKey(ValueKey<std::string>::make(NopayStartRow::kKey)));
  screen.tester().pump();
  EXPECT_EQ(starts, std::vector<std::string>{"row"});
}

TEST_F(NopayHomeItemsTest, TheBannerIsRecordedOnceAndStartsTheTest) {
  draw(viewAt(Stage::offer, true));
  // The second draw builds a new banner widget, so the memory of having recorded it must outlive
  // the widget. Otherwise each redraw of the page would add another record.
  draw(viewAt(Stage::offer, true));
  ASSERT_EQ(engine->named("nopay_cta_shown").size(), 1u);
  EXPECT_EQ(engine->named("nopay_cta_shown")[0].props, (json::Json{{"placement", "banner"}}));
  // The A1 screen record of a signed-in offer is absent because the hooks are not attached.
  // Attached hooks would write it next to this A1b, and the count of one would not hold.
  ASSERT_EQ(engine->named("nopay_screen_shown").size(), 1u);
  EXPECT_EQ(engine->named("nopay_screen_shown")[0].props, (json::Json{{"screen", "A1b"}, {"state", "signed_in"}}));
  screen.tester().tap(find::byKey(ValueKey<std::string>::make(NopayBannerAction::kButtonKey)));
  screen.tester().pump();
  EXPECT_EQ(starts, std::vector<std::string>{"banner"});
}

TEST_F(NopayHomeItemsTest, ThePillIsDimmedWhileTheTunnelMovesAndRecordsItsTapOtherwise) {
  struct Case {
    const char* name;
    NopayTunnelLook look;
    bool switching;
    bool dimmed;
  };
  // The engine's log runs on through all cases, so this is a running total: the connected pill
  // raises it to 1 and the three dimmed ones leave it there.
  std::size_t expected = 0;
  for (const Case& c : {Case{"connected", NopayTunnelLook::connected, false, false},
                        Case{"connecting", NopayTunnelLook::connecting, false, true},
                        Case{"disconnecting", NopayTunnelLook::disconnecting, false, true},
                        Case{"switching place", NopayTunnelLook::connected, true, true}}) {
    SCOPED_TRACE(c.name);
    NopayHomeView v = viewAt(Stage::running);
    v.look = c.look;
    // The look stays connected here, so the pill has to check switchingTo as well as the look.
    if (c.switching) v.switchingTo = NopayPlace{.country = "SE", .countryName = "Sweden"};
    draw(v);
    // The tap is sent to dimmed pills too; the unchanged total afterwards is what shows that they
    // ignore it.
    screen.tester().tap(find::byKey(ValueKey<std::string>::make(NopayProtocolPill::kKey)));
    screen.tester().pump();
    if (!c.dimmed) ++expected;
    ASSERT_EQ(engine->named("nopay_tap").size(), expected) << "a dimmed pill takes no press";
  }
  EXPECT_EQ(engine->named("nopay_tap")[0].props, (json::Json{{"target", "protocol_pill"}}));
}

TEST_F(NopayHomeItemsTest, TheCardShowsTheTimeLeftAndTheKeepButton) {
  draw(viewAt(Stage::running));
  EXPECT_TRUE(find::text("Free test: 12:34 left").exists());
  EXPECT_TRUE(find::text("Keep this VPN").exists());
  // Taken after the draw, when the card's first height report has already had its rebuild. Only a
  // further one during the next second would change the count.
  const int before = rebuilds;
  screen.tester().pump(1s);
  EXPECT_EQ(rebuilds, before) << "an unchanged card height does not rebuild the page";
}

TEST(NopayHomeItemsTextsTest, EveryLanguageHasEachItemTextWithItsPlaceholders) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  struct Key {
    const char* key;
    const char* placeholder;
  };
  // A key with a null placeholder only has to exist. The others must also contain their
  // placeholder literally, so a translation that drops or renames {time} fails, since the card
  // would then have nowhere to put the time left.
  const Key keys[] = {{"nopay.home.offer_title", "{minutes}"}, {"nopay.home.picking_title", nullptr},
                      {"nopay.home.running_title", "{time}"}, {"nopay.home.vpn_off_title", nullptr},
                      {"nopay.home.failed_title", nullptr},   {"nopay.home.offline_title", nullptr},
                      {"nopay.home.api_down_title", nullptr}, {"nopay.home.return_title", nullptr},
                      {"nopay.home.start", nullptr},          {"nopay.home.start_short", nullptr},
                      {"nopay.home.keep", nullptr},           {"nopay.home.retry", nullptr},
                      {"nopay.home.turn_on", nullptr},        {"nopay.home.start_caption", nullptr},
                      {"nopay.home.heading", nullptr}};
  for (const char* language : {"ar", "de", "en", "es", "fr", "id", "it", "pt", "ru", "tr", "ur", "zh"}) {
    SCOPED_TRACE(language);
    std::shared_ptr<const toolkit::l10n::Localizations> texts = screen_testing::shippedTexts(language);
    for (const Key& k : keys) {
      const std::string* text = texts->find(k.key);
      // Asserted and not just expected, because the pointer is dereferenced next. The first
      // missing text therefore ends the whole test, and languages later in the list are not
      // checked in that run.
      ASSERT_NE(text, nullptr) << k.key;
      if (k.placeholder) {
        EXPECT_NE(text->find(k.placeholder), std::string::npos) << k.key;
      }
    }
  }
}

// Screenshots: the items of a guest's offer, of a running pair and of a signed-in offer, in
// English and Arabic, at the phone-like size and wide.
TEST(NopayHomeItemsScreensTest, TheItemsInEveryLook) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  using namespace screen_testing;
  NopayHomeView pair = viewAt(Stage::running, true);
  // The entry is what turns a single running test into a pair, so the shot includes the texts for
  // the place of entry.
  pair.entry = NopayPlace{.country = "DE", .countryName = "Germany", .cityName = "Berlin"};
  // A fixed instant, so that the end time in the picture does not depend on when the test runs.
  pair.endsAt = time::WallTime(std::chrono::seconds(1700000000));
  struct Shot {
    const char* name;
    NopayHomeView view;
  };
  const Shot shots[] = {{"nopay_home_guest_offer", viewAt(Stage::offer)},
                        {"nopay_home_running_pair", pair},
                        {"nopay_home_signed_in_offer", viewAt(Stage::offer, true)}};
  // Two languages, two sizes and three views make twelve pictures.
  for (const ScreenLook& look : {ScreenLook{"en", 1}, ScreenLook{"ar", 1}}) {
    for (const Size size : {Size{400, 720}, Size{1024, 720}}) {
      for (const Shot& shot : shots) {
        SCOPED_TRACE(std::string(shot.name) + " " + look.name());
        // Engine, hooks and screen are new for each picture, so measured heights and records of a
        // banner already shown do not carry over from the one before.
        auto engine = std::make_shared<ViewEngine>();
        engine->shown = shot.view;
        // Only the engine is given, which is enough for drawing; nothing is tapped here. The
        // builder below holds these hooks by reference, so they are declared before the screen and
        // outlive it.
        NopayHomeHooks hooks({.engine = [engine] { return engine; }});
        AppScreen screen(look, size);
        screen.show(Builder::create({.builder = [&](BuildContext& context) -> WidgetPtr {
          WidgetList items;
          for (WidgetPtr w : {hooks.bannerAction(context), hooks.card(context, std::nullopt), pill(hooks.protocolPill()),
                              hooks.guestRow(context)}) {
            if (w) items.push_back(Padding::create({.padding = EdgeInsets::all(8), .child = w}));
          }
          for (WidgetPtr w : hooks.signedInRows(context)) items.push_back(w);
          return ListView::create({.children = std::move(items)});
        }}));
        screen.tester().pump();
        screen.tester().pump(100ms);
        // Images load apart from the frames pumped above, so a picture taken earlier could lack
        // them.
        screen.waitForImages();
        // The width of 400 keeps the plain name and 1024 gets "_wide", so the two sizes do not
        // share a file name.
        screen.screenshot(std::string(shot.name) + (size.width > 500 ? "_wide" : ""));
        screen.expectCleanAssets();
      }
    }
  }
}

}  // namespace
}  // namespace korvel::app
