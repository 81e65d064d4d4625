// The settings page in the program's look (its fonts, theme and shipped texts) in English and
// Arabic at ratio 1 and 2, signed in (the account card from the local HTTPS backend over
// real TLS) and signed out. Screenshots go to test_output/screens.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/services/business/business_state.h"
#include "app/features/gifts/gift_account_entry.h"
#include "app/pages/settings_page/settings_page.h"
#include "app/pages/settings_page/state/account_info_cache.h"
#include "app/pages/settings_page/state/settings_page_state.h"
#include "app/services/client_link/rire_connect_policy.h"
#include "app/services/api/client_identity.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/draxo/options/draxo_canary.h"
#include "app/services/draxo/options/draxo_start_options.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/utils/testing/network_settle.h"
#include "platform/plugins/secure_storage/fake_secure_storage.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
using detail::SettingsPageState;
using screen_testing::AppScreen;
using screen_testing::ScreenLook;

// Both SetUp and TearDown stop short when the base fixture is not `active`. Otherwise the
// process-wide singletons are reset before the test and again after it, so neither an earlier
// test's account card nor its policy shows up in a screenshot.
class SettingsPageScreensTest : public app::testing::SignedInTlsTest {
 protected:
  void SetUp() override {
    SignedInTlsTest::SetUp();
    if (!active) return;
    BusinessState::instance().reset();
    RireConnectPolicy::instance().reset();
    SettingsAccountInfoCache::instance().drop();
    ClientIdentity::reset();
    // A fixed version and build number keep the about entry the same in each run's screenshots.
    ClientIdentity::setPackageInfoSource(
        [] { return toolkit::async::makeReadyFuture(PackageInfo{.version = "1.4.2", .buildNumber = "310"}); });
  }
  void TearDown() override {
    if (active) {
      // Connections close first, and the condition that never holds makes the pump run its full 50
      // ms, so that the closing is worked off while the screens still exist.
      MyAPI::_http().close(true);
      pumpUntil([] { return false; }, std::chrono::milliseconds(50));
      // Every screen's loop is emptied before the first screen is destroyed. They then go newest
      // first, the reverse of their creation.
      for (const std::unique_ptr<AppScreen>& screen : screens) screen->tester().idle();
      while (!screens.empty()) screens.pop_back();
      DraxoStartOptions::reset();
      DraxoCanary::reset();
      ClientIdentity::reset();
      SettingsAccountInfoCache::instance().drop();
      RireConnectPolicy::instance().reset();
    }
    SignedInTlsTest::TearDown();
  }

  // Runs the screen's frames and the network until done (a safety bound, not a timing).
  bool settle(AppScreen& screen, const std::function<bool()>& done) {
    return screen_testing::settleWithNetwork(screen.tester(), done,
                                             {.settledFrames = 6, .settledStep = std::chrono::milliseconds(100)});
  }

  // Screens are kept here until TearDown, not dropped at the end of a round, so their loops
  // outlive the connections that were opened during the test.
  std::vector<std::unique_ptr<AppScreen>> screens;
};

TEST_F(SettingsPageScreensTest, SignedInAndSignedOutInEnglishAndArabic) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  // The signed-in round has to come first: the tokens cleared for the signed-out round are not put
  // back.
  for (const bool signedIn : {true, false}) {
    if (!signedIn) MyAPI::_clearTokensForAccountChange();
    for (const ScreenLook& look : screen_testing::screenLooks()) {
      screens.push_back(std::make_unique<AppScreen>(look, ui::Size{400, 1960}));
      AppScreen& screen = *screens.back();
      // The storage is tied to this screen's executor, so each round makes its own and resets the
      // start options at its end.
      auto storage = std::make_shared<plugins::FakeSecureStorage>(screen.tester().executor());
      DraxoStartOptions::configure({.storage = storage});
      // The result is ignored because idling runs the load, whose source is ready at once, before
      // the page is built and reads the version.
      ClientIdentity::load().ignore();
      screen.tester().idle();
      screen.show(SettingsPage::create({}));
      ASSERT_TRUE(settle(screen, [&] {
        // The condition is also evaluated before the page is in the tree, when there is no state
        // to fetch.
        if (ui::find::byType<SettingsPage>().count() == 0) return false;
        SettingsPageState& page = screen.tester().state<SettingsPageState>(ui::find::byType<SettingsPage>());
        // Signed out there is no account request, so waiting for its outcome would run into the
        // bound.
        return page._cliControlEnabled.has_value() && (!signedIn || page._accountInfoOutcome.has_value());
      })) << look.name();
      if (signedIn) {
        // The gift card lines up with the tiles under it (up to its own border).
        const auto rectOf = [&](const char* name) {
          return screen.tester().getRect(ui::find::byKey(ui::ValueKey<std::string>::make(name)));
        };
        const ui::Rect gifts = rectOf(GiftAccountEntry::kKey);
        const ui::Rect first = rectOf("settings-subscriptions");
        const ui::Rect last = rectOf("settings-referral");
        // In Arabic the row runs from right to left and the two tiles swap sides, so the outer
        // edges are taken as the minimum and maximum of both.
        EXPECT_NEAR(gifts.left, std::min(first.left, last.left), 1) << look.name();
        EXPECT_NEAR(gifts.right, std::max(first.right, last.right), 1) << look.name();
      }
      screen.waitForImages();
      screen.screenshot(signedIn ? "settings_page_signed_in" : "settings_page_signed_out");
      screen.expectCleanAssets();
      // Replacing the page disposes its state, and idling finishes what that leaves queued, before
      // the reset takes the start options' storage away.
      screen.tester().pumpWidget(ui::SizedBox::create({}));
      screen.tester().idle();
      DraxoStartOptions::reset();
    }
  }
}

}  // namespace
}  // namespace korvel::app
