// Moving a service from the change-location page against the local HTTPS backend over real
// TLS, with the fake runner channels carrying the tunnel: the backend's service really moves
// (the next services list shows it at the new place), the app renews what it keeps of the
// service (its configuration start time, its Draxo profile, the cached configuration and the
// services list), the running tunnel reconnects to the same service with the protocol it had,
// and the page closes with true. A refusal shows its text and leaves the page open.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "app/pages/settings/change_location/tests/tls/change_location_world.h"
#include "app/pages/settings/change_location/view/change_location_keys.h"
#include "app/services/caches/active_services_cache.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/connection/tests/controller_tls_test.h"
#include "app/services/draxo/cache/draxo_profile_cache.h"
#include "app/services/local_stores/server_config_timer.h"
#include "app/services/locations/full_package_list.h"
#include "app/widgets/checkout/gateway/ru_closed_dialog.h"
#include "testing/backend/service_api/catalogue_routes.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app {
namespace {

using namespace change_location_testing;
using korvel::testing::backend::CatalogueRoutes;
using T = VPNProtocolType;

class ChangeLocationMoveTlsTest : public testing::ControllerTlsTest {
 protected:
  void SetUp() override {
    ControllerTlsTest::SetUp();
    if (!active) return;
    server->serviceApi().module<CatalogueRoutes>().setCatalogue(catalogue());
    forgetCachedFullPackageListForTesting();
  }
  // The page's world goes first: its loop is the current one while it stands.
  void TearDown() override {
    world.reset();
    ControllerTlsTest::TearDown();
  }
  void releaseOwn() override { forgetCachedFullPackageListForTesting(); }

  // The service's tunnel of the kind runs; the runner's records start afresh.
  void running(const ActiveServicePtr& service, T kind) {
    ASSERT_TRUE(service);
    ASSERT_TRUE(wait(MyVPN::connectService(service, kind, std::nullopt, true)));
    runner.vpn.clearCalls();
    runner.hold.clearCalls();
  }

  // Opens the page for the service and picks Germany / Frankfurt in it.
  void openAndPickFrankfurt(const ActiveServicePtr& service) {
    world.reset();
    world = std::make_unique<ChangeLocationWorld>();
    world->open(ChangeLocationPage::create({.service = service}));
    ASSERT_TRUE(world->settle([&] { return !world->page().loading && !world->page().countries.empty(); }));
    const VpnCountry germany = world->page().countries[1];
    world->page().onPick(germany, germany.cities().front());
    world->tester.pump();
  }

  std::unique_ptr<ChangeLocationWorld> world;
};

TEST_F(ChangeLocationMoveTlsTest, TheServiceMovesTheCachesAreRenewedAndTheTunnelFollows) {
  running(serviceOf("1003"), T::wireguard);
  ActiveServicePtr service = serviceOf("1003");
  const DraxoProfileCache::Revision profileBefore = DraxoProfileCache::revisionFor("1003");
  const std::int64_t refreshesBefore = ActiveServicesCacheService::instance().refreshRequests().value();
  openAndPickFrankfurt(service);
  ASSERT_EQ(world->page().selectedCity->id, "fra");

  world->tester.tap(ui::find::byKey(key(ChangeLocationKeys::kMainButton)));
  ASSERT_TRUE(world->settle([&] { return world->closed.isReady(); }, std::chrono::seconds(60)));
  EXPECT_EQ(world->closed.value(), true);
  world.reset();

  // The backend moved it: the next list shows it in Frankfurt.
  const std::vector<json::Json> changes = server->serviceApi().module<CatalogueRoutes>().changeRequests();
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes.front().value("group_id", ""), "de");
  EXPECT_EQ(changes.front().value("city_id", ""), "fra");
  ActiveServicePtr moved = serviceOf("1003");
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->flag(), "DE");
  EXPECT_NE(moved->configurationVersion(), service->configurationVersion());

  // What the app keeps of it was renewed.
  EXPECT_TRUE(wait(ServerConfigTimer::instance().getConfigStartTime("1003")).has_value());
  EXPECT_NE(DraxoProfileCache::revisionFor("1003"), profileBefore);
  EXPECT_GT(ActiveServicesCacheService::instance().refreshRequests().value(), refreshesBefore);

  // The tunnel reconnected to the same service with the protocol it had.
  EXPECT_EQ(runner.vpn.callCount("wireguardDisconnect"), 1u);
  EXPECT_EQ(runner.vpn.callCount("wireguardConnect"), 1u);
  EXPECT_EQ(MyVPN::state().activeServiceId, "1003");
  ASSERT_TRUE(MyVPN::state().activeProtocol);
  EXPECT_EQ(MyVPN::state().activeProtocol->type(), T::wireguard);
}

