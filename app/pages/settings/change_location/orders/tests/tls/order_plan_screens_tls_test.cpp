// The order plan view on the change-location page in the program's look, in English and
// Arabic at ratio 1 and 2: a route of three picks beside the picker on a wide, short window,
// and above it on a phone-sized one, with the catalogue from the local HTTPS backend over real
// TLS. Screenshots go to test_output/screens.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/pages/settings/change_location/tests/tls/change_location_screens.h"
#include "app/pages/settings/change_location/tests/tls/change_location_world.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/locations/full_package_list.h"
#include "app/services/locations/location_rtt_cache.h"
#include "app/services/locations/rtt_vantage.h"
#include "app/utils/testing/app_screenshots.h"
#include "testing/backend/service_api/catalogue_routes.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app {
namespace {

using namespace change_location_testing;
using korvel::testing::backend::CatalogueRoutes;
using screen_testing::AppScreen;
using screen_testing::ScreenLook;

// The caches and the vantage sources set here are static, so they are put back after the test as
// well as before it, and no latency or list carries over between tests.
class OrderPlanScreensTlsTest : public testing::SignedInTlsTest {
 protected:
  void SetUp() override {
    SignedInTlsTest::SetUp();
    // The server is only touched once the base fixture has reported itself active.
    if (!active) return;
    server->serviceApi().module<CatalogueRoutes>().setCatalogue(catalogue());
    forgetCachedFullPackageListForTesting();
    LocationRttCache::reset();
    // All three sources answer at once with nothing, so the screens do not depend on the network
    // of the machine running the test.
    RttVantage::setSources({.fingerprint = [] { return toolkit::async::makeReadyFuture(std::optional<std::string>()); },
                            .controllerConnected = [] { return false; },
                            .interfaceNames = [] { return toolkit::async::makeReadyFuture(std::vector<std::string>()); }});
  }
  void TearDown() override {
    if (active) {
      // The predicate is never true, so each pump runs to its 50 ms limit. The screens close
      // before the caches under them are emptied and before the base fixture goes down.
      closeScreens(screens, [&] { pumpUntil([] { return false; }, std::chrono::milliseconds(50)); });
      RttVantage::setSources({});
      LocationRttCache::reset();
      forgetCachedFullPackageListForTesting();
    }
    SignedInTlsTest::TearDown();
  }

  // Held by the fixture rather than the test body, so TearDown still closes them when an ASSERT
  // leaves the test early.
  std::vector<std::unique_ptr<AppScreen>> screens;
};

TEST_F(OrderPlanScreensTlsTest, RouteBesideAndAboveThePickerInEnglishAndArabic) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  struct Window {
    const char* name;
    ui::Size size;
  };
  for (const ScreenLook& look : screen_testing::screenLooks()) {
    for (const Window& window : {Window{"order_plan_wide", {900, 650}}, Window{"order_plan_stacked", {400, 720}}}) {
      // Makes every pass load the catalogue from the backend again instead of reusing the last
      // pass's list.
      forgetCachedFullPackageListForTesting();
      screens.push_back(std::make_unique<AppScreen>(look, window.size));
      AppScreen& screen = *screens.back();
      screen.show(ChangeLocationPage::create({}));
      auto page = [&]() -> ChangeLocationState& {
        return screen.tester().state<ChangeLocationState>(ui::find::byType<ChangeLocationPage>());
      };
      // A finished load is not enough: the cities looked up next need a list that has countries in
      // it.
      ASSERT_TRUE(settleScreen(screen, [&] {
        return ui::find::byType<ChangeLocationPage>().count() > 0 && !page().loading && !page().countries.empty();
      })) << window.name << " " << look.name();
      // The findCity results are dereferenced unchecked, so the catalogue must hold ber under de,
      // ams under nl and par under fr.
      page().rebuild([&] {
        page().picks = {*page().findCity("de", {.cityId = "ber"}), *page().findCity("nl", {.cityId = "ams"}),
                        *page().findCity("fr", {.cityId = "par"})};
        // Index 1 is the middle of the three picks, and select gets the same pick, so the plan and
        // the picker agree.
        page().pickIndex = 1;
        page().plan = RoutePlan{};
        page().select(page().picks[1]);
      });
      ASSERT_TRUE(settleScreen(screen, [&] { return ui::find::byKey(key("order-plan-card")).count() > 0; }));
      screen.waitForImages();
      screen.screenshot(window.name);
      screen.expectCleanAssets();
      // Swapping in an empty box unmounts the page before the next pass forgets the list.
      screen.tester().pumpWidget(ui::SizedBox::create({}));
      screen.tester().idle();
    }
  }
}

}  // namespace
}  // namespace korvel::app
