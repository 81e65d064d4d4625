// The change-location page in its test-drive mode over the engine's location source on a
// running trial: the test drive's countries, the exit in use selected, and the switches-left
// hint, in the program's look in English and Arabic. Screenshots go to test_output/screens.

#include <gtest/gtest.h>

#include "app/features/nopay/settings/engine_source/tests/engine_source_world.h"
#include "app/pages/settings/change_location/change_location_page.h"
#include "app/pages/settings/change_location/state/change_location_state.h"
#include "app/pages/settings/change_location/view/change_location_keys.h"
#include "app/services/locations/location_rtt_cache.h"
#include "app/services/locations/rtt_vantage.h"
#include "app/utils/testing/app_screenshots.h"

namespace korvel::app {
namespace {

using namespace engine_source_testing;
using screen_testing::AppScreen;
using screen_testing::ScreenLook;

class EngineSourceScreensTest : public EngineSourceTest {
 protected:
  EngineSourceScreensTest() {
    LocationRttCache::reset();
    RttVantage::setSources({.fingerprint = [] { return async::makeReadyFuture(std::optional<std::string>()); },
                            .controllerConnected = [] { return false; },
                            .interfaceNames = [] { return async::makeReadyFuture(std::vector<std::string>()); }});
  }
  ~EngineSourceScreensTest() override {
    RttVantage::setSources({});
    LocationRttCache::reset();
  }
};

TEST_F(EngineSourceScreensTest, TheChangeLocationPageShowsTheTestDrivesLocations) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  runTrialOn(1);
  for (const ScreenLook& look : screen_testing::screenLooks()) {
    SCOPED_TRACE(look.name());
    AppScreen screen(look);
    // Latencies measured earlier, on the screen's clock, so the rows show them.
    LocationRttCache::reset();
    ASSERT_TRUE(LocationRttCache::record("ber-1", 38, LocationRttCache::kSourceNopayBest));
    ASSERT_TRUE(LocationRttCache::record("fra-1", 45, LocationRttCache::kSourceNopayBest));
    ASSERT_TRUE(LocationRttCache::record("waw-1", 61, LocationRttCache::kSourceNopayBest));
    screen.show(ChangeLocationPage::create({.nopaySource = source}));
    screen.tester().pumpAndSettle();
    ChangeLocationState& page = screen.tester().state<ChangeLocationState>(ui::find::byType<ChangeLocationPage>());
    ASSERT_FALSE(page.loading);
    ASSERT_EQ(page.countries.size(), 2u);
    EXPECT_EQ(page.countries[0].id, "np-DE");
    ASSERT_TRUE(page.selectedCity);
    EXPECT_EQ(page.selectedCity->id, "np-DE-berlin") << "the exit in use is selected";
    EXPECT_EQ(ui::find::byKey(ui::ValueKey<std::string>::make(ChangeLocationKeys::kNopayHint)).count(), 1u);
    if (look.language == "en") {
      EXPECT_EQ(ui::find::text("1 location change left.").count(), 1u);
    }
    screen.waitForImages();
    screen.screenshot("nopay_change_location");
    screen.expectCleanAssets();
    screen.tester().pumpWidget(ui::SizedBox::create({}));
    screen.tester().idle();
  }
}

}  // namespace
}  // namespace korvel::app
