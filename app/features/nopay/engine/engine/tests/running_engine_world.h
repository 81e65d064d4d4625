/*
 * Builds an engine with its ports wired to scripts and recorders, and brings it to a running trial
 * through runTrial(). From there a test queues answers, drives the engine or the controller, and
 * reads back the recorded requests, limits and log lines. Both engines come from makeEngine() and
 * share the same stores, feed, scripts and logs, which is what lets the second one stand for the
 * app after a restart. Shared pieces have to exist before makeEngine() runs, and the engines are
 * disposed before those pieces go away.
 */
#pragma once

// The live engine on a running trial, for the engine's tests: the controller, feed, offer
// service, trial store, key provider, tunnel starter, route checks, test-cart memory and end
// notices are the real ones; the API's calls, the native side, the check sites, the
// signed-in account and the backend's last test are scripted.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/features/nopay/carryover/carryover.h"
#include "app/features/nopay/checks/tests/scripted_probe.h"
#include "app/features/nopay/engine/engine/nopay_live_engine.h"
#include "app/features/nopay/native/native_nopay_tunnel_starter.h"
#include "app/features/nopay/offer/nopay_offer_cache.h"
#include "app/features/nopay/state/controller/tests/controller_world.h"

namespace korvel::app::engine_testing {

namespace async = toolkit::async;
using namespace std::chrono_literals;

inline std::shared_ptr<const NopayOffer> pricedOffer() {
  return std::make_shared<const NopayOffer>(NopayOffer::fromJson(
      {{"contract", "nopay-1"}, {"eligible", true}, {"offer_id", "offer-1"}, {"minutes", 10},
       {"price_hint", {{"route", "gateway"}, {"currency", "USD"}, {"one", "4.99"}}}}));
}

class HeldOfferSource final : public NopayOfferSource {
 public:
  async::Future<std::shared_ptr<const NopayOffer>> fetchOffer() override {
    ++fetches;
    return async::makeReadyFuture(offer);
  }
  int fetches = 0;
  std::shared_ptr<const NopayOffer> offer = pricedOffer();
};

// A secret in the form the server issues (43 URL-safe base64 characters).
inline const std::string kIssuedSecret = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJ0123456";

inline json::Json envelopeJson(const std::string& payload) { return {{"payload", payload}, {"signature", "sig"}}; }

// The payload is derived from the request id, so conn-1 yields p-conn-1 and connections with
// different ids carry different envelopes. The id is read back from the struct because the
// parameter has been moved from.
inline NopayConnect connectWith(std::string requestId, NopayMode mode = NopayMode::single) {
  NopayConnect c;
  c.requestId = std::move(requestId);
  c.mode = mode;
  c.envelope = std::make_shared<const NopayEnvelope>(NopayEnvelope::fromJson(envelopeJson("p-" + c.requestId)));
  return c;
}

class RunningEngineTest : public testing::ControllerWorld {
 protected:
  RunningEngineTest() {
    feed = std::make_shared<NopayFeed>(events, [](const std::string&, std::int64_t) {});
    offers = std::make_shared<NopayOfferService>(NopayOfferService::Parts{
        .api = source, .cache = std::make_shared<NopayOfferCache>(),
        .feed = [](std::string, json::Json) {}, .accountKey = [] { return std::string(); }});
    routeChecks = std::make_shared<NopayChecks>(NopayChecksDeps{.probe = probe});
    // Comes last because makeEngine() copies the offers, feed and route checks set above; made
    // earlier, the engine would get null pointers.
    engine = makeEngine();
  }
  // The callbacks given to the engines hold a raw this, so both engines are disposed while the
  // members they reach are still alive. The second one exists only in tests that made it.
  ~RunningEngineTest() override {
    engine->dispose();
    if (second) second->dispose();
  }

