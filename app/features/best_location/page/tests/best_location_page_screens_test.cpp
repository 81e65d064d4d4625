/*
 * Takes a screenshot of the page in three states, once for each look the app supports. The test
 * parameter picks the state, and take() drives a fresh page to it through the fixture before the
 * picture is drawn.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/features/best_location/page/best_location_page.h"
#include "app/features/best_location/page/tests/page_fixture.h"
#include "app/utils/testing/app_screenshots.h"

namespace korvel::app {
namespace {

using namespace page_testing;
using screen_testing::AppScreen;
using screen_testing::ScreenLook;
using screen_testing::screenLooks;

// The values index the names array in the test below, so both must keep the same order.
enum class Screen { intro, measuring, singleResults };

void take(const ScreenLook& look, Screen which, const std::string& name) {
  // The screen is declared before the fixture, which uses its tester and texts and draws through
  // it; being destroyed in reverse order, the fixture goes first.
  AppScreen screen(look, {400, 1200});
  PageFixture f(screen.tester(), screen.texts());
  f.showRoot = [&screen](ui::WidgetPtr root) { screen.showBare(std::move(root)); };
  // Latencies measured yesterday evening for the earlier results.
  LocationRttCache::record("ams-1", 34);
  LocationRttCache::record("par-1", 71);
  LocationRttCache::record("nyc-1", 162);
  f.open();
  f.completeHome(DirectCountry{.code = "fi", .name = "Finland"});
  f.completeSetup({.ownedPackageIds = {"nl1"}});
  if (which != Screen::intro) {
    f.page().setMode(BestLocationMode::single);
    f.settle();
    f.tapKey(BestLocationPage::kStartKey);
    if (which == Screen::measuring) {
      // Four of seven answered.
      f.probe->delay = std::chrono::seconds(2);
      f.pumpUntil([&] { return f.controller->completed() >= 4; });
      f.settle();
    } else {
      f.runToEnd();
    }
  }
  // Images have to be loaded before the picture is taken, or it could show rows without them.
  screen.waitForImages();
  screen.screenshot(name);
  screen.expectCleanAssets();
}

class BestLocationScreensTest : public ::testing::TestWithParam<Screen> {};

TEST_P(BestLocationScreensTest, DrawsInEveryLook) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  const char* names[] = {"best_location_intro", "best_location_measuring", "best_location_single_results"};
  for (const ScreenLook& look : screenLooks()) {
    SCOPED_TRACE(look.name());
    take(look, GetParam(), names[static_cast<int>(GetParam())]);
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, BestLocationScreensTest,
                         ::testing::Values(Screen::intro, Screen::measuring, Screen::singleResults));

}  // namespace
}  // namespace korvel::app
