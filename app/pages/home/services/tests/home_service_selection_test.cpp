// The home page's selection pass on a mounted page: which service the power button connects
// after a change of the list, for each situation the page can be in.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/pages/home/home_page.h"
#include "app/pages/home/home_tray_actions.h"
#include "app/pages/home/state/home_page_state.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/connection/vpn_connection_history.h"
#include "app/services/connection/watches/new_service_watch.h"
#include "app/services/local_stores/local_store_context.h"
#include "app/services/local_stores/purchased_service_intent.h"
#include "app/services/preferences/preferences.h"
#include "app/services/startup/pair_selection_migration.h"
#include "app/services/startup/pair_selection_settings.h"
#include "app/utils/testing/access_token_of.h"
#include "app/utils/testing/scoped_connection_state.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;

// A service the rule can connect (a configuration summary always can).
ActiveServicePtr svc(const std::string& id, json::Json extra = json::Json::object()) {
  // The defaults go in first and the extras are written over them, so a case can add a field or
  // replace one of these three.
  json::Json j = {{"id", id}, {"configuration_summary", true}, {"protocol_id", "korvel-draxo"}};
  for (const auto& [k, v] : extra.items()) j[k] = v;
  return ActiveService::fromJson(j);
}
ActiveServicePtr shared(const std::string& id) { return svc(id, {{"vpn_tier", "shared"}}); }
ActiveServicePtr guest(const std::string& id) { return svc(id, {{"access", "guest"}}); }
ActiveServicePtr split(const std::string& id) { return svc(id, {{"split_tunneling", true}}); }
// Nothing but the id sets this service apart from a plain one; no tier or access field is added.
ActiveServicePtr freeService() { return svc("free:saved"); }

// Mounts a real home page on a virtual clock, with emptied stores and a silent backend. Tests
// write the page's list and selection directly, run the selection pass and read back the selected
// id or the order of the list.
class HomeSelectionTest : public ::testing::Test {
 protected:
  // The order matters: stores, clock, backend and token must be in place before the page is
  // pumped, because mounting it starts its own loads.
  HomeSelectionTest() {
    Preferences::setStorage(nullptr);
    LocalStoreContext::set({.clock = &tester.clock()});
    VpnConnectionHistory::instance().reset();
    MyAPI::reset();
    // The page's own loads reach a backend that never answers, never the network.
    ApiEndpoint::setContext(testing::fakeEndpointContext(tester.executor(), backend));
    // The token carries the same owner under which purchases and new services are recorded below;
    // with another owner the page would not take those records for its own.
    MyAPI::accessToken = testing::accessTokenOf(kOwner);
    tester.pumpWidget(HomePage::create({}));
    settle(VpnConnectionHistory::instance().load());
  }
  // The purchase record is forgotten while the executor can still be driven. Then an empty box
  // replaces the page before the singletons are reset, so the page is no longer mounted when its
  // stores and endpoint go.
  ~HomeSelectionTest() override {
    settle(PurchasedServiceIntent::instance().forget());
    HomeTrayActions::clearHandler();
    tester.pumpWidget(ui::SizedBox::create({}));
    VpnConnectionHistory::instance().reset();
    MyAPI::reset();
    ApiEndpoint::setContext({});
    Preferences::setStorage(nullptr);
    LocalStoreContext::reset();
  }

  template <class T>
  void settle(const toolkit::async::Future<T>& f) {
    // Moves virtual time forward until the future is ready, for five seconds at most. The
    // assertion below leaves this helper only, so a test continues after a future that never
    // completes, with the failure recorded.
    tester.executor().advanceUntil([&] { return f.isReady(); }, std::chrono::seconds(5));
    ASSERT_TRUE(f.isReady());
  }
  HomePageState& page() { return tester.state<HomePageState>(ui::find::byType<HomePage>()); }
  // Connection times in the given order, oldest first.
  void connected(const std::vector<std::string>& ids) {
    for (const std::string& id : ids) {
      // A second passes before each record, so no two connections share a time: connected({"b",
      // "c"}) makes c newer than b.
      tester.executor().advance(std::chrono::seconds(1));
      settle(VpnConnectionHistory::instance().recordConnected(id));
    }
  }
  void purchased(const std::string& id) { settle(PurchasedServiceIntent::instance().remember(id, kOwner)); }
  std::string selected() { return page()._selectedService ? page()._selectedService->id() : "none"; }
  std::vector<std::string> order() {
    std::vector<std::string> out;
    for (const ActiveServicePtr& s : page()._servicesList._services) out.push_back(s->id());
    return out;
  }
  // Sets the three inputs of the pass without going through update, then runs it. The pass may
  // reorder the page's list in place, which is what order() reads afterwards.
  void select(const ActiveServiceList& services, ActiveServicePtr current = nullptr, bool customerChose = false) {
    page()._servicesList._services = services;
    page()._selectedService = std::move(current);
    page()._selection._customerChoseService = customerChose;
    page()._ensureSelectedService();
  }

