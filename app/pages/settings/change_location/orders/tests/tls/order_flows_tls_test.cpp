// The order flows of the change-location page against the local HTTPS backend over real
// TLS, in the widget tester: the subscription page with its upgrade offer and seats (at most
// twenty), a free personal seat ordered after confirmation, a route ordered from free seats
// or sent to the subscription page with its split intent and order plan, a reopened pending
// order, and the plan card's picks on the page.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/features/best_location/picker/picker_rtt_refresher.h"
#include "app/features/best_location/plan/best_location_plan.h"
#include "app/pages/settings/change_location/orders/new_order_flow.h"
#include "app/pages/settings/change_location/tests/tls/change_location_world.h"
#include "app/pages/subscription/subscription_page.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/checkout/replacing_invoice.h"
#include "app/services/locations/full_package_list.h"
#include "app/services/locations/location_rtt_cache.h"
#include "app/services/locations/rtt_vantage.h"
#include "app/services/local_stores/server_config_timer.h"
#include "testing/backend/service_api/catalogue_routes.h"
#include "testing/backend/service_api/order_routes.h"
#include "testing/backend/service_api/service_api.h"
#include "testing/backend/service_api/split_routes.h"

namespace korvel::app {
namespace {

using namespace change_location_testing;
using korvel::testing::backend::CatalogueRoutes;
using korvel::testing::backend::OrderRoutes;
using korvel::testing::backend::SplitRoutes;
namespace find = toolkit::ui::find;

// One personal subscription, "r-1", with `quantity` seats of which `available` are free. (5, 3)
// means two seats in use and three that can be ordered without paying.
json::Json personalSeats(int quantity, int available) {
  return json::Json::array({json::Json{{"managed_by", "gateway"},
                                       {"recurring_id", "r-1"},
                                       {"quantity", quantity},
                                       {"free", available},
                                       {"vpn_tier", "personal"}}});
}

// The catalogue with Berlin's monthly price on shared sale.
json::Json sharedCatalogue() {
  // Only the first price of package 303 gets a shared quote. In shared-slot mode the page keeps
  // just the packages with an available quote, so this leaves Germany as the one country.
  json::Json countries = catalogue();
  for (json::Json& c : countries) {
    for (json::Json& p : c["packages"]) {
      if (p["id"] == "303") {
        p["pricing"][0]["shared_vpn"] = json::Json{{"price", "2.00"}, {"currency", "USD"}, {"available", true}};
      }
    }
  }
  return countries;
}

// The same shape as personalSeats() but of the shared tier and with another recurring id, for the
// tests that open the page with sharedSlotOnly.
json::Json sharedSeats(int quantity, int available) {
  return json::Json::array({json::Json{{"managed_by", "gateway"},
                                       {"recurring_id", "r-9"},
                                       {"quantity", quantity},
                                       {"free", available},
                                       {"vpn_tier", "shared"}}});
}

// The refusal of a full pool: no seat now, up to four possible, and the pool may grow. The flow
// answers it with a sheet that also offers another city.
korvel::testing::backend::BackendAnswer capacityShort() {
  korvel::testing::backend::BackendAnswer answer =
      korvel::testing::backend::refusal(409, "shared_capacity_limited", "The shared pool is full");
  answer.body["capacity"] = json::Json{{"available_now", 0}, {"max_available", 4}, {"can_grow", true}};
  return answer;
}

// Seats prepared already: the sheet shows them ready and retries by itself.
korvel::testing::backend::BackendAnswer capacityPrepared() {
  korvel::testing::backend::BackendAnswer answer =
      korvel::testing::backend::refusal(409, "shared_capacity_preparing", "The shared pool is growing");
  answer.body["capacity_request"] = json::Json{{"id", 5}, {"state", "waiting"}, {"ready", true}};
  return answer;
}

// Runs the real page against the local backend. Each test prepares the backend's answers, opens
// the page, starts a flow with order() and then looks at three things: the orders the server
// received, the props of the subscription page, and the state of the page. The page's world, with
// its widget tester, is rebuilt by reopen() when a test needs a fresh page.
class OrderFlowsTlsTest : public testing::SignedInTlsTest {
 protected:
  void SetUp() override {
    SignedInTlsTest::SetUp();
    // When the base class did not become active, there is no world and the shared state stays
    // untouched; TearDown() keeps to the same condition.
    if (!active) return;
    server->serviceApi().module<CatalogueRoutes>().setCatalogue(catalogue());
    // The package list, the measured times and the replaced invoice live outside the page and
    // would otherwise carry over from the test before. They are reset before the world is made, so
    // the page never sees old values.
    forgetCachedFullPackageListForTesting();
    LocationRttCache::reset();
    PickerRttRefresher::resetForTest();
    // Fixed answers in place of the machine's network: no fingerprint, no connected controller, no
    // interfaces. The futures are ready at once, so nothing here has to be waited for.
    RttVantage::setSources({.fingerprint = [] { return toolkit::async::makeReadyFuture(std::optional<std::string>()); },
                            .controllerConnected = [] { return false; },
                            .interfaceNames = [] { return toolkit::async::makeReadyFuture(std::vector<std::string>()); }});
    setReplacingInvoiceId(std::nullopt);
    world = std::make_unique<ChangeLocationWorld>();
    // Must come after the world is made, because it waits for the store by pumping the world's
    // tester.
    clearPlan();
  }
  void TearDown() override {
    if (active) {
      // The page goes first, so it cannot fill the caches again or ask the sources while they are
      // being reset below.
      world.reset();
      RttVantage::setSources({});
      LocationRttCache::reset();
      PickerRttRefresher::resetForTest();
      forgetCachedFullPackageListForTesting();
      setReplacingInvoiceId(std::nullopt);
    }
    SignedInTlsTest::TearDown();
  }

