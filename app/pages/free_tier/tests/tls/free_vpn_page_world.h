#pragma once

// What the free VPN page's tests over real TLS share: the local backend's free tier (its
// capabilities, locations, saved configuration and sessions), the fake runner channels that
// carry the free Draxo tunnel, and the page pushed onto a navigator in the program's look as
// its openers push it, with a loop that runs the page's frames and the network together.
// Timers of the page run on the screen's virtual clock: `advance` moves it.
//
//   class MyTest : public free_page_testing::FreeVpnPageTlsTest {};
//   TEST_F(MyTest, ...) {
//     world().open({.placement = "free_page"});
//     ASSERT_TRUE(world().settle([&] { return !world().page().loading; }));
//     world().tap(kFreePrimaryKey);
//     world().screenshot("free_vpn_form");   // test_output/screens/..._narrow_en_1x.png
//   }

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/pages/free_tier/free_vpn_page.h"
#include "app/pages/free_tier/state/free_vpn_page_state.h"
#include "app/pages/free_tier/view/free_vpn_view.h"
#include "app/services/caches/cache_sealer.h"
#include "app/services/connection/free/free_vpn_connection.h"
#include "app/services/connection/tests/controller_tls_test.h"
#include "app/services/draxo/identity/draxo_identity_store.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/utils/testing/page_world_driver.h"
#include "lib/json/reader.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "testing/backend/free_vpn_backend.h"

namespace korvel::app::free_page_testing {

using namespace screen_testing::page_world_names;

// The backend's capabilities (its fixture) with `change` applied to the data.
inline json::Json capabilitiesWith(const std::function<void(json::Json&)>& change = {}) {
  json::Json data = json::parse(R"({
    "available": true, "allowed_protocols": ["korvel-draxo"], "blocked_reason": null,
    "limits": {"max_clients": 1, "rate_mbps": 10, "devices": 1, "period_days": 30, "free_days_left": 21},
    "domestic_profiles": [
      {"country_code": "DE", "rules_version": "de-2026.3", "domains": ["bund.de", "sparkasse.de", "elster.de"]},
      {"country_code": "RU", "rules_version": "ru-2026.3", "domains": ["gosuslugi.ru", "sberbank.ru"]}],
    "default_domestic_profile": {"rules_version": "zz-2026.3", "domains": []},
    "recommended_country_code": "DE", "recommended_entry_city_id": 11,
    "recommended_exit_city_id": 21, "recommended_single_city_id": 21, "has_free_config": true,
    "messages": {"free_period_expired": {"en": "Your free month is over.", "ru": "Бесплатный месяц закончился."}}
  })").value();
  if (change) change(data);
  return data;
}

// The page pushed onto a navigator (above a blank root page) in one look and window size; its
// loads take longer, so settling waits up to 30 s.
class FreeVpnPageWorld : public screen_testing::PageWorldDriver<FreeVpnPage, FreeVpnPageState> {
 public:
  explicit FreeVpnPageWorld(const screen_testing::ScreenLook& look = {"en", 1}, ui::Size size = kNarrow)
      : PageWorldDriver(look, size, {.settleLimit = std::chrono::seconds(30)}) {}

  // Pushes the page as its openers do and draws its first frame.
  void open(FreeVpnPageProps props) { openWidget(FreeVpnPage::create(std::move(props))); }
  // Opens the page and waits for its load to end.
  bool openLoaded(FreeVpnPageProps props = {.placement = "free_page"}) {
    open(std::move(props));
    return isOpen() && settle([&] { return !page().loading; });
  }
};

// The fixture account signed in against the local backend, the free tier's connection
// configured over memory, the runner's channels carrying the tunnel, and a world (English,
// phone-sized) made in SetUp; the world goes first in TearDown.
class FreeVpnPageTlsTest : public app::testing::ControllerTlsTest,
                           protected screen_testing::PageWorldSlot<FreeVpnPageWorld> {
 protected:
  FreeVpnPageTlsTest() : ControllerTlsTest(Account::bareClient) {}

  void SetUp() override {
    ControllerTlsTest::SetUp();
    if (!active) return;
    FreeVpnConnection::reset();
    CacheSealer::configure({.storage = storage, .files = files, .workers = nullptr, .memoryOnly = false});
    DraxoIdentityStore::configure({.storage = storage});
    FreeVpnConnection::configure({.files = files, .folder = [] { return std::string("/support"); }, .memoryOnly = false});
    makeWorld();
  }
  void TearDown() override {
    dropWorld();
    ControllerTlsTest::TearDown();
  }
  void releaseOwn() override {
    FreeVpnConnection::reset();
    FreeVpnConnection::configure({});
    DraxoIdentityStore::configure({});
    CacheSealer::configure({});
  }

  korvel::testing::backend::FreeVpnBackend& freeVpn() { return server->freeVpn(); }
};

}  // namespace korvel::app::free_page_testing