  static inline const std::string kOwner = "1001";
  testing::ScopedConnectionState controller;
  ui::WidgetTester tester;
  std::shared_ptr<toolkit::http::FakeHttpAdapter> backend = toolkit::http::FakeHttpAdapter::create(tester.executor());
  // Declared last because it needs the tester: from here on the tester's executor is the current
  // one, in the constructor body too. Members are destroyed in reverse, so the scope ends before
  // the executor does.
  toolkit::async::Executor::Scope scope{tester.executor()};
};

// One situation of the page and the id expected from it. Fields a case leaves out mean no history,
// no tunnel, no current service, no choice by the user and no purchase.
struct SelectionCase {
  std::string name;
  ActiveServiceList services;
  std::vector<std::string> history;  // oldest first
  std::optional<std::string> activeServiceId;
  bool splitTunnelActive = false;
  std::string current;  // "" for none
  bool customerChose = false;
  std::optional<std::string> purchase;
  std::string expected;
};

// The cases also fix the order of the rules. A running tunnel beats a purchase, a listed purchase
// beats the last connection, and the last connection beats the position in the list. A purchase
// not yet listed merely keeps the free service from being picked.
TEST_F(HomeSelectionTest, PicksTheServiceByItsRules) {
  const std::vector<SelectionCase> cases = {
      {.name = "an empty list selects nothing", .services = {}, .expected = "none"},
      {.name = "the user's choice stays while listed",
       .services = {svc("a"), svc("b")},
       .history = {"a"},
       .current = "b",
       .customerChose = true,
       .expected = "b"},
      {.name = "a vanished choice gives way to the shared service",
       .services = {svc("a"), shared("s")},
       .current = "gone",
       .customerChose = true,
       .expected = "s"},
      {.name = "a running tunnel is followed",
       .services = {svc("a"), svc("b")},
       .history = {"a"},
       .activeServiceId = "b",
       .current = "a",
       .expected = "b"},
      {.name = "a running split tunnel pins the first split service",
       .services = {svc("a"), split("s1"), split("s2")},
       .history = {"a"},
       .activeServiceId = "a",
       .splitTunnelActive = true,
       .expected = "s1"},
      {.name = "the last connected service is picked",
       .services = {svc("a"), svc("b"), svc("c")},
       .history = {"a", "c"},
       .expected = "c"},
      {.name = "the kept last service stays",
       .services = {svc("a"), svc("b")},
       .history = {"b"},
       .current = "b",
       .expected = "b"},
      {.name = "a non-split last service is not kept when an own split service exists",
       .services = {svc("a"), split("s")},
       .history = {"a"},
       .current = "a",
       .expected = "s"},
      {.name = "only shared and free services: the shared one",
       .services = {freeService(), shared("s")},
       .expected = "s"},
      {.name = "guests' services count as shared",
       .services = {freeService(), guest("g")},
       .expected = "g"},
      {.name = "without history an own service before the free one",
       .services = {freeService(), svc("own")},
       .expected = "own"},
      {.name = "a purchased service that is listed wins over the last connected",
       .services = {svc("a"), svc("bought")},
       .history = {"a"},
       .purchase = "bought",
       .expected = "bought"},
      {.name = "a purchase never moves a running tunnel",
       .services = {svc("a"), svc("bought")},
       .activeServiceId = "a",
       .purchase = "bought",
       .expected = "a"},
      {.name = "while a bought service is awaited no free service is picked",
       .services = {freeService(), svc("p")},
       .history = {"free:saved"},
       .purchase = "not-yet-listed",
       .expected = "p"},
      {.name = "while a bought service is awaited the user's paid choice stays",
       .services = {freeService(), svc("p1"), svc("p2")},
       .history = {"p1"},
       .current = "p2",
       .customerChose = true,
       .purchase = "not-yet-listed",
       .expected = "p2"},
      {.name = "while a bought service is awaited the last paid service comes before the first",
       .services = {freeService(), svc("p1"), svc("p2")},
       .history = {"p2", "free:saved"},
       .purchase = "not-yet-listed",
       .expected = "p2"},
  };
  for (const SelectionCase& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one mounted page, so whatever the previous case stored has to be cleared
    // before the next one is set up.
    Preferences::setStorage(nullptr);
    controller.renew();
    VpnConnectionHistory::instance().reset();
    settle(VpnConnectionHistory::instance().load());
    settle(PurchasedServiceIntent::instance().forget());
    connected(c.history);
    MyVPN::state().activeServiceId = c.activeServiceId;
    MyVPN::state().splitTunnelActive = c.splitTunnelActive;
    if (c.purchase) purchased(*c.purchase);
    // The wait for a bought service applies only while no fetch has succeeded and the wait was not
    // called off; both flags are put back so that the waiting cases can start one.
    page()._servicesList._servicesFetchedOnce = false;
    page()._selection._purchaseHoldCancelled = false;
    // An id that is not in the list, such as "gone", still needs an object to stand for the
    // vanished selection. When the id is listed, the loop below swaps in the listed object itself.
    ActiveServicePtr current = c.current.empty() ? nullptr : svc(c.current);
    for (const ActiveServicePtr& s : c.services) {
      if (s->id() == c.current) current = s;
    }
    select(c.services, current, c.customerChose);
    EXPECT_EQ(selected(), c.expected) << "last connected: "
                                      << VpnConnectionHistory::instance().lastConnectedServiceId().value_or("none");
  }
}