  OrderRoutes& orders() { return server->serviceApi().module<OrderRoutes>(); }
  SplitRoutes& splits() { return server->serviceApi().module<SplitRoutes>(); }
  // Refers into the current world. reopen() destroys that world, so a reference taken before it
  // must not be used afterwards.
  ChangeLocationState& page() { return world->page(); }

  // Opens the page and waits for its catalogue and its prefetched seats.
  void open(ChangeLocationPageProps props = {}) {
    // The page fetches its seats while opening, so tests set the seat sources and queued answers
    // before this call. The assertion leaves only this helper when it fails; the test body goes
    // on.
    world->open(ChangeLocationPage::create(std::move(props)));
    ASSERT_TRUE(world->settle([&] {
      // A page may have no prefetch at all; only one that was started has to be finished.
      return world->isOpen() && !page().loading && !page().countries.empty() &&
             (!page().slotsPrefetch || page().slotsPrefetch->isReady());
    }));
  }
  void reopen(ChangeLocationPageProps props = {}) {
    // One tester at a time: the old world goes before the new one starts.
    world.reset();
    // The reset before this line is needed: assigning alone would build the new world while the
    // old one still exists.
    world = std::make_unique<ChangeLocationWorld>();
    open(std::move(props));
  }
  // Starts the new-order flow and hands back only its future. The flow runs on after the local
  // task handle has gone, moved forward by the pumping in settle(). Tests therefore keep the
  // future to see when the flow ends.
  toolkit::async::Future<void> order(int quantity = 1) {
    toolkit::async::Task<void> flow = onSelectForNewOrder(page(), quantity);
    return flow.future();
  }
  bool subscriptionShown() { return find::byType<SubscriptionPage>().count() > 0; }
  // Returns a copy, which stays readable after the subscription page has closed. It may be called
  // only while that page is shown.
  SubscriptionPageProps subscription() {
    return world->tester.widget<SubscriptionPage>(find::byType<SubscriptionPage>()).props;
  }
  // Closes the subscription page without buying and waits for both ends: the page has gone and the
  // flow that opened it has returned. value() is read only once the future is ready.
  void closeSubscription(const toolkit::async::Future<void>& flow) {
    world->tester.tap(find::byKey(key(SubscriptionPage::kCloseKey)));
    ASSERT_TRUE(world->settle([&] { return flow.isReady() && !subscriptionShown(); }));
    flow.value();
  }
  // Waits for the question first, as the flow reaches it only after its requests have been
  // answered.
  void confirm() {
    ASSERT_TRUE(world->settle([&] { return world->shows("confirm-dialog-yes"); }));
    world->tester.tap(find::byKey(key("confirm-dialog-yes")));
  }
  // Looks the pair up in the page's own catalogue, so the picks carry the same country and city
  // data the page works with. The country is named by its id, such as "de".
  LocationPair at(const std::string& country, const std::string& city) {
    std::optional<LocationPair> found = page().findCity(country, {.cityId = city});
    EXPECT_TRUE(found) << country << "/" << city;
    return *found;
  }
  // Puts a three-stop route on the page directly, without tapping through the picker: Berlin as
  // entry, then Amsterdam and Paris. The plan has no exit rules. The change is made inside
  // rebuild() and followed by a frame, so the plan card is on the screen when this returns.
  void route(bool homeDirect) {
    page().rebuild([&] {
      page().picks = {at("de", "ber"), at("nl", "ams"), at("fr", "par")};
      page().pickIndex = 0;
      page().plan = RoutePlan{.homeDirect = homeDirect};
    });
    world->tester.pump();
  }
  // Reads the stored list of locations still to be ordered, in its stored order, from the store
  // and not from the page.
  std::vector<PlannedLocation> plan() {
    toolkit::async::Future<std::vector<PlannedLocation>> loading = BestLocationPlan::load({});
    EXPECT_TRUE(world->settle([&] { return loading.isReady(); }));
    return loading.value();
  }
  void clearPlan() {
    // Saving an empty list is how the plan is cleared.
    toolkit::async::Future<void> clearing = BestLocationPlan::save({}, {});
    ASSERT_TRUE(world->settle([&] { return clearing.isReady(); }));
  }
  void savePlan(std::vector<PlannedLocation> locations) {
    toolkit::async::Future<void> saving = BestLocationPlan::save(std::move(locations), {});
    ASSERT_TRUE(world->settle([&] { return saving.isReady(); }));
  }

