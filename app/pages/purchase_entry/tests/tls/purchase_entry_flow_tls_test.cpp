// Where a purchase entry lands, through the opener the root state installs, against the local
// HTTPS backend over real TLS in the widget tester: the sign-in screen first while signed
// out (and nothing after a declined sign-in), the pending order that matches the entry's
// tier, term and promo, the free tier page or the free and personal tabs after the free
// tier's capabilities, the exit of a free-tier route, a trial without an offer, the service
// a renewal means, and the promo code kept before anything else. Each route is one
// "purchase_entry_opened" action with the caller's source.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/main/root/my_app_services.h"
#include "app/pages/checkout_actions/pending_order_openers.h"
#include "app/pages/free_tier/free_vpn_page.h"
#include "app/pages/purchase_entry/purchase_entry_flow.h"
#include "app/pages/settings/change_location/tests/tls/change_location_world.h"
#include "app/pages/sign_in/login_page.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/checkout/promo/pending_promo.h"
#include "app/services/locations/full_package_list.h"
#include "app/services/pending_actions/service_renewal_action.h"
#include "app/utils/testing/scoped_connection_state.h"
#include "lib/json/reader.h"
#include "lib/log/capture.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "testing/backend/free_vpn_backend.h"
#include "testing/backend/service_api/billing/trial_routes.h"
#include "testing/backend/service_api/catalogue_routes.h"
#include "testing/backend/service_api/order_routes.h"
#include "testing/backend/service_api/service_api.h"
#include "testing/backend/service_api/services_routes.h"

namespace korvel::app {
namespace {

using namespace change_location_testing;
using korvel::testing::backend::CatalogueRoutes;
using korvel::testing::backend::OrderRoutes;
using korvel::testing::backend::ServicesRoutes;
using korvel::testing::backend::TrialRoutes;
namespace find = toolkit::ui::find;

json::Json js(const std::string& text) { return json::parse(text).value(); }

json::Json pendingOrder(const std::string& invoice, int term, const std::string& tier = "personal",
                        std::optional<int> entryForExit = std::nullopt) {
  json::Json o{{"invoice_id", invoice}, {"service_id", "s-" + invoice}, {"amount", "12.00"}, {"currency", "USD"},
               {"term_months", term},   {"vpn_tier", tier},             {"group_id", "de"}};
  if (entryForExit) o["entry_for_exit"] = *entryForExit;
  return o;
}

class PurchaseEntryFlowTlsTest : public testing::SignedInTlsTest {
 protected:
  void SetUp() override {
    SignedInTlsTest::SetUp();
    if (!active) return;
    server->serviceApi().module<CatalogueRoutes>().setCatalogue(catalogue());
    forgetCachedFullPackageListForTesting();
    orders().setPendingOrders(json::Json::array());
    server->serviceApi().module<ServicesRoutes>().setSuspended(json::Json::array());
    // The root state's wiring installs the opener of every purchase entry.
    services = defaultMyAppServices();
    // The trial offer reads the tunnel's state.
    controller.emplace();
    world = std::make_unique<ChangeLocationWorld>();
  }
  void TearDown() override {
    if (active) {
      ServiceRenewalAction::setPageOpener(nullptr);
      closeAll();
      world.reset();
      controller.reset();
      forgetCachedFullPackageListForTesting();
    }
    SignedInTlsTest::TearDown();
  }

  OrderRoutes& orders() { return server->serviceApi().module<OrderRoutes>(); }

  void open(PurchaseEntry entry, std::string source = "home") {
    flow = openPurchaseEntry(world->navigator().context(), entry, source);
  }
  std::string top() { return world->navigator().currentRoute()->settings().name; }
  // Runs until the route is on top (a safety bound, not a timing).
  bool lands(const std::string& routeName) { return world->settle([&] { return top() == routeName; }); }
  bool ends() { return world->settle([&] { return flow.isReady(); }); }
  // Pops every pushed page and lets the flow end.
  void closeAll() {
    world->navigator().popUntil([](const toolkit::ui::Route& r) { return r.isFirst(); });
    if (flow.valid()) {
      EXPECT_TRUE(ends());
    }
  }
  bool recorded(const std::string& route, const std::string& source = "home") {
    return logs.containsFragment("purchase_entry_opened source=" + source + " route=" + route + " ");
  }
  const ChangeLocationPageProps& locationPage() {
    return tester().widget<ChangeLocationPage>(find::byType<ChangeLocationPage>()).props;
  }
  toolkit::ui::WidgetTester& tester() { return world->tester; }