  std::shared_ptr<NopayLiveEngine> makeEngine() {
    return NopayLiveEngine::create(
        {.controller = controller,
         .offers = offers,
         .feed = feed,
         .native = native,
         .clock = nopayClock,
         .sink = [this](std::string name, json::Json props) { logged.push_back(name + " " + props.dump()); },
         .deviceNow = [this] { return clock.wallNow(); },
         .starter = starter,
         .checks = routeChecks,
         .trialStore = store,
         .keys = keys,
         .switchRoute = [this](NopaySwitchRequest request, time::Duration limit) {
           // Request and limit are recorded together, so equal indexes in the two vectors belong
           // to the same call.
           switchRequests.push_back(request);
           switchLimits.push_back(limit);
           return switches.next();
         },
         .confirm = [this](NopayConfirmRequest request) {
           confirms.push_back(request);
           return confirmAnswers.next();
         },
         .requestId = [this] { return "sw-" + std::to_string(++switchIds); },
         .accountKey = [this] { return account; },
         .lastTest = [this](std::string key, std::int64_t) {
           lastTestAsks.push_back(key);
           // The key is recorded but not compared with the cart, so a test can return a cart that
           // belongs to another account. The value is taken at the time of the call, and a later
           // change shows only on the next ask.
           return async::makeReadyFuture(backendCart);
         }});
  }

  // A trial running on a single route; the route's connection reaches the feed during the
  // pick, as it does from the picker.
  void runTrial() {
    // The native state, the feed's start and connection and the scripted answers are all in place
    // before start() is called, since the start runs through to connected within the single await
    // below.
    native->state.connected = true;
    feed->onStart(startAnswer());
    feed->onConnect(connectWith("conn-1"));
    NopayStart answer = startAnswer();
    // Only the API's answer carries this secret; the start given to the feed above is a separate
    // object without it.
    answer.trialSecret = kIssuedSecret;
    api->starts.value(answer);
    picker->results.value(won());
    const NopayStartResult started = await(engine->start("att-1", false));
    // A failed ASSERT leaves only this helper, not the test that called it, so the test body goes
    // on after the failure is recorded.
    ASSERT_EQ(started.kind, NopayStartResultKind::connected) << nameOf(started.kind);
    // Later refreshes keep seeing an active trial until a test scripts another status.
    api->statuses.always(status(NopayTrialState::active));
    ASSERT_TRUE(engine->view().stage == NopayHomeStage::running) << nameOf(engine->view().stage);
  }

  static NopaySwitchResult switched(std::string requestId, std::optional<std::string> to = std::nullopt) {
    NopaySwitchResult r;
    r.connect = connectWith(std::move(requestId));
    r.to = std::move(to);
    return r;
  }

  // Searches all lines since the log was last cleared. Name and props share one line, so the text
  // may run from the event's name into its JSON.
  bool loggedWith(const std::string& text) const {
    for (const std::string& line : logged) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

  std::shared_ptr<HeldOfferSource> source = std::make_shared<HeldOfferSource>();
  std::shared_ptr<checks_testing::ScriptedProbe> probe = std::make_shared<checks_testing::ScriptedProbe>();
  std::shared_ptr<NopayChecks> routeChecks;
  // Built from the native side and the clock of the base class, which is constructed before these
  // members.
  std::shared_ptr<NativeNopayTunnelStarter> starter = std::make_shared<NativeNopayTunnelStarter>(*native, *nopayClock);
  std::shared_ptr<NopayFeed> feed;
  std::shared_ptr<NopayOfferService> offers;
  std::shared_ptr<NopayLiveEngine> engine;
  std::shared_ptr<NopayLiveEngine> second;
  testing::Script<NopaySwitchResult> switches;
  testing::Script<NopayConfirm> confirmAnswers;
  std::vector<NopaySwitchRequest> switchRequests;
  std::vector<time::Duration> switchLimits;
  std::vector<NopayConfirmRequest> confirms;
  std::vector<std::string> logged;
  // Raised before use, so the first id is sw-1. Both engines draw from this counter, and ids do
  // not repeat after a restart.
  int switchIds = 0;
  // The signed-in account's key ("" signed out) and the backend's last test for it.
  std::string account;
  std::optional<NopayTestCart> backendCart;
  std::vector<std::string> lastTestAsks;
};

}  // namespace korvel::app::engine_testing