TEST_F(ChangeLocationMoveTlsTest, MovingAnotherServiceLeavesTheRunningTunnelAlone) {
  running(serviceOf("1003"), T::wireguard);
  openAndPickFrankfurt(serviceOf("1002"));
  world->tester.tap(ui::find::byKey(key(ChangeLocationKeys::kMainButton)));
  ASSERT_TRUE(world->settle([&] { return world->closed.isReady(); }, std::chrono::seconds(60)));
  EXPECT_EQ(world->closed.value(), true);
  world.reset();
  EXPECT_EQ(serviceOf("1002")->flag(), "DE");
  EXPECT_EQ(runner.vpn.callCount("wireguardDisconnect"), 0u);
  EXPECT_EQ(MyVPN::state().activeServiceId, "1003");
}

TEST_F(ChangeLocationMoveTlsTest, ARefusalShowsItsTextAndThePageStaysOpen) {
  server->setFault("POST", "/services/1002/change-location",
                   {.status = 409, .refusalCode = "location_price_higher", .refusalMessage = "Pricing differs"});
  openAndPickFrankfurt(serviceOf("1002"));
  world->tester.tap(ui::find::byKey(key(ChangeLocationKeys::kMainButton)));
  ASSERT_TRUE(world->settle([&] { return world->page().error.has_value() && !world->page().busy; }));
  EXPECT_EQ(*world->page().error, "change_location_price_higher");
  EXPECT_FALSE(world->closed.isReady());
  EXPECT_TRUE(world->shows(ChangeLocationKeys::kMainButton)) << "the user may submit again";
}

TEST_F(ChangeLocationMoveTlsTest, ALocationClosedFromRussiaIsTakenOrSwappedForAnOfferedOne) {
  CatalogueRoutes& routes = server->serviceApi().module<CatalogueRoutes>();
  routes.closeForRussia("de", json::Json::array({json::Json{{"group_id", "fr"}, {"package_id", "304"}, {"flag", "FR"}}}));
  struct Case {
    const char* button;
    const char* movedTo;
    bool acceptedClosed;
  } cases[] = {{RuClosedDialog::kAnywayKey, "DE", true}, {"ru-closed-alt-304", "FR", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    const std::size_t before = routes.changeRequests().size();
    openAndPickFrankfurt(serviceOf("1002"));
    world->tester.tap(ui::find::byKey(key(ChangeLocationKeys::kMainButton)));
    ASSERT_TRUE(world->settle([&] { return world->shows(RuClosedDialog::kKey); }));
    world->tester.tap(ui::find::byKey(key(c.button)));
    ASSERT_TRUE(world->settle([&] { return world->closed.isReady(); }, std::chrono::seconds(60)));
    EXPECT_EQ(world->closed.value(), true);
    const std::vector<json::Json> sent = routes.changeRequests();
    ASSERT_EQ(sent.size(), before + 2) << "the refused request and the one after the choice";
    EXPECT_EQ(sent.back().value("accept_closed", false), c.acceptedClosed);
    world.reset();
    EXPECT_EQ(serviceOf("1002")->flag(), c.movedTo);
  }
}

}  // namespace
}  // namespace korvel::app