  std::unique_ptr<ChangeLocationWorld> world;
};

TEST_F(OrderFlowsTlsTest, FullSubscriptionIsOfferedToGrowUpToTwentySeats) {
  struct Case {
    int quantity;
    std::optional<int> upgrade;
  };
  // The offer needs a full subscription that may still grow. With 19 seats and none free, the
  // upgrade starts from 19; with 20 the limit is reached; with 0 there is no subscription to
  // enlarge. In all three cases the subscription page opens.
  for (const Case& c : {Case{19, 19}, Case{20, std::nullopt}, Case{0, std::nullopt}}) {
    // Set before the page is opened again, since the seats are fetched during opening.
    orders().setSources(personalSeats(c.quantity, 0));
    reopen();
    toolkit::async::Future<void> flow = order();
    ASSERT_TRUE(world->settle([&] { return subscriptionShown(); })) << c.quantity;
    const SubscriptionPageProps shown = subscription();
    EXPECT_EQ(shown.initialUpgradeFromQuantity, c.upgrade) << c.quantity;
    EXPECT_EQ(shown.package.id, "303");
    EXPECT_EQ(shown.countryCode, "de");
    EXPECT_EQ(shown.cityId, "ber");
    // One asked seat is passed on as no quantity, which leaves the number to the subscription
    // page.
    EXPECT_EQ(shown.quantity, std::nullopt);
    EXPECT_EQ(shown.selectedLocationLabel, "Germany \u00B7 Berlin");
    // A single location also arrives as a route, with one stop.
    ASSERT_EQ(shown.selectedRoute.size(), 1u);
    EXPECT_EQ(shown.selectedRoute[0].flag, "de");
    closeSubscription(flow);
    EXPECT_TRUE(world->isOpen()) << "nothing was ordered: the page stays";
    EXPECT_FALSE(page().busy);
  }
  // The server's list covers all three rounds, so this shows that none of them sent an order.
  EXPECT_TRUE(orders().orders().empty());
}

TEST_F(OrderFlowsTlsTest, SeatsOnTheSubscriptionPageAreCappedAtTwenty) {
  open();
  struct Case {
    int asked;
    std::optional<int> passed;
  };
  // One seat is passed as no quantity, three as they are, and 25 is cut to the limit of 20. The
  // same page serves all three rounds, so it must be ready for a new order each time the
  // subscription page closes.
  for (const Case& c : {Case{1, std::nullopt}, Case{3, 3}, Case{25, 20}}) {
    toolkit::async::Future<void> flow = order(c.asked);
    ASSERT_TRUE(world->settle([&] { return subscriptionShown(); })) << c.asked;
    EXPECT_EQ(subscription().quantity, c.passed) << c.asked;
    closeSubscription(flow);
  }
}

TEST_F(OrderFlowsTlsTest, FreeSeatIsOrderedAfterConfirmationAndLeavesThePlan) {
  orders().setSources(personalSeats(3, 2));
  // Two locations are waiting in the plan. Only the one that gets ordered, Berlin, may leave it;
  // Paris must still be there at the end.
  savePlan({{.country = "de", .city = "ber"}, {.country = "fr", .city = "par"}});
  open();
  toolkit::async::Future<void> flow = order();
  confirm();
  // `closed` becomes ready when the page leaves; its value is the result the page was closed with,
  // true after an order.
  ASSERT_TRUE(world->settle([&] { return world->closed.isReady(); }));
  EXPECT_EQ(world->closed.value(), true);
  const json::Json sent = orders().orders();
  ASSERT_EQ(sent.size(), 1u);
  // Compared as a whole, so an extra field would fail too. The price is Berlin's one-month price,
  // and use_subscription_slot makes the order take the free seat instead of a payment.
  EXPECT_EQ(sent[0], (json::Json{{"pricing_id", "m1-303"}, {"group_id", "de"}, {"city_id", "ber"},
                                 {"use_subscription_slot", true}}));
  EXPECT_EQ(plan(), (std::vector<PlannedLocation>{{.country = "fr", .city = "par"}}));
  // The new service's configuration start time was recorded.
  toolkit::async::Future<std::shared_ptr<Preferences>> prefs = Preferences::getInstance();
  ASSERT_TRUE(world->settle([&] { return prefs.isReady(); }));
  int started = 0;
  // Each recorded start time has its own key under the timer's prefix, so one ordered service
  // leaves exactly one such key.
  for (const std::string& k : prefs.value()->getKeys()) started += k.starts_with(ServerConfigTimer::kKeyPrefix) ? 1 : 0;
  EXPECT_EQ(started, 1);
}

TEST_F(OrderFlowsTlsTest, DeclinedFreeSeatGoesToTheSubscriptionPage) {
  orders().setSources(personalSeats(3, 2));
  open();
  toolkit::async::Future<void> flow = order();
  ASSERT_TRUE(world->settle([&] { return world->shows("confirm-dialog-yes"); }));
  // The world's texts have no "cancel": the button shows its key.
  world->tester.tap(find::text("cancel"));
  ASSERT_TRUE(world->settle([&] { return subscriptionShown(); }));
  // Two of the three seats are still free, so the subscription is not full and no upgrade is
  // offered. Declining leads to an ordinary purchase.
  EXPECT_EQ(subscription().initialUpgradeFromQuantity, std::nullopt);
  closeSubscription(flow);
  EXPECT_TRUE(orders().orders().empty());
}

TEST_F(OrderFlowsTlsTest, NoFreeSeatInSlotOnlyModeSaysSoAndOpensNothing) {
  // The same kind of full subscription leads to an upgrade offer on the ordinary page. In
  // slot-only mode nothing may be bought, so the flow ends by itself, with neither a question nor
  // a subscription page.
  orders().setSources(personalSeats(3, 0));
  open({.slotOnly = true});
  toolkit::async::Future<void> flow = order();
  ASSERT_TRUE(world->settle([&] { return flow.isReady(); }));
  EXPECT_EQ(page().error, "subscription_no_free_slots");
  EXPECT_FALSE(subscriptionShown());
}

TEST_F(OrderFlowsTlsTest, RouteWithEnoughFreeSeatsIsOrderedFromThem) {
  // Three free seats for three picks is just enough. With one fewer the route goes to the
  // subscription page, as the next test shows.
  orders().setSources(personalSeats(5, 3));
  open();
  route(/*homeDirect=*/true);
  toolkit::async::Future<void> flow = order();
  // One confirmation covers the whole route; the three orders follow without further questions.
  confirm();
  ASSERT_TRUE(world->settle([&] { return world->closed.isReady(); }));
  EXPECT_EQ(world->closed.value(), true);
  const json::Json sent = orders().orders();
  // One order per pick, sent in the order of the route: entry, main exit, then the further exit.
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0]["city_id"], "ber");
  EXPECT_EQ(sent[1]["city_id"], "ams");
  EXPECT_EQ(sent[2]["city_id"], "par");
  const json::Json intent = splits().savedIntent(server->serviceApi().state());
  EXPECT_EQ(intent["home_direct"], true);
  // The entry is named by its package. value() with a default gives an empty string when the field
  // is missing, so a missing field fails the comparison instead of throwing.
  EXPECT_EQ(intent.value("entry_package_id", ""), "303");
  EXPECT_EQ(intent.value("exit_service_id", ""), "1001") << "the account's Amsterdam service is the exit";
  // The exit is named once, either by service or by package. As the account already has a service
  // in Amsterdam, the package field stays out.
  EXPECT_FALSE(intent.contains("exit_package_id"));
  EXPECT_TRUE(plan().empty());
}