TEST_F(HomeSelectionTest, TheListIsOrderedWithThePinnedServiceFirstThenByLastConnection) {
  // c was connected after b, while a and never have no record. With a pinned by the tunnel the
  // order is a, c, b, never.
  connected({"b", "c"});
  MyVPN::state().activeServiceId = "a";
  select({svc("a"), svc("b"), svc("c"), svc("never")});
  EXPECT_EQ(order(), (std::vector<std::string>{"a", "c", "b", "never"}));
  MyVPN::state().activeServiceId.reset();
  // Feeds the sorted list back in. Without the pin, a drops behind the connected c and b but stays
  // ahead of never: services without a record keep their relative order.
  select(page()._servicesList._services, page()._selectedService);
  EXPECT_EQ(order(), (std::vector<std::string>{"c", "b", "a", "never"}));
}

TEST_F(HomeSelectionTest, TheWaitForABoughtServiceEndsAfterAMinuteAndThePassRunsAgain) {
  page()._polling._pollTimer->cancel();  // the page's polls (every tick for an unconfigured service) would end the wait
                                         // early
  connected({"free:saved"});
  purchased("not-yet-listed");
  // The free service was connected last and would win by the usual rule, so seeing p here proves
  // that the wait is in force.
  select({freeService(), svc("p")});
  EXPECT_EQ(selected(), "p");
  ASSERT_TRUE(page()._selection._purchaseHoldTimer && page()._selection._purchaseHoldTimer->isActive());

  // Just before the end of the minute (and its slack) nothing moves.
  tester.executor().advance(std::chrono::seconds(60) - std::chrono::milliseconds(10));
  // 59.99 seconds have passed since the selection; the next step brings it to 60.09, just beyond
  // the end of the wait.
  EXPECT_EQ(selected(), "p");
  // Then the pass runs by itself and the ordinary rule picks the last connected service.
  tester.executor().advance(std::chrono::milliseconds(100));
  // The test does not call select again, so the change must come from the timer running the pass.
  EXPECT_EQ(selected(), "free:saved");
}

// A failed fetch cannot tell whether the bought service exists, so the page stops holding out for
// it. The call both sets the cancelled flag and reruns the pass, as the selection changes without
// another select.
TEST_F(HomeSelectionTest, AFailedFetchEndsTheWaitAtOnce) {
  connected({"free:saved"});
  purchased("not-yet-listed");
  select({freeService(), svc("p")});
  EXPECT_EQ(selected(), "p");
  page()._servicesFailedForPurchase();
  EXPECT_TRUE(page()._selection._purchaseHoldCancelled);
  EXPECT_EQ(selected(), "free:saved");
}

