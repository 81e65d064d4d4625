// How the program reaches the subscription page: a purchase entry of the home page, through the
// root state's opener of purchase entries, lands on the change-location page's new order, and
// its main button pushes the subscription page for the chosen location, which starts on the
// web route and closes back to the location list. Against the local HTTPS backend over real
// TLS in the widget tester.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "app/main/root/my_app_services.h"
#include "app/pages/purchase_entry/purchase_entry_flow.h"
#include "app/pages/settings/change_location/tests/tls/change_location_world.h"
#include "app/pages/settings/change_location/view/change_location_keys.h"
#include "app/pages/subscription/state/subscription_page_state.h"
#include "app/pages/subscription/subscription_page.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/checkout/purchase_entry.h"
#include "app/services/locations/full_package_list.h"
#include "app/utils/testing/scoped_connection_state.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "testing/backend/service_api/catalogue_routes.h"
#include "testing/backend/service_api/order_routes.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app {
namespace {

namespace find = toolkit::ui::find;
using korvel::testing::backend::CatalogueRoutes;
using korvel::testing::backend::OrderRoutes;

class SubscriptionPageOpenersTlsTest : public testing::SignedInTlsTest {
 protected:
  void SetUp() override {
    SignedInTlsTest::SetUp();
    if (!active) return;
    server->serviceApi().module<CatalogueRoutes>().setCatalogue(change_location_testing::catalogue());
    server->serviceApi().module<OrderRoutes>().setPendingOrders(json::Json::array());
    forgetCachedFullPackageListForTesting();
    // The root state's wiring: the opener of every purchase entry.
    services = defaultMyAppServices();
    controller.emplace();
    world = std::make_unique<change_location_testing::ChangeLocationWorld>();
  }
  void TearDown() override {
    if (active) {
      world->navigator().popUntil([](const toolkit::ui::Route& r) { return r.isFirst(); });
      if (flow.valid()) {
        EXPECT_TRUE(world->settle([&] { return flow.isReady(); }));
      }
      world.reset();
      controller.reset();
      forgetCachedFullPackageListForTesting();
    }
    SignedInTlsTest::TearDown();
  }

  bool subscriptionShown() { return find::byType<SubscriptionPage>().count() > 0; }

  MyAppServices services;
  std::optional<testing::ScopedConnectionState> controller;
  std::unique_ptr<change_location_testing::ChangeLocationWorld> world;
  toolkit::async::Future<void> flow;
};

TEST_F(SubscriptionPageOpenersTlsTest, AHomePurchaseEntryReachesThePageForTheChosenLocation) {
  flow = openPurchaseEntry(world->navigator().context(), PurchaseEntry{.tab = PurchaseTab::personal}, "home");
  ASSERT_TRUE(world->settle([&] {
    return world->isOpen() && !world->page().loading && world->page().selectedCity.has_value() &&
           world->shows(ChangeLocationKeys::kMainButton);
  }));
  const std::string city = world->page().selectedCity->id;

  world->tester.tap(find::byKey(change_location_testing::key(ChangeLocationKeys::kMainButton)));
  ASSERT_TRUE(world->settle([&] { return subscriptionShown(); }));
  SubscriptionPageState& page = world->tester.state<SubscriptionPageState>(find::byType<SubscriptionPage>());
  EXPECT_EQ(page.props().cityId, std::optional<std::string>(city));
  EXPECT_FALSE(page.props().package.pricing.empty());
  EXPECT_EQ(page._webRoute, std::optional<bool>(true));
  EXPECT_TRUE(page._consumerCurrent());

  // Its back button returns to the location list without an order.
  world->tester.tap(find::byKey(change_location_testing::key(SubscriptionPage::kCloseKey)));
  ASSERT_TRUE(world->settle([&] { return !subscriptionShown(); }));
  EXPECT_TRUE(world->isOpen());
  EXPECT_TRUE(server->serviceApi().module<OrderRoutes>().orders().empty());
}

}  // namespace
}  // namespace korvel::app
