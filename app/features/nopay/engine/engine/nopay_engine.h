#pragma once

// NopayEngine: the one object through which the home screen, its hooks, the keep-and-buy
// flow and the test drive's screens see and drive the free test drive. Every screen talks to
// this interface; a failure never reaches a screen (the engine records "nopay_error" and
// answers a result value). Listeners are told on every change.
//
//   NopayEngine& engine = ...;
//   NopayStartResult r = co_await engine.start(attemptId, false);
//   if (engine.view().stage == NopayHomeStage::running) ...
//
// NopayEngineOff is the engine before the test drive's objects are built, and the one that
// stays when that build fails: it answers as if no test drive existed.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/features/nopay/carryover/carryover.h"
#include "app/features/nopay/checkout/cart/nopay_test_cart.h"
#include "app/features/nopay/engine/engine/nopay_start_result.h"
#include "app/features/nopay/engine/sink/nopay_event_sink.h"
#include "app/features/nopay/engine/switches/nopay_location_option.h"
#include "app/features/nopay/engine/view/nopay_home_view.h"
#include "app/services/split_intent/nopay_carryover_session.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/change_notifier.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

// A carry-over together with the trial session that proves it; either may be none.
struct NopayCarryoverSnapshot {
  std::shared_ptr<const Carryover> carryover;
  std::optional<NopayCarryoverSession> session;
};

class NopayEngine : public toolkit::async::ChangeNotifier {
 public:
  ~NopayEngine() override = default;

  virtual NopayHomeView view() = 0;
  virtual std::vector<NopayLocationOption> locationOptions() = 0;
  virtual toolkit::async::Future<NopayStartResult> start(std::string attemptId, bool otherVpnAccepted) = 0;
  virtual toolkit::async::Future<void> refresh(bool signedIn) = 0;
  virtual toolkit::async::Future<bool> turnOn() = 0;
  virtual toolkit::async::Future<void> turnOff() = 0;
  virtual NopayEventSink sink() = 0;

  virtual toolkit::async::Future<std::shared_ptr<const Carryover>> carryover();
  // The base answers the carry-over without a session.
  virtual toolkit::async::Future<std::optional<NopayCarryoverSnapshot>> carryoverSnapshot();
  virtual toolkit::async::Future<bool> noticesAnswered(bool accepted);
  virtual toolkit::async::Future<std::optional<NopayStartResult>> ensureOffer();
  virtual toolkit::async::Future<NopayKeepResult> keepSignedIn();
  virtual toolkit::async::Future<std::optional<NopayTestCart>> testCart();
  // The running trial's settings, each switched on the server as a route change: the pair's
  // entry, IPv6 in the tunnel, and local direct for the user's own country. Each answers
  // true when the change took effect; the base has no trial and answers false.
  virtual toolkit::async::Future<bool> setPairEntry(bool on);
  virtual toolkit::async::Future<bool> setIpv6(bool on);
  virtual toolkit::async::Future<bool> setLocalDirect(bool on);
};

class NopayEngineOff final : public NopayEngine {
 public:
  NopayHomeView view() override { return NopayHomeView::hidden(); }
  std::vector<NopayLocationOption> locationOptions() override { return {}; }
  toolkit::async::Future<NopayStartResult> start(std::string attemptId, bool otherVpnAccepted) override;
  toolkit::async::Future<void> refresh(bool signedIn) override;
  toolkit::async::Future<bool> turnOn() override;
  toolkit::async::Future<void> turnOff() override;
  // Drops every event.
  NopayEventSink sink() override;
};

}  // namespace korvel::app
