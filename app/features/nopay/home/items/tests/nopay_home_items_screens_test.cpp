// Screenshots of the trial card in each flow and stage, and of the start row, trial row,
// protocol pill, banner action and signed-in heading, in English and Arabic, narrow and wide.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/features/nopay/home/items/nopay_banner_action.h"
#include "app/features/nopay/home/items/nopay_home_rows.h"
#include "app/features/nopay/home/items/nopay_protocol_pill.h"
#include "app/features/nopay/home/items/tests/nopay_home_items_fixture.h"
#include "app/utils/testing/app_screenshots.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using namespace toolkit::ui;
using namespace home_items_testing;
using Stage = NopayHomeStage;

// One picture to take: the name becomes part of the screenshot's name, so it has to be unique in
// the list.
struct Shot {
  std::string name;
  NopayHomeView view;
};

// Lists the views to draw, 18 in all. Names starting with "a_" leave the view's flow at its
// default, while "b_" and "c_" views get theirs from withBc. The variable v is assigned a fresh
// viewAt before each change, so no field leaks from one shot into the next.
std::vector<Shot> cardShots() {
  std::vector<Shot> shots;
  // The signed-in offer; the other card shots use viewAt's default of signed out.
  NopayHomeView v = viewAt(Stage::offer, true);
  shots.push_back({"a_offer", v});
  v = viewAt(Stage::offer);
  v.permissionDenied = true;
  shots.push_back({"a_permission", v});
  v = viewAt(Stage::offer);
  v.sysextIssue = "sysext_approval";
  shots.push_back({"a_sysext", v});
  v = viewAt(Stage::picking);
  // One probe has succeeded and two are still in their default state, which shows the picking card
  // partway through.
  v.pick.probes = {{"a", NopayProbeRow{.ok = true}}, {"b", NopayProbeRow{}}, {"c", NopayProbeRow{}}};
  shots.push_back({"a_picking", v});
  v = viewAt(Stage::picking);
  // The pair variant sets an entry place and its delay next to the exit that viewAt fills in.
  v.pick.pair = true;
  v.pick.entry = NopayPlace{.country = "KZ", .countryName = "Kazakhstan", .cityName = "Almaty"};
  v.pick.entryMs = 48;
  shots.push_back({"a_picking_pair", v});
  v = viewAt(Stage::running);
  v.chips = {{.category = NopayCheckCategory::foreign, .state = NopayChipState::ok},
             {.category = NopayCheckCategory::video, .state = NopayChipState::pending},
             {.category = NopayCheckCategory::social, .state = NopayChipState::pending}};
  shots.push_back({"a_running", v});
  v = viewAt(Stage::running);
  // 95 seconds is below the 120 at which the running card begins to say that the test ends soon.
  v.remainingSeconds = 95;
  shots.push_back({"a_running_soon", v});
  v = viewAt(Stage::running);
  // A failed chip makes firstFailed hold, so this picture also covers the card wrapped as a tap
  // target.
  v.chips = {{.category = NopayCheckCategory::messenger, .state = NopayChipState::failed}};
  shots.push_back({"a_running_failed_check", v});
  shots.push_back({"a_vpn_off", viewAt(Stage::vpnOff)});
  v = viewAt(Stage::failed);
  v.pairTried = true;
  v.singlesProbed = 6;
  shots.push_back({"a_failed", v});
  shots.push_back({"a_offline", viewAt(Stage::offline)});
  shots.push_back({"a_api_down", viewAt(Stage::apiDown)});
  v = viewAt(Stage::returnWindow);
  v.usedSeconds = 300;
  v.bonusAvailable = true;
  shots.push_back({"a_return", v});
  shots.push_back({"b_offer", withBc(viewAt(Stage::offer), NopayFlow::b)});
  NopayQuizAnswers yes;
  yes.entry = NopayQuizEntry::yes;
  // withBc puts the flow into both the view and its shared bcView, so the two cannot disagree. The
  // pick's entry is set afterwards on the returned copy.
  v = withBc(viewAt(Stage::picking), NopayFlow::b, {.answers = yes, .pairTrying = true});
  v.pick.entry = NopayPlace{.country = "KZ", .countryName = "Kazakhstan", .cityName = "Almaty"};
  shots.push_back({"b_picking", v});
  shots.push_back({"b_paused", withBc(viewAt(Stage::running), NopayFlow::b,
                                      {.paused = true, .pauseCause = NopayPauseCause::checkout})});
  shots.push_back({"c_offer", withBc(viewAt(Stage::offer), NopayFlow::c, {.pairShown = true})});
  shots.push_back({"c_stage2", withBc(viewAt(Stage::returnWindow), NopayFlow::c, {.stage2Offered = true})});
  return shots;
}

