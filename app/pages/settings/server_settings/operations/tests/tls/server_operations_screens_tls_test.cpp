// The server settings page in the program's look (its fonts, theme and shipped texts), in
// English and Arabic at ratio 1 and 2, with the operations' controls in two of their states:
// the change of IP counting down its wait, and a restart of the VPN running. The service's
// sections load from the local HTTPS backend over real TLS. Screenshots go to
// test_output/screens.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <functional>

#include "app/pages/settings/server_settings/operations/change_ip.h"
#include "app/pages/settings/server_settings/server_settings_page.h"
#include "app/pages/settings/server_settings/state/server_settings_state.h"
#include "app/pages/settings/server_settings/tests/tls/service_pages_screens_world.h"
#include "app/services/active_services/get_active_services.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/utils/testing/scoped_connection_state.h"
#include "platform/toolkit/ui/testing/finder.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
using screen_testing::AppScreen;
using screen_testing::ScreenLook;
using server_settings_page_testing::shootAndEmpty;

class ServerOperationsScreensTlsTest : public server_settings_page_testing::ServicePagesScreensTlsTest {
 protected:
  // Runs the screen's frames and the network together for a while, so that the sections'
  // loads have answered (a safety bound, not a timing).
  static void settle(AppScreen& screen) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    while (std::chrono::steady_clock::now() < end) {
      screen.tester().pump(std::chrono::milliseconds(50));
      screen.tester().idle();
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
  }

  testing::ScopedConnectionState controller;
};

TEST_F(ServerOperationsScreensTlsTest, TheChangeIpWaitAndARunningRestartInEnglishAndArabic) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  // The service as the backend lists it (with its configurations, so that it can change
  // its location and IP).
  ActiveServicePtr service;
  const DataOrFailure<ActiveServiceList> listed = wait(getActiveServices({.includeFree = false}));
  for (const ActiveServicePtr& one : listed.data().value_or(ActiveServiceList{})) {
    if (one->id() == "1001") service = one;
  }
  ASSERT_TRUE(service);
  for (const ScreenLook& look : screen_testing::screenLooks()) {
    AppScreen& screen = addScreen(look, {400, 1800});
    screen.show(ServerSettingsPage::create(ServerSettingsPage::propsFor(service)));
    settle(screen);
    ASSERT_EQ(ui::find::byType<ServerSettingsPage>().count(), 1u) << look.name();
    ServerSettingsState& page = screen.tester().state<ServerSettingsState>(ui::find::byType<ServerSettingsPage>());

    startChangeIpCooldown(page, 83);
    screen.tester().pump(std::chrono::milliseconds(100));
    screen.waitForImages();
    screen.screenshot("server_settings_change_ip_countdown");

    page.changeIpTimer.cancel();
    page.rebuild([&] {
      page.changeIpCooldownSeconds.reset();
      page.restartUi = RestartUi::running;
    });
    screen.tester().pump(std::chrono::milliseconds(100));
    shootAndEmpty(screen, "server_settings_restart_running");
  }
}

}  // namespace
}  // namespace korvel::app
