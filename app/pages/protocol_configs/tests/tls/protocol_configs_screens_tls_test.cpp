// The configuration files page in the program's look (its fonts, theme and shipped texts) in
// English and Arabic at ratio 1 and 2: a service in full form with its files, a protocol
// without safe files and the reinstall cards of the backend's catalogue, and the backend's
// summary service once its WireGuard files were fetched, with the IP family section answered
// by the local HTTPS backend over real TLS. Screenshots go to test_output/screens.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/pages/protocol_configs/protocol_config_cards.h"
#include "app/pages/protocol_configs/tests/tls/protocol_configs_page_world.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/renewal/pair_entry_watch.h"
#include "app/services/speed_limits/incoming_speed_limits.h"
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

class ProtocolConfigsScreensTlsTest : public testing::SignedInTlsTest {
 protected:
  void SetUp() override {
    SignedInTlsTest::SetUp();
    if (!active) return;
    PairEntryWatch::instance().reset();
    IncomingSpeedLimits::reset();
    server_settings_page_testing::giveBackend(*server, {fullService()});
  }
  void TearDown() override {
    if (active) {
      MyAPI::_http().close(true);
      pumpUntil([] { return false; }, std::chrono::milliseconds(50));
      for (const std::unique_ptr<AppScreen>& screen : screens) screen->tester().idle();
      while (!screens.empty()) screens.pop_back();
      PairEntryWatch::instance().reset();
      IncomingSpeedLimits::reset();
    }
    SignedInTlsTest::TearDown();
  }

  json::Json backendService(const std::string& id) {
    auto& state = server->serviceApi().state();
    auto lock = korvel::testing::backend::lockState(state);
    return *state.service(lock, id);
  }

  std::vector<std::unique_ptr<AppScreen>> screens;
};

TEST_F(ProtocolConfigsScreensTlsTest, AFullAndASummaryServiceInEnglishAndArabic) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const ScreenLook& look : screen_testing::screenLooks()) {
    // Its files in the record, two reinstall cards from the catalogue.
    screens.push_back(std::make_unique<AppScreen>(look, ui::Size{420, 1500}));
    AppScreen& full = *screens.back();
    full.show(ProtocolConfigsPage::create({.service = ActiveService::fromJson(fullService())}));
    ASSERT_TRUE(settleTester(full.tester(), [&] {
      return find::byType<ProtocolReinstallCard>().count() == 2 &&
             find::byKey(key(IpFamilySection::kIpv6TileKey)).count() > 0;
    })) << look.name();
    full.waitForImages();
    full.screenshot("protocol_configs_full");
    full.expectCleanAssets();
    full.tester().pumpWidget(ui::SizedBox::create({}));
    full.tester().idle();

    // The summary's cards, its WireGuard files fetched by the show-files button.
    screens.push_back(std::make_unique<AppScreen>(look, ui::Size{420, 2200}));
    AppScreen& summary = *screens.back();
    summary.show(ProtocolConfigsPage::create({.service = ActiveService::fromJson(backendService("svc-1003"))}));
    ASSERT_TRUE(settleTester(summary.tester(), [&] { return find::byKey(key("load-files-wireguard")).count() > 0; }));
    summary.tester().tap(find::byKey(key("load-files-wireguard")));
    ASSERT_TRUE(settleTester(summary.tester(), [&] {
      return find::byKey(key("protocol-file-wireguard/korvel-peer1_conf.conf")).count() > 0 &&
             find::byKey(key(IpFamilySection::kIpv6TileKey)).count() > 0;
    })) << look.name();
    summary.waitForImages();
    summary.screenshot("protocol_configs_summary");
    summary.expectCleanAssets();
    summary.tester().pumpWidget(ui::SizedBox::create({}));
    summary.tester().idle();
  }
}

}  // namespace
}  // namespace korvel::app
