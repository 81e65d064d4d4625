// The test drive's server settings page drawn in English and Arabic, on a narrow and a wide
// window: every card at rest, changes being applied, a pair route with IPv6 unavailable and
// no switch left, and a refused change with its snack bar.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/features/nopay/settings/server_settings/nopay_ipv6_card.h"
#include "app/features/nopay/settings/server_settings/nopay_local_direct_card.h"
#include "app/features/nopay/settings/server_settings/tests/settings_page_fixture.h"
#include "app/utils/testing/app_screenshots.h"

namespace korvel::app {
namespace {

using namespace nopay_settings_testing;
using screen_testing::AppScreen;
using screen_testing::ScreenLook;

using Scene = std::function<void(SettingsPageFixture&)>;

// Makes one picture from a fresh screen and page, so nothing carries over between shots. The
// before scene runs while the page is still closed and shapes the engine's view; the after scene
// acts on the opened, settled page. An empty scene is skipped.
void take(const ScreenLook& look, ui::Size size, const std::string& name, const Scene& before, const Scene& after) {
  AppScreen screen(look, size);
  {
    // Borrows the screen's tester and pumps an empty tree through it when destroyed, so it has to
    // end before the screen does.
    SettingsPageFixture p(screen.tester(), screen.texts());
    // Must be set before open(), which shows the home route through it; left empty, the fixture
    // would pump the root itself, without the screen's look.
    p.showRoot = [&screen](ui::WidgetPtr root) { screen.showBare(std::move(root)); };
    if (before) before(p);
    p.open();
    if (after) after(p);
    screen.waitForImages();
    screen.screenshot(name + (size.width > 500 ? "_wide" : ""));
    screen.expectCleanAssets();
    // Changes still waiting end before the page goes.
    for (SettingsEngine::Call& call : p.engine->calls) {
      // The applying scene leaves its local direct change unanswered for the picture; calls a
      // scene has already answered are passed over.
      if (!call.answer.isCompleted()) call.answer.complete(false);
    }
  }
}

TEST(NopayServerSettingsScreensTest, DrawsNarrowAndWideInBothDirections) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  struct Shot {
    std::string name;
    Scene before;
    Scene after;
  };
  const std::vector<Shot> shots = {
      {"nopay_server_settings", {}, {}},
      {"nopay_server_settings_applying",
       [](SettingsPageFixture& p) { p.engine->shown.ipv6 = NopayIpv6State{.available = true, .enabled = false}; },
       [](SettingsPageFixture& p) {
         p.tapSwitch(NopayIpv6Card::kTileKey);
         // The view changes before the answer, so whatever reacts to the answer already finds IPv6
         // on.
         p.engine->shown.ipv6 = NopayIpv6State{.available = true, .enabled = true};
         p.engine->answer(true);
         p.f.settle();
         p.tapSwitch(NopayLocalDirectCard::kSwitchKey);
       }},
      {"nopay_server_settings_pair",
       [](SettingsPageFixture& p) {
         // Written straight into the view without telling anyone, which is enough because the page
         // is not open yet.
         NopayHomeView& v = p.engine->shown;
         v.entry = NopayPlace{.country = "RU", .countryName = "Russia", .cityName = "Moscow"};
         v.pairSwitch = NopayPairSwitchView{.entryCountry = "RU", .entryCountryName = "Russia", .home = true};
         v.localDirect = true;
         v.ipv6 = NopayIpv6State{.available = false, .enabled = false};
         v.switchesLeft = 0;
       },
       {}},
      {"nopay_server_settings_refused", {},
       [](SettingsPageFixture& p) {
         p.tapSwitch(NopayLocalDirectCard::kSwitchKey);
         p.engine->shown.switchWaitSeconds = 42;
         p.engine->answer(false);
         p.f.settle();
       }},
  };
  // Two looks, four shots and two widths give sixteen pictures.
  for (const ScreenLook& look : {ScreenLook{"en", 1}, ScreenLook{"ar", 1}}) {
    SCOPED_TRACE(look.name());
    for (const Shot& shot : shots) {
      SCOPED_TRACE(shot.name);
      take(look, {400, 720}, shot.name, shot.before, shot.after);
      take(look, {1100, 720}, shot.name, shot.before, shot.after);
    }
  }
}

}  // namespace
}  // namespace korvel::app