  MyAppServices services;
  std::optional<testing::ScopedConnectionState> controller;
  std::unique_ptr<ChangeLocationWorld> world;
  toolkit::async::Future<void> flow;
  log::ScopedLogCapture logs;
};

TEST_F(PurchaseEntryFlowTlsTest, SignedOutTheSignInComesFirstAndADeclinedSignInOpensNothing) {
  MyAPI::reset();
  PurchaseEntry entry{.promo = std::string(" spring-24 ")};
  open(entry, "announcement");
  ASSERT_TRUE(lands(LoginPage::kRouteName));
  EXPECT_TRUE(recorded("login_required", "announcement"));
  // The normalised promo code was kept before the sign-in was asked for.
  EXPECT_EQ(wait(PromoLinks::pending()), "SPRING-24");
  EXPECT_TRUE(logs.containsFragment("route=login_required tab=personal trial=false promo=true invoice=false"));

  world->navigator().pop();
  ASSERT_TRUE(ends());
  EXPECT_TRUE(recorded("login_declined", "announcement"));
  EXPECT_EQ(world->navigator().history().size(), 1u);
}

TEST_F(PurchaseEntryFlowTlsTest, AnUnpaidOrderOfTheSameTierAndTermIsReopened) {
  orders().setPendingOrders(json::Json::array({pendingOrder("701", 12), pendingOrder("702", 3, "shared")}));
  PurchaseEntry entry{.term = 3, .checkUnpaid = true};
  open(entry);
  // No personal order of 3 months: a new order.
  ASSERT_TRUE(lands("Purchase entry order"));
  EXPECT_TRUE(recorded("order"));
  EXPECT_EQ(locationPage().termMonths, 3);
  EXPECT_FALSE(locationPage().pendingOrder);
  closeAll();

  orders().setPendingOrders(json::Json::array({pendingOrder("701", 12), pendingOrder("703", 3)}));
  open(entry);
  ASSERT_TRUE(lands(kPendingOrderFormRoute));
  EXPECT_TRUE(recorded("pending"));
  ASSERT_TRUE(locationPage().pendingOrder);
  EXPECT_EQ(locationPage().pendingOrder->invoiceId, "703");
  ASSERT_TRUE(locationPage().isCurrent);
  EXPECT_TRUE(locationPage().isCurrent());
}

TEST_F(PurchaseEntryFlowTlsTest, APromoEntryPassesOverAnOrderMadeForAnExitsEntry) {
  orders().setPendingOrders(json::Json::array({pendingOrder("801", 1, "personal", 55), pendingOrder("802", 1)}));
  open(PurchaseEntry{.promo = std::string("SAVE10"), .checkUnpaid = true});
  ASSERT_TRUE(lands(kPendingOrderFormRoute));
  EXPECT_EQ(locationPage().pendingOrder->invoiceId, "802");
  closeAll();

  open(PurchaseEntry{.checkUnpaid = true});
  ASSERT_TRUE(lands(kPendingOrderFormRoute));
  EXPECT_EQ(locationPage().pendingOrder->invoiceId, "801");
}

TEST_F(PurchaseEntryFlowTlsTest, TheFreeTabFollowsTheFreeTiersCapabilities) {
  // The fixture's account already has a free configuration: the free tier page.
  open(PurchaseEntry::freeLink(), "free_link");
  ASSERT_TRUE(lands("FREE VPN"));
  EXPECT_TRUE(recorded("free_manage", "free_link"));
  EXPECT_EQ(tester().widget<FreeVpnPage>(find::byType<FreeVpnPage>()).props.placement, "purchase_entry");
  closeAll();

  // Known and not ready: the personal order instead.
  server->freeVpn().setCapabilities(js(R"({"available": false, "blocked_reason": "free_period_expired"})"));
  open(PurchaseEntry::freeLink(), "free_link");
  ASSERT_TRUE(lands("Purchase entry order"));
  EXPECT_TRUE(recorded("free_unavailable", "free_link"));
  EXPECT_TRUE(recorded("order", "free_link"));
  closeAll();

  // Ready: the purchase's free tab.
  server->freeVpn().setCapabilities(js(R"({"available": true, "allowed_protocols": ["korvel-draxo"],
      "limits": {"max_clients": 1, "rate_mbps": 10}, "default_domestic_profile": {"rules_version": "zz", "domains": []}})"));
  open(PurchaseEntry::freeLink(), "free_link");
  ASSERT_TRUE(lands("Purchase entry free"));
  EXPECT_TRUE(locationPage().initialFreeTab);
  EXPECT_EQ(locationPage().freeEntryPlacement, "hidden");
}

TEST_F(PurchaseEntryFlowTlsTest, ASharedFreeRouteTakesItsExitFromTheUpsell) {
  server->freeVpn().setCapabilities(js(R"({"available": true, "limits": {"max_clients": 1, "rate_mbps": 10},
      "upsell": {"exit_country": "DE", "exit_city": "ber", "shared_month": "$2.99"}})"));
  open(PurchaseEntry{.tab = PurchaseTab::shared, .term = 6, .freeRoute = true});
  ASSERT_TRUE(lands("Purchase entry shared"));
  EXPECT_TRUE(recorded("shared"));
  EXPECT_TRUE(locationPage().initialSharedTab);
  EXPECT_EQ(locationPage().exitCountry, "DE");
  EXPECT_EQ(locationPage().exitCity, "ber");
  EXPECT_EQ(locationPage().termMonths, 6);
  ASSERT_TRUE(locationPage().upsell);
  closeAll();

  // An empty exit country in the upsell leaves the exit empty.
  server->freeVpn().setCapabilities(js(R"({"available": true, "limits": {"max_clients": 1, "rate_mbps": 10},
      "upsell": {"exit_country": "", "exit_city": ""}})"));
  open(PurchaseEntry{.tab = PurchaseTab::shared, .freeRoute = true});
  ASSERT_TRUE(lands("Purchase entry shared"));
  EXPECT_FALSE(locationPage().exitCountry);
  EXPECT_FALSE(locationPage().exitCity);
}

TEST_F(PurchaseEntryFlowTlsTest, ATrialOpensWithTheOfferAndWithoutOneGoesOnToItsTab) {
  // The backend offers this account a trial.
  open(PurchaseEntry{.trial = true, .checkUnpaid = true, .exit = std::string("NL")});
  ASSERT_TRUE(lands("Trial location"));
  EXPECT_TRUE(recorded("trial"));
  ASSERT_TRUE(locationPage().trialOffer);
  EXPECT_EQ(locationPage().exitCountry, "NL");
  EXPECT_FALSE(locationPage().termMonths);
  closeAll();

  server->serviceApi().module<TrialRoutes>().setOffer(json::Json{{"eligible", false}});
  open(PurchaseEntry{.trial = true, .checkUnpaid = true});
  ASSERT_TRUE(lands("Purchase entry order"));
  EXPECT_TRUE(recorded("trial_unavailable"));
  EXPECT_FALSE(locationPage().trialOffer);
}

TEST_F(PurchaseEntryFlowTlsTest, ARenewalWithoutServiceRenewsTheSuspendedServiceWithTheEarliestDate) {
  std::vector<std::pair<std::string, std::optional<int>>> renewed;
  ServiceRenewalAction::setPageOpener([&](toolkit::ui::BuildContext&, std::string id, AccountRequestScope,
                                           ServiceRenewalAction::PageOptions options) {
    renewed.emplace_back(id, options.preferredTermMonths);
    return toolkit::async::makeReadyFuture();
  });
  server->serviceApi().module<ServicesRoutes>().setSuspended(js(R"([
      {"id": 1201, "vpn_tier": "personal"},
      {"id": 1202, "vpn_tier": "personal", "restore_until": "2027-02-01T00:00:00Z"}])"));
  open(PurchaseEntry{.term = 3, .renew = true});
  ASSERT_TRUE(ends());
  EXPECT_TRUE(recorded("renewal"));
  EXPECT_EQ(renewed, (std::vector<std::pair<std::string, std::optional<int>>>{{"1202", 3}}));

  // The entry's own service goes first, without a look at the services.
  open(PurchaseEntry{.renew = true, .service = std::string("77")});
  ASSERT_TRUE(ends());
  EXPECT_EQ(renewed.back().first, "77");
}

TEST_F(PurchaseEntryFlowTlsTest, TheScreenGoneMidwayEndsTheFlowSilently) {
  orders().setPendingOrders(json::Json::array({pendingOrder("901", 1)}));
  // The entry starts on a page that closes while the pending orders are read.
  world->open(ChangeLocationPage::create({}));
  toolkit::ui::BuildContext& page = tester().element(find::byType<ChangeLocationPage>());
  flow = openPurchaseEntry(page, PurchaseEntry{.checkUnpaid = true}, "home");
  world->navigator().removeRoute(world->navigator().currentRoute());
  ASSERT_TRUE(ends());
  EXPECT_FALSE(logs.containsFragment("purchase_entry_opened"));
  EXPECT_EQ(world->navigator().history().size(), 1u);
}

}  // namespace
}  // namespace korvel::app