TEST_F(OrderFlowsTlsTest, RouteWithTooFewSeatsGoesToTheSubscriptionPageForAllPicks) {
  // Two free seats for three picks: the flow does not use up the two and buy the rest, but sends
  // the whole route to the subscription page without asking about seats.
  orders().setSources(personalSeats(5, 2));
  open();
  route(/*homeDirect=*/false);
  toolkit::async::Future<void> flow = order();
  ASSERT_TRUE(world->settle([&] { return subscriptionShown(); }));
  EXPECT_FALSE(world->shows("confirm-dialog-yes"));
  const SubscriptionPageProps shown = subscription();
  EXPECT_EQ(shown.quantity, 3);
  EXPECT_EQ(shown.initialUpgradeFromQuantity, std::nullopt);
  // All picks in route order, the entry included.
  EXPECT_EQ(shown.locations, (std::vector<SubscriptionLocation>{
                                 {.cityId = "ber", .groupId = "de"}, {.cityId = "ams", .groupId = "nl"},
                                 {.cityId = "par", .groupId = "fr"}}));
  EXPECT_EQ(shown.selectedLocationLabel,
            "Germany \u00B7 Berlin \u2192 Netherlands \u00B7 Amsterdam \u2192 France \u00B7 Paris");
  ASSERT_EQ(shown.selectedRoute.size(), 3u);
  EXPECT_EQ(shown.selectedRoute[1].flag, "nl");
  EXPECT_FALSE(shown.initialHomeDirect);
  // The switch starts off, but a new route still gets the callback, so a change made on the
  // subscription page can be saved.
  EXPECT_TRUE(shown.onHomeDirectCommit != nullptr);
  // The entry is the package being bought. The later stops, Amsterdam and Paris, are kept in the
  // plan, so they are still known if the purchase ends here.
  EXPECT_EQ(plan(), (std::vector<PlannedLocation>{{.country = "nl", .city = "ams"}, {.country = "fr", .city = "par"}}));
  closeSubscription(flow);
  EXPECT_TRUE(orders().orders().empty());
}

