// The server settings page in the program's look (its fonts, theme and shipped texts) in
// English and Arabic at ratio 1 and 2, for an own service, a shared seat, a guest seat and an
// outside server, with its sections answered by the local HTTPS backend over real TLS.
// Screenshots go to test_output/screens.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/pages/settings/server_settings/server_settings_page.h"
#include "app/pages/settings/server_settings/state/server_settings_state.h"
#include "app/pages/settings/server_settings/tests/tls/server_settings_page_world.h"
#include "app/pages/settings/server_settings/tests/tls/service_pages_screens_world.h"
#include "app/utils/testing/app_screenshots.h"
#include "platform/toolkit/ui/rendering/text/render_paragraph.h"
#include "platform/toolkit/ui/testing/finder.h"

namespace korvel::app {
namespace {

using namespace server_settings_page_testing;
using screen_testing::AppScreen;
using screen_testing::ScreenLook;

struct Kind {
  const char* name;
  json::Json service;
  // Shown once the page has loaded what it shows.
  std::string loadedKey;
};

class ServerSettingsScreensTlsTest : public ServicePagesScreensTlsTest {
 protected:
  void SetUp() override {
    ServicePagesScreensTlsTest::SetUp();
    if (!active) return;
    giveBackend(*server, {ownService(), sharedSeat(), guestSeat(), outsideServer()});
  }
};

TEST_F(ServerSettingsScreensTlsTest, EachKindInEnglishAndArabic) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  const std::vector<Kind> kinds = {
      {"server_settings_own", ownService(), "ip-family-ipv6-tile"},
      {"server_settings_shared_seat", sharedSeat(), "ip-family-ipv6-tile"},
      {"server_settings_guest_seat", guestSeat(), "server-settings-guest-banner"},
      {"server_settings_outside_server", outsideServer(), "delete-external-server-button"},
  };
  for (const ScreenLook& look : screen_testing::screenLooks()) {
    for (const Kind& kind : kinds) {
      AppScreen& screen = addScreen(look, {420, 1500});
      screen.show(ServerSettingsPage::create(ServerSettingsPage::propsFor(serviceOf(kind.service))));
      ASSERT_TRUE(settleTester(screen.tester(), [&] {
        if (ui::find::byKey(key(kind.loadedKey)).count() == 0) return false;
        // A page with the IP family section shows its addresses once the section reported.
        ServerSettingsState& page =
            screen.tester().state<ServerSettingsState>(ui::find::byType<ServerSettingsPage>());
        return kind.loadedKey != "ip-family-ipv6-tile" || page.ipv6Enabled.has_value();
      })) << kind.name << " " << look.name();
      // The service number reads "#" then the number in every language, also right to left.
      if (const ui::Finder number = ui::find::byKey(key("server-settings-service-id")); number.exists()) {
        const auto& paragraph = dynamic_cast<ui::RenderParagraph&>(screen.tester().renderObject(number));
        EXPECT_EQ(paragraph.settings().textDirection, ui::TextDirection::ltr) << kind.name << " " << look.name();
      }
      shootAndEmpty(screen, kind.name);
    }
  }
}

}  // namespace
}  // namespace korvel::app
