/*
 * Fixture that runs a keep flow over a live engine: the constructor wires the engine to the
 * inherited world, and makeFlow builds a flow whose outside calls are counted and answered from
 * this fixture's fields. An opened purchase page stays pending until closePage completes it, so
 * the test decides when the flow goes on. A typical test starts a trial with
 * runTrialWithCarryover, presses keep or opens a cart, closes the page, then reads the counters
 * and logged events.
 */
#pragma once

// The keep-and-buy flow on virtual time over a running test drive: the real controller, live
// engine, feed, offer service, trial store, key provider, tunnel starter and route checks of
// the controller's world; the account session, the home screen's operations, the catalogue,
// the split intent and the purchase pages recorded and answered by the test.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/features/nopay/checks/tests/scripted_probe.h"
#include "app/features/nopay/checkout/keep/nopay_checkout_route.h"
#include "app/features/nopay/checkout/keep/nopay_keep_flow.h"
#include "app/services/analytics/nopay/nopay_checkout_bridge.h"
#include "app/features/nopay/engine/engine/nopay_live_engine.h"
#include "app/features/nopay/native/native_nopay_tunnel_starter.h"
#include "app/features/nopay/offer/nopay_offer_cache.h"
#include "app/features/nopay/state/controller/tests/controller_world.h"
#include "app/services/call_results/tests/fake_account_state.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"

namespace korvel::app::testing {

// Answers every fetch at once with the same eligible offer, 4.99 USD for one route and 8.99 for a
// pair, so a test can expect exact price texts.
class KeepPricedOffer final : public NopayOfferSource {
 public:
  toolkit::async::Future<std::shared_ptr<const NopayOffer>> fetchOffer() override {
    return toolkit::async::makeReadyFuture(std::make_shared<const NopayOffer>(NopayOffer::fromJson(
        {{"contract", "nopay-1"}, {"eligible", true}, {"offer_id", "offer-1"}, {"minutes", 10},
         {"price_hint", {{"route", "gateway"}, {"currency", "USD"}, {"one", "4.99"}, {"pair", "8.99"}}}})));
  }
};

class KeepFlowWorld : public ControllerWorld {
 protected:
  KeepFlowWorld() {
    feed = std::make_shared<NopayFeed>(events, [](const std::string&, std::int64_t) {});
    offers = std::make_shared<NopayOfferService>(NopayOfferService::Parts{
        .api = std::make_shared<KeepPricedOffer>(), .cache = std::make_shared<NopayOfferCache>(),
        .feed = [](std::string, json::Json) {}, .accountKey = [] { return std::string(); }});
    routeChecks = std::make_shared<NopayChecks>(NopayChecksDeps{.probe = probe});
    engine = NopayLiveEngine::create({.controller = controller,
                                      .offers = offers,
                                      .feed = feed,
                                      .native = native,
                                      .clock = nopayClock,
                                      .sink = [this](std::string name, json::Json props) {
                                        // Engine events are kept in arrival order; propsOf picks
                                        // them out by name.
                                        logged.push_back({std::move(name), std::move(props)});
                                      },
                                      .starter = starter,
                                      .checks = routeChecks,
                                      .trialStore = store,
                                      .keys = keys});
    // The sink is shared by all tests in the process, so it is cleared here and again in the
    // destructor; a leftover one would make bridgedWhileOpen true without the flow having set it.
    NopayCheckoutBridge::sink = nullptr;
    // Pumped only to obtain a real build context, which page() hands to the flow.
    tester.pumpWidget(toolkit::ui::SizedBox::expand());
    pageContext = &tester.element(toolkit::ui::find::byType<toolkit::ui::SizedBox>().first());
  }
  ~KeepFlowWorld() override {
    // A flow still waiting on an open page is let run to its end while the engine and the fields
    // its callbacks use still exist; only then is the engine disposed.
    if (pageClose) closePage();
    engine->dispose();
    NopayCheckoutBridge::sink = nullptr;
  }