TEST_F(OrderFlowsTlsTest, PendingOrderReopensWithItsSeats) {
  struct Case {
    bool subscription;
    std::optional<int> quantity;
  };
  // Both orders carry three seats, but only the one marked as a subscription hands them on; a
  // single order reopens without a quantity.
  for (const Case& c : {Case{true, 3}, Case{false, std::nullopt}}) {
    reopen({.pendingOrder = PendingOrder{.invoiceId = "77",
                                         .packageId = "303",
                                         .groupId = "de",
                                         .termMonths = 12,
                                         .subscription = c.subscription,
                                         .quantity = 3}});
    ASSERT_TRUE(world->settle([&] { return subscriptionShown(); })) << c.subscription;
    const SubscriptionPageProps shown = subscription();
    EXPECT_EQ(shown.quantity, c.quantity) << c.subscription;
    EXPECT_EQ(shown.initialTermMonths, 12);
    ASSERT_TRUE(shown.pendingPayment);
    ASSERT_TRUE(shown.pendingSummary);
    EXPECT_EQ(shown.pendingSummary->invoiceId, "77");
    EXPECT_EQ(shown.pendingSummary->locationRows,
              (std::vector<PendingOrderLocationRow>{{.flag = "DE", .label = "Germany \u00B7 Berlin"}}));
    // The restored selection still matches what the pending order was made for.
    EXPECT_TRUE(shown.kitUnchanged);
    // While the order is open again, its invoice is noted as the one to be replaced by a new
    // checkout.
    EXPECT_EQ(replacingInvoiceId(), "77");
    world->tester.tap(find::byKey(key(SubscriptionPage::kCloseKey)));
    // The page opened this checkout by itself, so there is no flow future to wait for, as
    // closeSubscription() would need.
    ASSERT_TRUE(world->settle([&] { return !subscriptionShown(); }));
  }
}