TEST_F(HomeSelectionTest, NoWaitOnceAFetchSucceededOrForAnOldPurchase) {
  connected({"free:saved"});
  purchased("not-yet-listed");
  // One successful fetch is enough to rule the wait out: its answer did not contain the purchase,
  // so the last connected free service is picked.
  page()._servicesList._servicesFetchedOnce = true;
  select({freeService(), svc("p")});
  EXPECT_EQ(selected(), "free:saved");

  // The flag is lowered again so that the age of the purchase alone decides. At 61 seconds it is
  // past the one-minute limit, and no wait begins.
  page()._servicesList._servicesFetchedOnce = false;
  tester.executor().advance(std::chrono::seconds(61));
  select({freeService(), svc("p")});
  EXPECT_EQ(selected(), "free:saved");
}

// Of the four situations just one moves the selection: free service used last, no tunnel and no
// choice by the user. The other three show that each of these conditions is needed.
TEST_F(HomeSelectionTest, AUserOnTheFreeTierMovesOnceToAPaidServiceThatJustAppeared) {
  struct Case {
    std::string name;
    std::vector<std::string> history;
    std::optional<std::string> activeServiceId;
    bool customerChose = false;
    std::string expected;
    bool offered;
  };
  const std::vector<Case> cases = {
      {"free_last", {"free:saved"}, std::nullopt, false, "b", true},
      {"paid_last", {"a"}, std::nullopt, false, "a", false},
      {"tunnel_live", {"free:saved"}, "free:saved", false, "free:saved", false},
      {"customer_chose", {"free:saved"}, std::nullopt, true, "free:saved", false},
  };
  NewServiceWatch& watch = NewServiceWatch::instance();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VpnConnectionHistory::instance().reset();
    settle(VpnConnectionHistory::instance().load());
    connected(c.history);
    watch.reset();
    // The first observation sets what is already known; without it, the second could not show b as
    // newly arrived.
    watch.observe(kOwner, {"a"});
    watch.observe(kOwner, {"a", "b"});  // b appears now
    MyVPN::state().activeServiceId = c.activeServiceId;
    // A choice by the user needs a selected service to hold on to, here the free one, so the pass
    // has something to keep instead of moving to b.
    const ActiveServicePtr current = c.customerChose ? freeService() : nullptr;
    select({svc("a"), svc("b"), freeService()}, current, c.customerChose);
    EXPECT_EQ(selected(), c.expected);
    // Moving to b uses the offer up, so no candidate remains. Where the selection stayed put, b
    // must still be on offer for a later pass.
    EXPECT_EQ(watch.candidate(kOwner, {"b"}), c.offered ? std::nullopt : std::optional<std::string>("b"));
    if (!c.offered) continue;
    // Offered once: the next pass keeps to the usual rule.
    select({svc("a"), svc("b"), freeService()});
    EXPECT_EQ(selected(), "free:saved");
  }
  MyVPN::state().activeServiceId.reset();
  watch.reset();
}

// Service 2 is an entry whose paired exit is service 10. The first pass turns the last used entry
// into its exit; a later connection to the entry is then respected.
TEST_F(HomeSelectionTest, ASelectionOnAnAutomaticEntryMovesToItsExitOnce) {
  PairSelectionSettings::configure({.foldedRowSince = time::fromUnixMillis(0)});
  PairSelectionMigration::reset();
  settle(PairSelectionMigration::load());
  // The exit is given as the number 10 while service ids are strings, so the pairing has to match
  // "10" across the two forms.
  const ActiveServiceList services = {svc("10"), svc("2", {{"is_ru_auto_pair_entry", true}, {"paired_exit_service_id", 10}})};
  // The entry is connected second and is therefore the last used. The plain rule would select 2,
  // so the 10 expected below can only come from the move to the exit.
  connected({"10", "2"});
  select(services);
  EXPECT_EQ(selected(), "10") << "the entry, used last, stands for its exit's row";
  // Connected on the entry again: the user wants the entry, and the pair never moves again.
  connected({"2"});
  select(services);
  EXPECT_EQ(selected(), "2");
  // The settings and the record of moved pairs are static and outlive the fixture; left in place,
  // they would reach into the tests that run afterwards.
  PairSelectionMigration::reset();
  PairSelectionSettings::reset();
}

}  // namespace
}  // namespace korvel::app
