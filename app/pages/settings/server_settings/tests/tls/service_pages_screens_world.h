#pragma once

// What the screenshot tests of a service's pages over real TLS share: screens in the
// program's look, each shot once its artwork decoded and then emptied, and a fixture that
// ends the screens only after the network has ended their work.
//
//   class MyScreensTlsTest : public server_settings_page_testing::ServicePagesScreensTlsTest {};
//   AppScreen& screen = addScreen(look, {420, 1500});
//   screen.show(MyPage::create({}));
//   ASSERT_TRUE(settleTester(screen.tester(), [&] { return shown(); }));
//   shootAndEmpty(screen, "my_page");

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/pages/settings/change_location/tests/tls/change_location_screens.h"
#include "app/pages/settings/server_settings/tests/tls/server_settings_page_world.h"
#include "app/utils/testing/app_screenshots.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"

namespace korvel::app::server_settings_page_testing {

// The screen's shot under `name` once its artwork decoded, with nothing fallen back; then the
// screen shows nothing, so that its page has gone before the next screen stands.
inline void shootAndEmpty(screen_testing::AppScreen& screen, const std::string& name) {
  screen.waitForImages();
  screen.screenshot(name);
  screen.expectCleanAssets();
  screen.tester().pumpWidget(ui::SizedBox::create({}));
  screen.tester().idle();
}

class ServicePagesScreensTlsTest : public ServicePagesTlsTest {
 protected:
  void TearDown() override {
    if (active) change_location_testing::closeScreens(screens, [&] { pumpUntil([] { return false; }, std::chrono::milliseconds(50)); });
    ServicePagesTlsTest::TearDown();
  }

  // A new screen in the look, kept until the test ends.
  screen_testing::AppScreen& addScreen(const screen_testing::ScreenLook& look, ui::Size size) {
    screens.push_back(std::make_unique<screen_testing::AppScreen>(look, size));
    return *screens.back();
  }

  std::vector<std::unique_ptr<screen_testing::AppScreen>> screens;
};

}  // namespace korvel::app::server_settings_page_testing