TEST_F(OrderFlowsTlsTest, PendingRouteRestoresItsPicksAndRules) {
  // Package 303 in group "de" stands for Berlin, which becomes the first pick. The locations added
  // below follow it; the French one has no city.
  PendingOrder pending{.invoiceId = "78", .packageId = "303", .groupId = "de", .subscription = true, .quantity = 2};
  pending.locations = {{.groupId = "nl", .cityId = "ams"}, {.groupId = "fr", .cityId = std::nullopt}};
  pending.split = PendingOrderSplit{.homeDirect = true, .rules = {{.country = "US", .exitPackageId = "304"}}};
  open({.pendingOrder = pending});
  // The pending city ids are set once the order has been restored, so the picks and the plan can
  // be read after this.
  ASSERT_TRUE(world->settle([&] { return page().pendingCityIds.has_value(); }));
  ASSERT_EQ(page().picks.size(), 2u);
  // The French location has no city and cannot be found, so it is dropped: two picks remain from
  // three locations.
  EXPECT_EQ(page().picks[0].city.id, "ber");
  EXPECT_EQ(page().picks[1].city.id, "ams");
  EXPECT_EQ(page().pickIndex, 0);
  ASSERT_TRUE(page().plan);
  EXPECT_TRUE(page().plan->homeDirect);
  ASSERT_EQ(page().plan->exits.size(), 1u);
  EXPECT_EQ(page().plan->exits[0].countryCode, "US");
  // The rule came with a package id only; it was looked up in the catalogue and now holds the
  // package itself.
  EXPECT_EQ(page().plan->exits[0].exit.package.id, "304");
  // The location without a city keeps its place as an empty string, so there are three ids against
  // two picks.
  EXPECT_EQ(*page().pendingCityIds, (std::vector<std::string>{"ber", "ams", ""}));
  // The entry without a city is never found, so the kit is not the pending one any more.
  EXPECT_FALSE(page().kitUnchanged());
  // The page reopens the checkout for the restored route by itself; its summary has the
  // route's locations and, the kit being changed, no split lines.
  ASSERT_TRUE(world->settle([&] { return subscriptionShown(); }));
  const SubscriptionPageProps shown = subscription();
  EXPECT_EQ(shown.quantity, 2);
  ASSERT_TRUE(shown.pendingSummary);
  EXPECT_EQ(shown.pendingSummary->locationRows.size(), 2u);
  EXPECT_TRUE(shown.pendingSummary->splitLines.empty());
  EXPECT_FALSE(shown.kitUnchanged);
  world->tester.tap(find::byKey(key(SubscriptionPage::kCloseKey)));
  ASSERT_TRUE(world->settle([&] { return !subscriptionShown(); }));
}

TEST_F(OrderFlowsTlsTest, PlanCardSelectsAddsAndRemovesPicksOnThePage) {
  open();
  route(false);
  ASSERT_TRUE(world->shows("order-plan-card"));
  // A tap on a row does more than move the highlight: the page's selected city follows, and the
  // choice counts as the user's own.
  world->tester.tap(find::byKey(key("order-plan-pick-2")));
  world->tester.pump();
  EXPECT_EQ(page().pickIndex, 2);
  EXPECT_EQ(page().selectedCity->id, "par");
  EXPECT_TRUE(page().userChose);

  world->tester.tap(find::byKey(key("order-plan-add")));
  world->tester.pump();
  EXPECT_TRUE(page().addingPick);
  // Tapping an existing pick while adding ends the adding and selects that pick; no new pick is
  // made.
  world->tester.tap(find::byKey(key("order-plan-pick-0")));
  world->tester.pump();
  EXPECT_FALSE(page().addingPick);
  EXPECT_EQ(page().selectedCity->id, "ber");

  world->tester.tap(find::byKey(key("order-plan-pick-2")));
  world->tester.pump();
  // Removing the last row while it is selected moves the selection to the new last row: of indices
  // 0 to 2, index 2 goes and Amsterdam at index 1 is selected.
  world->tester.tap(find::byKey(key("order-plan-remove-2")));
  world->tester.pump();
  ASSERT_EQ(page().picks.size(), 2u);
  EXPECT_EQ(page().pickIndex, 1);
  EXPECT_EQ(page().selectedCity->id, "ams");

  // The same key is tapped twice because the rows are numbered anew: the first tap removes Berlin,
  // Amsterdam moves up to row 0, and the second tap removes it.
  world->tester.tap(find::byKey(key("order-plan-remove-0")));
  world->tester.pump();
  world->tester.tap(find::byKey(key("order-plan-remove-0")));
  world->tester.pump();
  // With no picks left the route is over, so the plan is dropped as well and the card disappears.
  EXPECT_TRUE(page().picks.empty());
  EXPECT_FALSE(page().plan);
  EXPECT_EQ(page().selectedCity->id, "ams") << "the last removal leaves the selection";
  EXPECT_FALSE(world->shows("order-plan-card"));
}

