// The configuration files page in the program's look (its fonts, theme and shipped texts) in
// English and Arabic at ratio 1 and 2: a service in full form with its files, a protocol
// without safe files and the reinstall cards of the backend's catalogue, and the backend's
// summary service once its WireGuard files were fetched, with the IP family section answered
// by the local HTTPS backend over real TLS. Screenshots go to test_output/screens.

#include <gtest/gtest.h>

#include <string>

#include "app/pages/protocol_configs/protocol_config_cards.h"
#include "app/pages/protocol_configs/tests/tls/protocol_configs_page_world.h"
#include "app/pages/settings/server_settings/tests/tls/service_pages_screens_world.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/settings/ip_family/ip_family_section.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
using namespace protocol_configs_testing;
using screen_testing::AppScreen;
using screen_testing::ScreenLook;
using server_settings_page_testing::shootAndEmpty;

class ProtocolConfigsScreensTlsTest : public server_settings_page_testing::ServicePagesScreensTlsTest {
 protected:
  void SetUp() override {
    ServicePagesScreensTlsTest::SetUp();
    if (!active) return;
    server_settings_page_testing::giveBackend(*server, {fullService()});
  }
};

TEST_F(ProtocolConfigsScreensTlsTest, AFullAndASummaryServiceInEnglishAndArabic) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const ScreenLook& look : screen_testing::screenLooks()) {
    // Its files in the record, two reinstall cards from the catalogue.
    AppScreen& full = addScreen(look, {420, 1500});
    full.show(ProtocolConfigsPage::create({.service = ActiveService::fromJson(fullService())}));
    ASSERT_TRUE(settleTester(full.tester(), [&] {
      return find::byType<ProtocolReinstallCard>().count() == 2 &&
             find::byKey(key(IpFamilySection::kIpv6TileKey)).count() > 0;
    })) << look.name();
    shootAndEmpty(full, "protocol_configs_full");

    // The summary's cards, its WireGuard files fetched by the show-files button.
    AppScreen& summary = addScreen(look, {420, 2200});
    summary.show(ProtocolConfigsPage::create({.service = ActiveService::fromJson(backendService("1003"))}));
    ASSERT_TRUE(settleTester(summary.tester(), [&] { return find::byKey(key("load-files-wireguard")).count() > 0; }));
    summary.tester().tap(find::byKey(key("load-files-wireguard")));
    ASSERT_TRUE(settleTester(summary.tester(), [&] {
      return find::byKey(key("protocol-file-wireguard/korvel-peer1_conf.conf")).count() > 0 &&
             find::byKey(key(IpFamilySection::kIpv6TileKey)).count() > 0;
    })) << look.name();
    shootAndEmpty(summary, "protocol_configs_summary");
  }
}

}  // namespace
}  // namespace korvel::app
