#include "app/pages/home/home_page.h"

#include <gtest/gtest.h>

#include "app/pages/announcements/announcements_page.h"
#include "app/pages/home/home_tray_actions.h"
#include "app/pages/settings/tray/desktop_tray_page.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/utils/testing/scoped_connection_state.h"
#include "app/widgets/home/power_ring.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/primary_background.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/navigation/route.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;

class HomePageTest : public ::testing::Test {
 protected:
  HomePageTest() {
    tester.pumpWidget(ui::Navigator::create(
        {.key = navKey, .routes = {{"/", [](ui::BuildContext&) { return HomePage::create({}); }}}}));
  }
  ~HomePageTest() override { HomeTrayActions::clearHandler(); }

  // The home page animates for as long as it shows: a route change is given time to finish
  // instead of waiting for the frames to stop.
  void settle() {
    for (int i = 0; i < 3; ++i) tester.pump(std::chrono::seconds(1));
  }

  ui::NavigatorState& nav() { return *navKey->currentState<ui::NavigatorState>(); }

  testing::ScopedConnectionState controller;
  ui::WidgetTester tester{ui::WidgetTesterOptions{.fonts = ui::text_testing::testFontRegistry()}};
  toolkit::async::Executor::Scope scope{tester.executor()};
  ui::GlobalKeyRef navKey = ui::GlobalKey::make("root navigator");
};

TEST_F(HomePageTest, TheTraysSettingsKeyOpensTheTraySettingsOverTheHomePage) {
  HomeTrayActions::trayAction("settings").ignore();
  settle();
  ASSERT_EQ(nav().history().size(), 2u);
  EXPECT_EQ(nav().currentRoute()->settings().name, DesktopTrayPage::kRouteName);

  // Asked again from deeper in, it goes back to the home page first: one settings page.
  HomeTrayActions::trayAction("settings").ignore();
  settle();
  EXPECT_EQ(nav().history().size(), 2u);

  // Choosing a location brings the home page back to the top for its sheet.
  HomeTrayActions::trayAction("choose").ignore();
  settle();
  EXPECT_EQ(nav().history().size(), 1u);
}

TEST_F(HomePageTest, TheTraysInboxKeyOpensTheInboxOverTheHomePage) {
  HomeTrayActions::trayAction("inbox").ignore();
  settle();
  ASSERT_EQ(nav().history().size(), 2u);
  EXPECT_EQ(nav().currentRoute()->settings().name, AnnouncementsPage::kRouteName);

  // Asked again from the tray settings, it goes back to the home page first: one inbox.
  HomeTrayActions::trayAction("settings").ignore();
  settle();
  HomeTrayActions::trayAction("inbox").ignore();
  settle();
  ASSERT_EQ(nav().history().size(), 2u);
  EXPECT_EQ(nav().currentRoute()->settings().name, AnnouncementsPage::kRouteName);
}

// The ring breathes while the home page shows; covered by another page it draws nothing.
TEST_F(HomePageTest, CoveredByAnotherPageItStopsAnimating) {
  tester.pump(std::chrono::seconds(1));
  EXPECT_TRUE(tester.hasScheduledFrame());
  HomeTrayActions::trayAction("settings").ignore();
  settle();
  ASSERT_EQ(nav().history().size(), 2u);
  EXPECT_FALSE(tester.hasScheduledFrame());
}

TEST_F(HomePageTest, ItStandsOnTheCircleBackground) {
  EXPECT_EQ(tester.widget<PrimaryBackground>(find::byType<PrimaryBackground>()).props.type, BgType::circle);
}

// The page as people see it, in every look, through the app's theme, fonts, artwork and
// shipped texts.
TEST(HomePageScreens, InEveryLook) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const screen_testing::ScreenLook& look : screen_testing::screenLooks()) {
    SCOPED_TRACE(look.name());
    {
      testing::ScopedConnectionState controller;
      screen_testing::AppScreen screen(look);
      screen.show(HomePage::create({}));
      screen.tester().pump();
      screen.waitForImages();
      // The power ring is drawn: its centre is not the page's base colour.
      const ui::Rect ring = screen.tester().getRect(find::byType<PowerRing>());
      EXPECT_NE(screen.tester().view().pixel(ring.center()), KorvelPalette::base);
      screen.screenshot("home_page");
      screen.expectCleanAssets();
    }
    HomeTrayActions::clearHandler();
  }
}

}  // namespace
}  // namespace korvel::app