TEST_F(OrderFlowsTlsTest, SharedSeatRetriedFourTimesThenOffersANewSubscription) {
  server->serviceApi().module<CatalogueRoutes>().setCatalogue(sharedCatalogue());
  orders().setSources(sharedSeats(3, 1));
  // Exactly as many refusals as the flow may try. A fifth attempt would reach the server too and
  // show in the count of orders below.
  for (int i = 0; i < 4; ++i) orders().queueOrderAnswer(capacityPrepared());
  open({.sharedSlotOnly = true});
  ASSERT_EQ(page().countries.size(), 1u) << "only Germany has a seat on shared sale";
  toolkit::async::Future<void> flow = order();
  confirm();
  for (int attempt = 1; attempt <= 4; ++attempt) {
    // Frames without virtual time until the next sheet is up; after the tap, enough virtual
    // time for the sheet to leave before the next one can come.
    ASSERT_TRUE(pumpUntil([&] { return world->shows("shared-capacity-ready"); }, std::chrono::seconds(20), [&] {
      // A pump without a duration draws a frame but leaves the virtual clock alone. The ready
      // sheet's delay therefore does not run during the wait and starts to count only with the
      // timed pumps after it.
      world->tester.pump();
      world->tester.idle();
    })) << attempt;
    // The ready sheet retries by itself after its delay, then leaves.
    world->tester.pump(std::chrono::milliseconds(1700));
    world->tester.pump(std::chrono::milliseconds(400));
  }
  // The first question, answered by confirm(), used the same button key, so the title is needed to
  // know that this dialog is the offer of a new subscription.
  ASSERT_TRUE(world->settle([&] { return world->shows("confirm-dialog-yes") && find::text("shared_no_free_slots_title").exists(); }))
      << "orders " << orders().orders().size() << " flow done " << flow.isReady() << " sheet "
      << world->shows("shared-capacity-ready") << " dialog " << world->shows("confirm-dialog-yes");
  world->tester.tap(find::text("cancel"));
  ASSERT_TRUE(world->settle([&] { return flow.isReady(); }));
  const json::Json sent = orders().orders();
  // Refused attempts are recorded too: the first try and three repeats, each with the same body.
  ASSERT_EQ(sent.size(), 4u);
  for (const json::Json& body : sent) {
    EXPECT_EQ(body["vpn_tier"], "shared");
    EXPECT_EQ(body["protocol_id"], "korvel-draxo");
    EXPECT_EQ(body["pricing_id"], "m1-303");
  }
  EXPECT_FALSE(subscriptionShown());
  EXPECT_TRUE(world->isOpen());
}

TEST_F(OrderFlowsTlsTest, AnotherCityOnTheCapacitySheetKeepsThePageOpenWithoutError) {
  server->serviceApi().module<CatalogueRoutes>().setCatalogue(sharedCatalogue());
  orders().setSources(sharedSeats(3, 1));
  // Only one refusal is queued, as choosing another city must not lead to a second attempt.
  orders().queueOrderAnswer(capacityShort());
  open({.sharedSlotOnly = true});
  toolkit::async::Future<void> flow = order();
  confirm();
  ASSERT_TRUE(world->settle([&] { return world->shows("shared-capacity-other-city"); }));
  world->tester.tap(find::byKey(key("shared-capacity-other-city")));
  ASSERT_TRUE(world->settle([&] { return flow.isReady(); }));
  // Choosing another city is not a failure: the flow ends quietly and the page is free again, so
  // another location can be picked at once.
  EXPECT_FALSE(page().error);
  EXPECT_FALSE(page().busy);
  EXPECT_TRUE(world->isOpen());
  EXPECT_EQ(orders().orders().size(), 1u);
}

