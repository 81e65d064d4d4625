// The blocked sites page as users see it, in English and Arabic at both pixel ratios: with a
// history of three events and with an empty one.

#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "app/pages/settings/blocked_sites/blocked_sites_page.h"
#include "app/pages/settings/blocked_sites/tests/blocked_sites_test_world.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/utils/testing/scoped_connection_state.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using testing::HistoryEvent;

// Builds a new screen and world for each look, so nothing carries over from one picture to the
// next.
void takePage(const std::string& name, const std::vector<HistoryEvent>& history) {
  for (const screen_testing::ScreenLook& look : screen_testing::screenLooks()) {
    SCOPED_TRACE(look.name());
    testing::ScopedConnectionState controller;
    screen_testing::AppScreen screen(look);
    // The world shares the screen's clock, so the events' ages and the page's own reading of the
    // time agree.
    testing::BlockedSitesWorld world(screen.tester().executor(), screen.tester().clock());
    world.loadCore();
    // Set before the page is shown, because its first fetch starts at once.
    world.history(history);
    screen.show(BlockedSitesPage::create({}));
    screen.tester().pump();
    // Stays well below the 3 s poll.
    screen.tester().pump(500ms);
    screen.tester().pumpAndSettle();
    screen.waitForImages();
    std::cout << "screenshot: " << screen.screenshot(name) << "\n";
    screen.expectCleanAssets();
  }
}

TEST(BlockedSitesPageScreens, TheHistory) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  // The ages cover three wordings: 20 s is just now, 12 min is minutes, and 30 h is past a day and
  // gives a date. The long host tries the row's width.
  takePage("blocked_sites_page_list",
           {{41, 20s, "ads.doubleclick.example.com", 5},
            {40, 12min, "telemetry.eu-west-3.metrics.tracker-network-of-the-internet.example.net", 1, true,
             "tracker-network-of-the-internet.example.net"},
            {12, 30h, "casino.example", 2, false, "casino.example"}});
}

TEST(BlockedSitesPageScreens, AnEmptyHistory) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  takePage("blocked_sites_page_empty", {});
}

}  // namespace
}  // namespace korvel::app
