// The blocked-site notice over the app's screens, on virtual time against the fake runner's
// Draxo channel: nothing from the history that was there first, then a banner for a new
// event, gone after 6 s or replaced by a newer one; one banner per host in 10 minutes;
// nothing while notifications are off, in the background or without a tunnel; the open
// action's page and both actions' events.

#include "app/features/blocked_sites/notice/blocked_site_notice.h"

#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "app/features/blocked_sites/blocked_site_banner.h"
#include "app/main/root/app_route_table.h"
#include "app/pages/settings/blocked_sites/blocked_sites_page.h"
#include "app/pages/settings/blocked_sites/tests/blocked_sites_test_world.h"
#include "app/services/connection/my_vpn.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/utils/testing/scoped_connection_state.h"
#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/ui/widgets/effects/colored_box.h"
#include "app/widgets/tests/widget_test_support.h"
#include "lib/log/capture.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
using namespace std::chrono_literals;
using testing::HistoryEvent;

class BlockedSiteNoticeTest : public ::testing::Test {
 protected:
  BlockedSiteNoticeTest() {
    // The notice opens the blocked sites page by name, as in the app.
    defineAppRoutes();
    MyVPN::state().activeServiceId = "s7";
    world.loadCore();
    tester.idle();
  }

  void show() {
    // The notice above the root navigator, as the app's root places it.
    tester.pumpWidget(ui::Localizations::create(
        {.localizations = widget_testing::texts({}),
         .child = BlockedSiteNotice::create(
             {.navigatorKey = navigatorKey,
              .child = ui::Navigator::create(
                  {.key = navigatorKey,
                   .routes = {{"/", [](ui::BuildContext&) { return ui::SizedBox::expand(); }}}})})}));
    tester.pump();
  }
  // The history of `count` events up to `last`, newest first.
  void historyUpTo(std::int64_t last, std::size_t count = 30) {
    std::vector<HistoryEvent> events;
    for (std::int64_t seq = last; seq > last - static_cast<std::int64_t>(count) && seq > 0; --seq) {
      events.push_back({seq, 10s, "h" + std::to_string(seq) + ".example"});
    }
    world.history(events);
  }
  // The host on the banner, or empty.
  std::string banner() {
    const std::vector<ui::Element*> shown = find::byType<BlockedSiteBanner>().evaluate();
    if (shown.empty()) return {};
    return static_cast<const BlockedSiteBanner&>(*shown.back()->widget()).props.site.host;
  }
  // One check period and the banner's fade.
  void tick() {
    tester.pump(3s);
    tester.pump(300ms);
  }

  log::ScopedLogCapture logs;
  testing::ScopedConnectionState controller;
  ui::WidgetTester tester;
  toolkit::async::Executor::Scope scope{tester.executor()};
  widget_testing::Reports reports;
  testing::BlockedSitesWorld world{tester.executor(), tester.clock()};
  ui::GlobalKeyRef navigatorKey = ui::GlobalKey::make();
};

TEST_F(BlockedSiteNoticeTest, TheFirstHistoryIsTakenAsSeenAndANewEventShowsForSixSeconds) {
  historyUpTo(30);
  show();
  tick();
  EXPECT_EQ(banner(), "") << "30 events that were already there";
  historyUpTo(31);
  tick();
  EXPECT_EQ(banner(), "h31.example");
  EXPECT_EQ(reports.notices.back().reason, "site_blocked_by_rule");
  tester.pump(5s);
  EXPECT_EQ(banner(), "h31.example");
  tester.pump(700ms);
  EXPECT_EQ(banner(), "") << "gone 6 s after it appeared";
}

TEST_F(BlockedSiteNoticeTest, ANewerEventReplacesTheBannerAndRestartsItsTime) {
  historyUpTo(1, 1);
  show();
  tick();
  historyUpTo(2, 2);
  tick();
  ASSERT_EQ(banner(), "h2.example");
  historyUpTo(3, 3);
  tick();
  EXPECT_EQ(banner(), "h3.example");
  tester.pump(5s);
  EXPECT_EQ(banner(), "h3.example") << "the newer event has its own 6 s";
  tester.pump(1s);
  EXPECT_EQ(banner(), "");
}

TEST_F(BlockedSiteNoticeTest, OneHostGetsOneBannerInTenMinutes) {
  world.history({});
  show();
  tick();
  world.history({{1, 1s, "ads.example"}});
  tick();
  ASSERT_EQ(banner(), "ads.example");
  tester.pump(7s);
  world.history({{2, 1s, "ads.example"}, {1, 1s, "ads.example"}});
  tick();
  EXPECT_EQ(banner(), "") << "the same host again within 10 minutes";
  tester.pump(600s);
  world.history({{3, 1s, "ads.example"}, {2, 1s, "ads.example"}});
  tick();
  EXPECT_EQ(banner(), "ads.example") << "more than 600 s after its banner";
}

