#pragma once

// What the subscription page's tests over real TLS share: a catalogue with several terms and
// shared-seat quotes that they give the test backend, the page pushed onto a navigator in the
// program's look (its fonts, theme and shipped texts) as its openers push it, and a loop that
// runs the page's frames and the network together. Timers of the page run on the tester's
// virtual clock: `advance` moves it (and so do the first tap after open and a screenshot).
//
//   class MyPageTlsTest : public subscription_testing::SubscriptionPageTlsTest {};
//   TEST_F(MyPageTlsTest, ...) {
//     world().open({.package = catalogPackage("501"), .countryCode = "nl", .cityId = "ams"});
//     ASSERT_TRUE(world().settle([&] { return world().page()._recurringLoaded; }));
//     world().tap("web-pay");
//     world().advance(std::chrono::seconds(15));
//     world().screenshot("subscription_checkout");   // test_output/screens/..._narrow_en_1x.png
//   }
//
// The fixture signs in as kOwner ("1001") against the local backend; a test that wants another
// language or size calls useWorld({"ar", 1}, kWide) before it opens the page.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/pages/subscription/state/subscription_page_state.h"
#include "app/pages/subscription/subscription_page.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/locations/full_package_list.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/utils/testing/page_world_driver.h"
#include "app/widgets/tests/widget_test_support.h"
#include "lib/json/json.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "testing/backend/service_api/catalogue_routes.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app::subscription_testing {

using namespace screen_testing::page_world_names;

// One price of a package: a term of `term` `period`s; with a shared-seat quote when
// `sharedPrice` is given.
inline json::Json plan(const std::string& id, const std::string& price, int term, const std::string& period = "month",
                       std::optional<std::string> sharedPrice = {}) {
  json::Json p{{"id", id},
               {"price", price},
               {"currency", "USD"},
               {"term", std::to_string(term)},
               {"period", period},
               {"pricing_id", id}};
  if (sharedPrice) {
    p["shared_vpn"] = json::Json{{"price", *sharedPrice},
                                 {"currency", "USD"},
                                 {"available", true},
                                 {"auto_renew_available", true},
                                 {"max_clients", 10},
                                 {"max_quantity", 5}};
  }
  return p;
}

inline json::Json placedPackage(const std::string& id, const std::string& cityId, const std::string& city,
                                json::Json pricing) {
  return json::Json{{"id", id},
                    {"city_id", cityId},
                    {"location", cityId + "-1"},
                    {"ready", 8},
                    {"queue", 0},
                    {"city_names", json::Json::array({json::Json{{"lang", "en"}, {"name", city}}})},
                    {"names", json::Json::array({json::Json{{"lang", "en"}, {"name", city}}})},
                    {"pricing", std::move(pricing)}};
}

// The catalogue of the page's tests:
//   nl / 501 Amsterdam  1, 3 months and 1 year, each with a shared-seat quote
//   de / 502 Frankfurt  1 and 6 months, no shared seats
//   fr / 503 Paris      1 month only
inline json::Json catalogue() {
  auto country = [](const std::string& id, const std::string& flag, const std::string& name, json::Json packages) {
    return json::Json{{"id", id},
                      {"flag", flag},
                      {"names", json::Json::array({json::Json{{"lang", "en"}, {"name", name}}})},
                      {"packages", std::move(packages)}};
  };
  return json::Json::array(
      {country("nl", "NL", "Netherlands",
               json::Json::array({placedPackage("501", "ams", "Amsterdam",
                                                json::Json::array({plan("501-m1", "5.00", 1, "month", "2.00"),
                                                                   plan("501-m3", "13.50", 3, "month", "5.40"),
                                                                   plan("501-y1", "48.00", 1, "year", "19.20")}))})),
       country("de", "DE", "Germany",
               json::Json::array({placedPackage(
                   "502", "fra", "Frankfurt",
                   json::Json::array({plan("502-m1", "6.00", 1), plan("502-m6", "30.00", 6)}))})),
       country("fr", "FR", "France",
               json::Json::array({placedPackage("503", "par", "Paris", json::Json::array({plan("503-m1", "4.00", 1)}))}))});
}

// The page pushed onto a navigator in one look and window size, with the loop that runs it.
class SubscriptionPageWorld : public screen_testing::PageWorldDriver<SubscriptionPage, SubscriptionPageState, bool> {
 public:
  using PageWorldDriver::PageWorldDriver;
  // The reports stand until the pages are gone.
  ~SubscriptionPageWorld() { takeDown(); }

  // Pushes the page as its openers do and draws its first frame; `closed` completes with what
  // the page closed with (none: closed without a result).
  void open(SubscriptionPageProps props) { openWidget(SubscriptionPage::create(std::move(props))); }

  // Every "ui_action" and every shown notice while the world lives.
  widget_testing::Reports reports;
};

// The signed-in backend with the page's catalogue, a fresh tunnel controller, and a world
// (English, phone-sized) made in SetUp; the world goes before the controller and the backend.
class SubscriptionPageTlsTest : public app::testing::SignedInTlsTest,
                                protected screen_testing::ConnectedPageWorldSlot<SubscriptionPageWorld> {
 protected:
  void SetUp() override {
    SignedInTlsTest::SetUp();
    if (!active) return;
    catalogueRoutes().setCatalogue(catalogue());
    forgetCachedFullPackageListForTesting();
    makeWorld();
  }
  void TearDown() override {
    if (active) {
      dropWorld();
      forgetCachedFullPackageListForTesting();
    }
    SignedInTlsTest::TearDown();
  }


  korvel::testing::backend::CatalogueRoutes& catalogueRoutes() {
    return server->serviceApi().module<korvel::testing::backend::CatalogueRoutes>();
  }
  // The package `id` as the app reads it from the backend's catalogue.
  VpnPackage catalogPackage(const std::string& id) {
    toolkit::async::Task<DataOrFailure<std::vector<VpnCountry>>> fetching = getFullPackageList();
    EXPECT_TRUE(world().settle([&] { return fetching.future().isReady(); }));
    if (!fetching.future().isReady() || !fetching.future().value().data()) {
      ADD_FAILURE() << "catalogue not loaded";
      return {};
    }
    for (const VpnCountry& country : *fetching.future().value().data()) {
      for (const VpnPackage& package : country.packages) {
        if (package.id == id) return package;
      }
    }
    ADD_FAILURE() << "no package " << id;
    return {};
  }
};

}  // namespace korvel::app::subscription_testing
