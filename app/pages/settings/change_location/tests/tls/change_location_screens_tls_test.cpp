// The change-location page in the program's look (its fonts, theme and shipped texts) in
// English and Arabic at ratio 1 and 2, in each of its modes, with the catalogue from the local
// HTTPS backend over real TLS, and without a catalogue when it fails to come. Screenshots go
// to test_output/screens.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/pages/settings/change_location/tests/tls/change_location_screens.h"
#include "app/pages/settings/change_location/tests/tls/change_location_world.h"
#include "app/pages/settings/change_location/view/change_location_keys.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/locations/full_package_list.h"
#include "app/services/locations/location_rtt_cache.h"
#include "app/services/locations/rtt_vantage.h"
#include "app/utils/testing/app_screenshots.h"
#include "lib/json/reader.h"
#include "testing/backend/service_api/catalogue_routes.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app {
namespace {

using namespace change_location_testing;
using korvel::testing::backend::CatalogueRoutes;
using screen_testing::AppScreen;
using screen_testing::ScreenLook;

// One page variant to photograph. The page is a factory and not a widget, so each look gets a
// newly created page; the name labels both the screenshot and a failed wait.
struct Mode {
  const char* name;
  std::function<ui::WidgetPtr()> page;
};

// Prepares the backend's catalogue and replaces the latency inputs before a screen opens, and
// keeps the opened screens alive until TearDown can end their network work.
class ChangeLocationScreensTlsTest : public testing::SignedInTlsTest {
 protected:
  void SetUp() override {
    SignedInTlsTest::SetUp();
    // Without an active world there is no server to configure, so the rest of the setup is
    // skipped; TearDown checks the same flag.
    if (!active) return;
    json::Json list = catalogue();
    // catalogue() lists nl, de, fr, so index 2 is France and its only package is 304. This makes
    // it the one package with a shared_vpn price, 2.00 beside the ordinary 5.00.
    list[2]["packages"][0]["pricing"][0]["shared_vpn"] =
        json::Json{{"price", "2.00"}, {"currency", "USD"}, {"available", true}};
    server->serviceApi().module<CatalogueRoutes>().setCatalogue(list);
    forgetCachedFullPackageListForTesting();
    LocationRttCache::reset();
    // Each source answers at once with a fixed value: no fingerprint, no connected controller, no
    // interfaces. The pictures then don't depend on the network of the machine that runs the test.
    RttVantage::setSources({.fingerprint = [] { return toolkit::async::makeReadyFuture(std::optional<std::string>()); },
                            .controllerConnected = [] { return false; },
                            .interfaceNames = [] { return toolkit::async::makeReadyFuture(std::vector<std::string>()); }});
  }
  void TearDown() override {
    if (active) {
      // The predicate never holds, so the pump runs for its full 50 ms and cancelled requests can
      // reach their screens. This comes before the base TearDown, while the test's world still
      // stands.
      closeScreens(screens, [&] { pumpUntil([] { return false; }, std::chrono::milliseconds(50)); });
      RttVantage::setSources({});
      LocationRttCache::reset();
      forgetCachedFullPackageListForTesting();
    }
    SignedInTlsTest::TearDown();
  }

  // In opening order. Screens stay here after their test body ends, because closeScreens must run
  // their loops once more and then destroy them from the back.
  std::vector<std::unique_ptr<AppScreen>> screens;
};

TEST_F(ChangeLocationScreensTlsTest, EachModeInEnglishAndArabic) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  ActiveServicePtr service =
      ActiveService::fromJson(json::parse(R"({"id":"1001","flag":"NL","location":"Amsterdam, NL"})").value());
  auto source = std::make_shared<FakeNopaySource>();
  // The id of the catalogue's Amsterdam package, so the option in use is one that countries()
  // offers.
  source->inUse = "301";
  const std::vector<Mode> modes = {
      {"change_location_change", [service] { return ChangeLocationPage::create({.service = service}); }},
      {"change_location_new_order",
       [] { return ChangeLocationPage::create({.showFreeEntry = true, .freeEntryPlacement = "bottom"}); }},
      {"change_location_shared_slot", [] { return ChangeLocationPage::create({.addSharedSlot = true}); }},
      {"change_location_test_drive", [source] { return ChangeLocationPage::create({.nopaySource = source}); }},
  };
  for (const ScreenLook& look : screen_testing::screenLooks()) {
    for (const Mode& mode : modes) {
      // Each page has to load the catalogue itself instead of finding the list an earlier screen
      // left cached.
      forgetCachedFullPackageListForTesting();
      screens.push_back(std::make_unique<AppScreen>(look));
      AppScreen& screen = *screens.back();
      screen.show(mode.page());
      ASSERT_TRUE(settleScreen(screen, [&] {
        // Looking up the state needs a page in the tree, so a frame without one counts as not
        // ready.
        if (ui::find::byType<ChangeLocationPage>().count() == 0) return false;
        ChangeLocationState& page = screen.tester().state<ChangeLocationState>(ui::find::byType<ChangeLocationPage>());
        // An end to loading is not enough, since a failed load ends it too; the picture needs
        // countries to show.
        return !page.loading && !page.countries.empty();
      })) << mode.name << " " << look.name();
      screen.waitForImages();
      screen.screenshot(mode.name);
      screen.expectCleanAssets();
      // Takes the page out of the tree while its screen stays in the vector: work the page started
      // may still resume on that screen's loop.
      screen.tester().pumpWidget(ui::SizedBox::create({}));
      screen.tester().idle();
    }
  }
}

// A catalogue that failed to come: the connectivity picture above the error and the retry.
TEST_F(ChangeLocationScreensTlsTest, AnEmptyCatalogueInEnglishAndArabic) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  // Set before the first page opens, so each look's catalogue request meets the 503.
  server->setFault("GET", "/packages/full-list", {.status = 503});
  for (const ScreenLook& look : screen_testing::screenLooks()) {
    forgetCachedFullPackageListForTesting();
    screens.push_back(std::make_unique<AppScreen>(look));
    AppScreen& screen = *screens.back();
    screen.show(ChangeLocationPage::create({}));
    ASSERT_TRUE(settleScreen(screen, [&] {
      if (ui::find::byType<ChangeLocationPage>().count() == 0) return false;
      ChangeLocationState& page = screen.tester().state<ChangeLocationState>(ui::find::byType<ChangeLocationPage>());
      return !page.loading && page.error.has_value();
    })) << look.name();
    // The picture is built only for an empty catalogue on a window that isn't compact, so this
    // also checks that the look is at least 650 high.
    EXPECT_EQ(ui::find::byKey(key(ChangeLocationKeys::kConnectivity)).count(), 1u);
    screen.waitForImages();
    screen.screenshot("change_location_empty_catalogue");
    screen.expectCleanAssets();
    screen.tester().pumpWidget(ui::SizedBox::create({}));
    screen.tester().idle();
  }
}

}  // namespace
}  // namespace korvel::app
