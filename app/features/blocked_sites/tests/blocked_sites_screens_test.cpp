// The blocked-site views as people see them, in every look: the banner (an ordinary and a
// long host), the list's tiles with their chips and the empty list.

#include <gtest/gtest.h>

#include <iostream>

#include "app/features/blocked_sites/blocked_site_banner.h"
#include "app/features/blocked_sites/blocked_sites_empty.h"
#include "app/features/blocked_sites/site_tile.h"
#include "app/services/connection/my_vpn.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/utils/testing/scoped_connection_state.h"
#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/ui/widgets/effects/colored_box.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"

namespace korvel::app {
namespace {

using namespace toolkit::ui;

TEST(BlockedSitesScreens, BannersTilesAndTheEmptyList) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  testing::ScopedConnectionState controller;
  MyVPN::state().activeServiceId = "s1";
  const BlockedSite ads{.seq = 1, .host = "ads.example.com", .rule = "ads.example.com", .page = false, .count = 1};
  const BlockedSite tracker{.seq = 2,
                            .host = "telemetry.eu-west-3.metrics.tracker-network-of-the-internet.example.net",
                            .rule = "tracker-network-of-the-internet.example.net",
                            .page = true,
                            .count = 3};
  for (const screen_testing::ScreenLook& look : screen_testing::screenLooks()) {
    SCOPED_TRACE(look.name());
    screen_testing::AppScreen screen(look);
    screen.show(ColoredBox::create({.color = KorvelPalette::base, .child = Padding::create({
        .padding = EdgeInsets::fromLTRB(12, 24, 12, 0),
        .child = Column::create({.children = {
            BlockedSiteBanner::create({.site = ads, .onOpen = [] {}, .onClose = [] {}}),
            SizedBox::create({.height = 12}),
            BlockedSiteBanner::create({.site = tracker, .onOpen = [] {}, .onClose = [] {}}),
            SizedBox::create({.height = 20}),
            detail::SiteTile::create({.site = ads, .age = "2 min"}),
            detail::SiteTile::create({.site = tracker, .age = "1 h"}),
            SizedBox::create({.height = 220, .child = detail::Empty::create({})}),
        }}),
    })}));
    screen.tester().pumpAndSettle();
    screen.waitForImages();
    std::cout << "screenshot: " << screen.screenshot("blocked_sites_views") << "\n";
    screen.expectCleanAssets();
  }
}

}  // namespace
}  // namespace korvel::app