TEST_F(OrderFlowsTlsTest, PlanCardBesidesThePickerOnWideShortWindowsAboveItOtherwise) {
  struct Case {
    double width;
    double height;
    bool wide;
  };
  open();
  route(false);
  // Both wide cases are needed for the card's width: it takes 40 percent of the row up to 380, a
  // limit reached at a row width of 950 (0.4 × 950 = 380). The narrow window stacks the card above
  // the picker.
  for (const Case& c : {Case{900, 650, true}, Case{1000, 650, true}, Case{400, 720, false}}) {
    // The same tree in a window of another size: the open page is laid out again.
    world->tester.pumpWidget(widget_testing::app(toolkit::ui::SizedBox::expand(), pageTexts(), world->navigatorKey),
                             toolkit::ui::Size{c.width, c.height});
    // Two frames: the page learns the card's drawn height only after a frame, so the next one can
    // lay out the picker with it.
    world->tester.pump();
    world->tester.pump();
    EXPECT_EQ(world->shows("order-plan-wide"), c.wide) << c.width;
    EXPECT_EQ(world->shows("order-plan-picker-box"), !c.wide) << c.width;
    const toolkit::ui::Rect card = world->tester.getRect(find::byKey(key("order-plan-card")));
    if (c.wide) {
      const toolkit::ui::Rect row = world->tester.getRect(find::byKey(key("order-plan-wide")));
      EXPECT_DOUBLE_EQ(card.width(), std::min(row.width() * 0.4, 380.0)) << c.width;
    } else {
      const toolkit::ui::Rect box = world->tester.getRect(find::byKey(key("order-plan-picker-box")));
      // 400 is the least picker height at the normal text scale.
      EXPECT_GE(box.height(), 400) << "the picker keeps its least height below the card";
      EXPECT_GE(box.top, card.bottom);
      // The page learnt the card's drawn height after the frame.
      EXPECT_NEAR(page().planCardHeight, card.height(), 0.5);
    }
  }
}

TEST_F(OrderFlowsTlsTest, PendingSingleLocationKeepsItsSplitAndSendsItsHomeDirectIntent) {
  // No further locations are set, so this is one place with a split attached, not a route.
  PendingOrder pending{.invoiceId = "79", .packageId = "303", .groupId = "de", .subscription = false, .quantity = 1};
  // The split has a home-direct part and two rules. One rule's exit is a package, the other's a
  // service named by id; each part gives one line in the summary, three in all.
  pending.split = PendingOrderSplit{.homeDirect = true,
                                    .homeCountryName = "Netherlands",
                                    .entryPackageId = "303",
                                    .rules = {{.country = "FR", .countryName = "France", .exitPackageId = "304"},
                                              {.country = "GB", .exitServiceId = "svc-elsewhere"}}};
  open({.pendingOrder = pending});
  ASSERT_TRUE(world->settle([&] { return subscriptionShown(); }));
  EXPECT_TRUE(page().picks.empty()) << "one location is a selection, not a route";
  // Without picks there is no route plan to carry the home-direct choice, so the page keeps it
  // here together with the entry package.
  EXPECT_EQ(page().pendingPairDirect, (PendingPairDirect{.homeDirect = true, .entryPackageId = "303"}));
  const SubscriptionPageProps shown = subscription();
  EXPECT_TRUE(shown.kitUnchanged);
  EXPECT_TRUE(shown.initialHomeDirect);
  // A new route gets this callback; here the kit is unchanged and there is nothing to save from
  // the subscription page.
  EXPECT_FALSE(shown.onHomeDirectCommit) << "the server keeps the pending order's split";
  ASSERT_TRUE(shown.pendingSummary);
  // The texts of this world are their keys: one line per part of the split.
  EXPECT_EQ(shown.pendingSummary->splitLines,
            (std::vector<std::string>{"pending_order_split_direct", "pending_order_split_rule", "pending_order_split_rule_own"}));
  // The home-direct intent of the pending order went to the backend with the order.
  ASSERT_TRUE(world->settle([&] { return splits().savedIntent(server->serviceApi().state()).is_object(); }));
  const json::Json intent = splits().savedIntent(server->serviceApi().state());
  EXPECT_EQ(intent["home_direct"], true);
  EXPECT_EQ(intent["entry_package_id"], "303");
  world->tester.tap(find::byKey(key(SubscriptionPage::kCloseKey)));
  ASSERT_TRUE(world->settle([&] { return !subscriptionShown(); }));
}

TEST_F(OrderFlowsTlsTest, PendingOrderWhoseLocationIsGoneSaysSoAndReplacesNothing) {
  // Package 999 is not in the catalogue, so the order cannot be matched to a location.
  open({.pendingOrder = PendingOrder{.invoiceId = "80", .packageId = "999", .groupId = "de"}});
  ASSERT_TRUE(world->settle([&] { return page().error.has_value(); }));
  EXPECT_EQ(page().error, "pending_order_location_gone");
  // Nothing was restored, and the invoice stays unmarked below: a later order on this page must
  // not replace an order that could not be reopened.
  EXPECT_FALSE(page().pendingCityIds);
  EXPECT_EQ(replacingInvoiceId(), std::nullopt);
  EXPECT_FALSE(subscriptionShown());
}

}  // namespace
}  // namespace korvel::app