TEST_F(BlockedSiteNoticeTest, WithNotificationsOffEventsAreConsumedWithoutABanner) {
  world.notify(false);
  historyUpTo(1, 1);
  show();
  tick();
  historyUpTo(2, 2);
  tick();
  EXPECT_EQ(banner(), "");
  world.notify(true);
  tick();
  EXPECT_EQ(banner(), "") << "the event went by while notifications were off";
  historyUpTo(3, 3);
  tick();
  EXPECT_EQ(banner(), "h3.example");
}

TEST_F(BlockedSiteNoticeTest, NoCheckInTheBackgroundOrWithoutATunnel) {
  historyUpTo(1, 1);
  show();
  tick();
  const std::size_t fetches = world.runner.draxo.callCount("blockedEvents");
  tester.binding().handleAppLifecycleStateChanged(ui::AppLifecycleState::hidden);
  historyUpTo(2, 2);
  tick();
  tick();
  EXPECT_EQ(world.runner.draxo.callCount("blockedEvents"), fetches) << "nothing fetched in the background";
  tester.binding().handleAppLifecycleStateChanged(ui::AppLifecycleState::resumed);
  historyUpTo(3, 3);
  tick();
  EXPECT_EQ(banner(), "h3.example") << "the first event newer than the last list seen";

  MyVPN::state().activeServiceId.reset();
  tester.pump(6s);
  const std::size_t stopped = world.runner.draxo.callCount("blockedEvents");
  historyUpTo(4, 4);
  tick();
  EXPECT_EQ(world.runner.draxo.callCount("blockedEvents"), stopped) << "nothing fetched without a tunnel";
  EXPECT_EQ(banner(), "");
}

TEST_F(BlockedSiteNoticeTest, OpenShowsTheBlockedSitesPageAndCloseOnlyHides) {
  historyUpTo(1, 1);
  show();
  tick();
  historyUpTo(2, 2);
  tick();
  ASSERT_EQ(banner(), "h2.example");
  tester.tap(find::byKey(BlockedSiteBanner::closeKey()));
  tester.pump(300ms);
  EXPECT_EQ(banner(), "");
  EXPECT_TRUE(logs.containsFragment("blocked_site_notice_action action=close service_id=s7"));
  EXPECT_EQ(find::byType<BlockedSitesPage>().count(), 0u);

  historyUpTo(3, 3);
  tick();
  ASSERT_EQ(banner(), "h3.example");
  tester.tap(find::byKey(BlockedSiteBanner::openKey()));
  tester.pumpAndSettle();
  EXPECT_TRUE(logs.containsFragment("blocked_site_notice_action action=open service_id=s7"));
  ASSERT_EQ(find::byType<BlockedSitesPage>().count(), 1u);
  EXPECT_FALSE(tester.widget<BlockedSitesPage>(find::byType<BlockedSitesPage>()).props.onEditRules)
      << "opened from the banner: the page opens the split editor itself";
}

TEST(BlockedSiteNoticeScreens, TheBannerOverAScreen) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const screen_testing::ScreenLook& look : screen_testing::screenLooks()) {
    SCOPED_TRACE(look.name());
    testing::ScopedConnectionState controller;
    MyVPN::state().activeServiceId = "s7";
    screen_testing::AppScreen screen(look);
    testing::BlockedSitesWorld world(screen.tester().executor(), screen.tester().clock());
    world.loadCore();
    world.history({{1, 10s, "ads.example"}});
    const ui::GlobalKeyRef navigatorKey = ui::GlobalKey::make();
    screen.showBare(BlockedSiteNotice::create(
        {.navigatorKey = navigatorKey,
         .child = ui::Navigator::create(
             {.key = navigatorKey,
              .routes = {{"/", [](ui::BuildContext&) {
                            return ui::ColoredBox::create({.color = KorvelPalette::base});
                          }}}})}));
    screen.tester().pump(3s);
    world.history({{2, 1s, "telemetry.metrics.tracker-network.example.net"}, {1, 10s, "ads.example"}});
    screen.tester().pump(3s);
    screen.tester().pump(400ms);
    screen.waitForImages();
    ASSERT_EQ(find::byType<BlockedSiteBanner>().count(), 1u);
    std::cout << "screenshot: " << screen.screenshot("blocked_site_notice") << "\n";
    screen.expectCleanAssets();
  }
}

}  // namespace
}  // namespace korvel::app
