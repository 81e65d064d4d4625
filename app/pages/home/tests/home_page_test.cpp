#include "app/pages/home/home_page.h"

#include <gtest/gtest.h>

#include "app/pages/announcements/announcements_page.h"
#include "app/features/nopay/home/items/nopay_banner_action.h"
#include "app/features/nopay/home/items/nopay_home_rows.h"
#include "app/features/nopay/home/items/nopay_protocol_pill.h"
#include "app/features/nopay/home/items/nopay_trial_card.h"
#include "app/features/nopay/home/tests/view_engine.h"
#include "app/features/nopay/root/nopay.h"
#include "app/features/nopay/tray/nopay_tray_lines.h"
#include "app/pages/home/home_tray_actions.h"
#include "app/pages/settings/tray/desktop_tray_page.h"
#include "app/pages/support/support_page.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/utils/testing/scoped_connection_state.h"
#include "app/widgets/home/power_ring.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/primary_background.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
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

TEST_F(HomePageTest, TheTraysHelpKeyOpensSupportOverTheHomePage) {
  HomeTrayActions::trayAction("help").ignore();
  settle();
  ASSERT_EQ(nav().history().size(), 2u);
  EXPECT_EQ(nav().currentRoute()->settings().name, SupportPage::kRouteName);
  const SupportPageProps& props = tester.widget<SupportPage>(find::byType<SupportPage>()).props;
  EXPECT_EQ(props.source, SupportSource::appSupport);
  EXPECT_EQ(props.category, SupportCategory::connection);
  EXPECT_EQ(props.text, "");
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

// The page lends the tray the test drive's lines for as long as it lives; with the off engine
// they are none, so the tray keeps its own.
TEST_F(HomePageTest, TheTestDrivesTrayLinesComeAndGoWithThePage) {
  EXPECT_TRUE(NopayTraySource::attached());
  EXPECT_FALSE(NopayTraySource::current());
  tester.pumpWidget(ui::SizedBox::create({}));
  EXPECT_FALSE(NopayTraySource::attached());
}

// A guest's running test drive on the real home page: the card takes the home card's place,
// the pill below the ring is the test drive's, and the guest sheet holds the trial's row; a
// guest's plain offer shows only the start row. Taken in English and Arabic, narrow and wide.
TEST(HomePageTestDrive, TheTestDrivesItemsShowWhereThePageKeepsThem) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  auto engine = std::make_shared<home_testing::ViewEngine>();
  NopayHomeView running;
  running.stage = NopayHomeStage::running;
  running.look = NopayTunnelLook::connected;
  running.remainingSeconds = 512;
  running.exit = NopayPlace{.country = "FI", .countryName = "Finland", .cityName = "Helsinki"};
  NopayHomeView offer;
  offer.stage = NopayHomeStage::offer;
  offer.minutes = 15;
  struct Shot {
    const char* name;
    NopayHomeView view;
    bool card, pill, trialRow, startRow;
  };
  const Shot shots[] = {{"home_page_nopay_running", running, true, true, true, false},
                        {"home_page_nopay_offer", offer, false, false, false, true}};
  auto shows = [](const char* key) { return find::byKey(ui::ValueKey<std::string>::make(key)).exists(); };
  for (const screen_testing::ScreenLook& look : {screen_testing::ScreenLook{"en", 1}, screen_testing::ScreenLook{"ar", 1}}) {
    for (const ui::Size size : {ui::Size{400, 720}, ui::Size{1024, 720}}) {
      for (const Shot& shot : shots) {
        SCOPED_TRACE(std::string(shot.name) + " " + look.name() + (size.width > 500 ? " wide" : ""));
        engine->shown = shot.view;
        Nopay::setEngine(engine);
        {
          testing::ScopedConnectionState controller;
          screen_testing::AppScreen screen(look, size);
          screen.show(HomePage::create({}));
          for (int i = 0; i < 3; ++i) screen.tester().pump(std::chrono::milliseconds(200));
          screen.waitForImages();
          EXPECT_EQ(shows(NopayTrialCard::kKey), shot.card);
          EXPECT_EQ(shows(NopayProtocolPill::kKey), shot.pill);
          EXPECT_EQ(shows(NopayTrialLocationRow::kKey), shot.trialRow);
          EXPECT_EQ(shows(NopayStartRow::kKey), shot.startRow);
          screen.screenshot(std::string(shot.name) + (size.width > 500 ? "_wide" : ""));
          screen.expectCleanAssets();
        }
        HomeTrayActions::clearHandler();
        Nopay::reset();
      }
    }
  }
}

}  // namespace
}  // namespace korvel::app