  // The flow over the engine, with the test's account, home screen, catalogue, split intent
  // and purchase pages.
  std::shared_ptr<NopayKeepFlow> makeFlow() {
    // The callbacks capture this and read the fields when called, so a test may change own,
    // catalogue or splitSucceeds after the flow is made. The exception is screens, which is copied
    // below and has to be filled in before this call.
    NopayKeepFlow::Inputs in;
    in.engine = engine;
    in.host = {.openOrderList = [this] {
                 ++orderLists;
                 return toolkit::async::makeReadyFuture();
               },
               .reloadServices = [this] {
                 ++reloads;
                 // A bought service shows up only on a reload that follows a purchase page or an
                 // order list, so earlier reloads leave the count alone. Setting gainOnReload to
                 // false plays a user who came back without buying.
                 if (gainOnReload && pagesOpened + orderLists > 0) own = 1;
                 return toolkit::async::makeReadyFuture();
               },
               .ownServiceCount = [this] { return own; },
               .connectOwn = [this] {
                 ++connects;
                 // The counter is raised before the comparison: with connectsToSucceed at 1 the
                 // first attempt succeeds, with 3 the first two answer false and the third true.
                 return toolkit::async::makeReadyFuture(connects >= connectsToSucceed);
               }};
    in.holdAfterResume = [this] { ++holds; };
    in.captureScope = [this] { return captureAccountRequestScope(account); };
    in.hasAccessToken = [this] { return account.token.has_value(); };
    in.fetchCatalogue = [this](AccountRequestScope) {
      ++catalogueFetches;
      return toolkit::async::makeReadyFuture(DataOrFailure<std::vector<VpnCountry>>::data(catalogue));
    };
    // Both peeks answer none, so a catalogue can reach the flow only through fetchCatalogue, where
    // it is counted.
    in.peekCatalogue = [](AccountRequestScope) { return std::optional<std::vector<VpnCountry>>(); };
    in.peekAnyCatalogue = [] { return std::optional<std::vector<VpnCountry>>(); };
    in.sendSplitIntent = [this](AccountRequestScope, bool on, CurrencyTest, SplitIntentOptions options) {
      // Recorded before the answer is given, so refused sends are in the list too.
      splits.push_back({on, options});
      return toolkit::async::makeReadyFuture(splitSucceeds);
    };
    in.openPages = [this](NopayPage, NopayCheckoutPagesInputs pages) {
      ++pagesOpened;
      // Inputs and context are added together for each page, so the last entries of both lists
      // describe the same page; closePage relies on this.
      shownInputs.push_back(pages);
      // The context the page would get, made as the page loop makes it.
      shownContexts.push_back(makeNopayCheckoutContext(pages.plan, pages, pages.shared));
      // Sampled at the moment of opening, because the sink may already be gone when the test
      // looks.
      bridgedWhileOpen = static_cast<bool>(NopayCheckoutBridge::sink);
      toolkit::async::Completer<NopayCheckoutPagesOutcome> closed;
      // The stored copy completes the same future that is returned here, which is how closePage
      // wakes the flow later.
      pageClose = closed;
      return closed.future();
    };
    in.dropPooledConnections = [this] { ++drops; };
    in.screens = screens;
    return NopayKeepFlow::create(std::move(in));
  }

  // The status of a running single-route trial on the Amsterdam exit whose carry-over is that
  // exit (with the home-direct setting given).
  TrialStatus carryoverStatus(json::Json direct = nullptr) {
    // The location and the exit node set below both name NL, so the route to buy and the route
    // shown in the view agree.
    auto carried = std::make_shared<Carryover>(Carryover::fromJson(
        {{"mode", "single"},
         {"direct", direct},
         {"quantity", 1},
         {"locations",
          json::Json::array({{{"role", "exit"}, {"group_id", "nl"}, {"city_id", "ams"}, {"package_id", 501},
                              {"country", "NL"}, {"country_name", "Netherlands"}, {"city_name", "Amsterdam"}}})}}));
    TrialStatus running = status(NopayTrialState::active);
    running.carryover = carried;
    running.exit = exitNode();
    return running;
  }

