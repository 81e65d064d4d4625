#include "app/pages/home/home_page.h"

#include <gtest/gtest.h>

#include "app/pages/home/home_tray_actions.h"
#include "app/pages/settings/tray/desktop_tray_page.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/navigation/route.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;

class HomePageTest : public ::testing::Test {
 protected:
  HomePageTest() {
    tester.pumpWidget(ui::Navigator::create(
        {.key = navKey, .routes = {{"/", [](ui::BuildContext&) { return HomePage::create({}); }}}}));
  }
  ~HomePageTest() override { HomeTrayActions::clearHandler(); }

  ui::NavigatorState& nav() { return *navKey->currentState<ui::NavigatorState>(); }

  ui::WidgetTester tester{ui::WidgetTesterOptions{.fonts = ui::text_testing::testFontRegistry()}};
  toolkit::async::Executor::Scope scope{tester.executor()};
  ui::GlobalKeyRef navKey = ui::GlobalKey::make("root navigator");
};

TEST_F(HomePageTest, TheTraysSettingsKeyOpensTheTraySettingsOverTheHomePage) {
  HomeTrayActions::trayAction("settings").ignore();
  tester.pumpAndSettle();
  ASSERT_EQ(nav().history().size(), 2u);
  EXPECT_EQ(nav().currentRoute()->settings().name, DesktopTrayPage::kRouteName);

  // Asked again from deeper in, it goes back to the home page first: one settings page.
  HomeTrayActions::trayAction("settings").ignore();
  tester.pumpAndSettle();
  EXPECT_EQ(nav().history().size(), 2u);

  // Other keys wait for the controls they press.
  HomeTrayActions::trayAction("choose").ignore();
  tester.pumpAndSettle();
  EXPECT_EQ(nav().history().size(), 2u);
}

}  // namespace
}  // namespace korvel::app