// One width on each side of the 500 that decides the "_wide" suffix: 400 goes without it, 1024
// gets it.
const std::vector<Size>& sizes() {
  static const std::vector<Size> s = {{400, 720}, {1024, 720}};
  return s;
}

// Two looks, two sizes and 18 views make 72 screenshots, each from a new engine and a new screen,
// so that no state carries over between them.
TEST(NopayHomeItemsScreensTest, TheCardInEachFlowAndStage) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  using namespace screen_testing;
  for (const ScreenLook& look : {ScreenLook{"en", 1}, ScreenLook{"ar", 1}}) {
    for (const Size size : sizes()) {
      for (const Shot& shot : cardShots()) {
        SCOPED_TRACE(shot.name + " " + look.name());
        // The engine and the counters are declared before the screen and so outlive it. The card's
        // state keeps raw pointers to both and removes its listener from the engine when it is
        // disposed.
        engine_testing::ScriptedNopayEngine engine;
        // The view is set before the card is mounted, so the first build already draws it and no
        // change has to be announced.
        engine.shown = shot.view;
        CardTaps taps;
        AppScreen screen(look, size);
        screen.show(Padding::create(
            {.padding = EdgeInsets::all(16),
             .child = Align::create({.alignment = Alignment::topCenter,
                                     .child = EngineCard::create({.engine = &engine, .taps = &taps})})}));
        screen.tester().pump();
        // A fixed step of time, so that cards with a spinner are captured at the same point of its
        // turn.
        screen.tester().pump(100ms);
        // Images have to be in place before the capture, or the picture could show gaps where they
        // belong.
        screen.waitForImages();
        screen.screenshot("nopay_card_" + shot.name + (size.width > 500 ? "_wide" : ""));
        screen.expectCleanAssets();
      }
    }
  }
}

// Puts the remaining items in one column, so a single picture per look and size covers them. The
// pill appears twice, normal and dimmed, and the location row twice, with a known place and
// without one.
TEST(NopayHomeItemsScreensTest, TheRowsPillAndBanner) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  using namespace screen_testing;
  NopayHomeView running = viewAt(Stage::running, true);
  running.entry = NopayPlace{.country = "KZ", .countryName = "Kazakhstan", .cityName = "Almaty"};
  // A fixed instant, not the current time, keeps the row's end time from changing with the moment
  // of the run.
  running.endsAt = time::WallTime(std::chrono::seconds(1700000000));
  running.localDirect = true;
  NopayHomeView picking = viewAt(Stage::picking);
  // viewAt fills in Finland, so the exit is cleared to get the row as it looks before a location
  // has been chosen.
  picking.exit = NopayPlace{};
  for (const ScreenLook& look : {ScreenLook{"en", 1}, ScreenLook{"ar", 1}}) {
    for (const Size size : sizes()) {
      SCOPED_TRACE(look.name());
      AppScreen screen(look, size);
      auto gap = [] { return SizedBox::create({.height = 14}); };
      screen.show(Padding::create(
          {.padding = EdgeInsets::all(16),
           .child = Column::create(
               {.children = {NopayBannerAction::create({.minutes = 15, .onTap = [] {}}), gap(),
                             NopayStartRow::create({.minutes = 15, .onTap = [] {}}), gap(),
                             Center::create({.child = NopayProtocolPill::create({.onTap = [] {}})}), gap(),
                             Center::create({.child = NopayProtocolPill::create({.dimmed = true})}), gap(),
                             NopaySignedInHeading::create({.view = running}), gap(),
                             NopayTrialLocationRow::create({.view = running, .onTap = [] {}, .onGear = [] {}}),
                             gap(), NopayTrialLocationRow::create({.view = picking, .onTap = [] {}, .onGear = [] {}})}})}));
      screen.tester().pump();
      screen.tester().pump(100ms);
      screen.waitForImages();
      screen.screenshot(std::string("nopay_home_rows") + (size.width > 500 ? "_wide" : ""));
      screen.expectCleanAssets();
    }
  }
}

}  // namespace
}  // namespace korvel::app
