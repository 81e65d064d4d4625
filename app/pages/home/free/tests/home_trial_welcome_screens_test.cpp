// The home screen of a new account with the window trial offer, as people see it through the
// program's theme, fonts and shipped texts: the trial welcome in place of the home screen, in
// its trial and its crypto-only form, left to right and right to left
// (test_output/screens/home_trial_welcome_<look>.png, home_trial_welcome_crypto_<look>.png).

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "app/pages/home/home_page.h"
#include "app/pages/home/state/home_page_state.h"
#include "app/pages/home/view/tests/home_screen_backend.h"
#include "app/services/caches/active_services_cache.h"
#include "app/services/checkout/trial_welcome.h"
#include "app/utils/testing/access_token_of.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/checkout/trial/trial_welcome_banner.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
using namespace std::chrono_literals;

TrialOffer windowOffer(const std::string& country) {
  return TrialOffer::of({.days = 7, .firstCharge = "2027-01-08", .price = "9.99", .currency = "USD", .months = 1},
                        country);
}

TEST(HomeTrialWelcomeScreensTest, TheWelcomeInPlaceOfTheHomeScreen) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  testing::HomeProcessState process;
  for (const screen_testing::ScreenLook& look : {screen_testing::ScreenLook{"en", 1}, screen_testing::ScreenLook{"ar", 1}}) {
    for (const auto& [country, name] : {std::pair<const char*, const char*>{"DE", "home_trial_welcome"},
                                        std::pair<const char*, const char*>{"IR", "home_trial_welcome_crypto"}}) {
      SCOPED_TRACE(look.name() + " " + name);
      screen_testing::AppScreen screen(look, {420, 1180});
      MyAPI::reset();
      MyAPI::accessToken = testing::accessTokenOf("customer-1");
      // The fresh client counts revisions from the start again: past one an earlier test put
      // the welcome off in.
      while (TrialWelcome::deferred()) MyAPI::accountRevision().raise();
      testing::HomeScreenBackend backend(screen, {});
      screen.show(HomePage::create({}));
      screen.tester().pump();
      HomePageState& state = screen.tester().state<HomePageState>(find::byType<HomePage>());
      state.update([&] {
        // A new account: its list came back empty.
        state._servicesList._services.clear();
        state._selectedService = nullptr;
        state._servicesList._servicesLoading = false;
        state._free._trialOffer = windowOffer(country);
      });
      for (int i = 0; i < 20; ++i) screen.tester().pump(16ms);
      ASSERT_TRUE(find::byType<TrialWelcomeBanner>().exists());
      EXPECT_FALSE(find::byKey(state._keys._ringSlotKey).exists()) << "nothing of the home screen under it";
      const auto& texts = *screen.texts();
      EXPECT_TRUE(find::text(texts.tr(std::string(country) == "IR" ? "crypto_only_welcome_title" : "trial_welcome_title"))
                      .exists());
      screen.waitForImages();
      screen.tester().pump(16ms);
      screen.screenshot(name);
      screen.expectCleanAssets();

      screen.tester().pumpWidget(ui::SizedBox::create({}));
      (void)ActiveServicesCacheService::instance().clear();
      screen.tester().idle();
      MyAPI::reset();
      ApiEndpoint::setContext({});
    }
  }
}

}  // namespace
}  // namespace korvel::app