  // A running trial with that status.
  void runTrialWithCarryover() {
    const TrialStatus running = carryoverStatus();
    native->state.connected = true;
    NopayStart answer = startAnswer();
    answer.trialSecret = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJ0123456";
    // The scripted answers are all in place before the start, so whatever the engine asks while
    // connecting finds one.
    api->starts.value(answer);
    picker->results.value(won());
    api->statuses.always(running);
    api->extends.always(NopayExtend{});
    api->stops.always(NopayStopResult{});
    const NopayStartResult started = await(engine->start("att-1", false));
    // A failed ASSERT leaves only this helper, not the calling test, unless the call is wrapped in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_EQ(started.kind, NopayStartResultKind::connected) << nameOf(started.kind);
    await(engine->refresh(true));
    ASSERT_EQ(engine->view().exit.country, "NL") << "the view shows the status's exit";
  }

  static std::shared_ptr<const NopayRouteNode> exitNode() {
    return std::make_shared<const NopayRouteNode>(
        NopayRouteNode{.cid = "c-nl", .country = "NL", .countryName = "Netherlands", .cityName = "Amsterdam"});
  }

  // Closes the open purchase page as the user left it.
  void closePage(NopayCheckoutAction action = NopayCheckoutAction::none) {
    ASSERT_TRUE(pageClose) << "no page open";
    // The home-direct setting is read from the context at closing time, so a change made on it
    // while the page was open reaches the flow.
    NopayCheckoutPagesOutcome out{
        .action = action, .plan = shownInputs.back().plan, .homeDirect = shownContexts.back()->homeDirectOn()};
    // Taken out of the field before any callback runs: the flow may open another page in response,
    // and clearing the field afterwards would lose that page's completer.
    toolkit::async::Completer<NopayCheckoutPagesOutcome> closing = *pageClose;
    pageClose.reset();
    // Called before the outcome is delivered, so the flow learns of the return first and of the
    // result second.
    if (shownInputs.back().returned) shownInputs.back().returned();
    closing.complete(out);
    // Runs the work the flow has queued, so a test can check its effects right after closing.
    executor.runUntilIdle();
  }

  // Keeps the logged order and is empty when the event was not logged, so its size is the number
  // of occurrences.
  std::vector<json::Json> propsOf(const std::string& name) const {
    std::vector<json::Json> found;
    for (const auto& [n, props] : logged)
      if (n == name) found.push_back(props);
    return found;
  }

  // The page the keep button sits on: a bare page without messenger or texts.
  NopayPage page() {
    // pageGone is looked at on each call, so setting it during a wait makes the page vanish for
    // the flow's next check.
    return [this]() -> toolkit::ui::BuildContext* { return pageGone ? nullptr : pageContext; };
  }

  std::shared_ptr<checks_testing::ScriptedProbe> probe = std::make_shared<checks_testing::ScriptedProbe>();
  std::shared_ptr<NopayChecks> routeChecks;
  // The initialiser dereferences native and nopayClock, which works because the base class is
  // built before these members.
  std::shared_ptr<NativeNopayTunnelStarter> starter = std::make_shared<NativeNopayTunnelStarter>(*native, *nopayClock);
  std::shared_ptr<NopayFeed> feed;
  std::shared_ptr<NopayOfferService> offers;
  std::shared_ptr<NopayLiveEngine> engine;
  FakeAccountState account;
  NopayKeepScreens screens;
  std::vector<VpnCountry> catalogue;
  std::vector<std::pair<std::string, json::Json>> logged;
  std::vector<NopayCheckoutPagesInputs> shownInputs;
  std::vector<std::shared_ptr<NopayCheckoutContext>> shownContexts;
  std::vector<std::pair<bool, SplitIntentOptions>> splits;
  // Holds a value only while a purchase page is open; closePage and the destructor use that as the
  // test for an open page.
  std::optional<toolkit::async::Completer<NopayCheckoutPagesOutcome>> pageClose;
  toolkit::ui::WidgetTester tester{clock};
  toolkit::ui::BuildContext* pageContext = nullptr;
  bool pageGone = false;
  bool gainOnReload = true;
  bool splitSucceeds = true;
  bool bridgedWhileOpen = false;
  int own = 0, reloads = 0, orderLists = 0, pagesOpened = 0, connects = 0, connectsToSucceed = 1, holds = 0,
      drops = 0, catalogueFetches = 0;
};

}  // namespace korvel::app::testing
