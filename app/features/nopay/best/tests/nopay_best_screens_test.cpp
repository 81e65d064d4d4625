// The test drive's best-location page drawn in English and Arabic, on a narrow and a wide
// window: before a search and with its results.

#include <gtest/gtest.h>

#include <string>

#include "app/features/nopay/best/nopay_best_location_page.h"
#include "app/features/nopay/best/tests/best_page_fixture.h"
#include "app/utils/testing/app_screenshots.h"

namespace korvel::app {
namespace {

using namespace nopay_best_testing;
using screen_testing::AppScreen;
using screen_testing::ScreenLook;

enum class Screen { intro, results };

void take(const ScreenLook& look, ui::Size size, Screen which, const std::string& name) {
  AppScreen screen(look, size);
  BestPageFixture f(screen.tester(), screen.texts());
  f.showRoot = [&screen](ui::WidgetPtr root) { screen.showBare(std::move(root)); };
  f.source->current = "fr1";
  f.source->switchesHint = "1 switch left";
  f.open();
  if (which == Screen::results) {
    f.tapKey(NopayBestLocationPage::kStartKey);
    f.runToEnd();
  }
  screen.waitForImages();
  screen.screenshot(name);
  screen.expectCleanAssets();
  f.controller->dispose();
}

TEST(NopayBestScreensTest, DrawsNarrowAndWideInBothDirections) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const ScreenLook& look : {ScreenLook{"en", 1}, ScreenLook{"ar", 1}}) {
    SCOPED_TRACE(look.name());
    take(look, {400, 720}, Screen::intro, "nopay_best_intro");
    take(look, {400, 720}, Screen::results, "nopay_best_results");
    take(look, {1100, 720}, Screen::intro, "nopay_best_intro_wide");
    take(look, {1100, 720}, Screen::results, "nopay_best_results_wide");
  }
}

}  // namespace
}  // namespace korvel::app
