#pragma once

// NopayFlowHold: the one flow controller of the home hooks. It is made by nopayFlowFor on
// first use and made again when the view's flow variant changes or the engine is replaced;
// the new controller's keep flow takes over the old one's pending state.
//
//   NopayFlowHold hold({.engine = [&] { return engine; }, .callbacks = callbacks, .page = page});
//   NopayHomeFlow taps = hold.taps();          // what the hooks call on the home screen's taps
//   co_await hold.flow()->warning(hold.page(), 45);

#include <functional>
#include <memory>
#include <optional>

#include "app/features/nopay/checkout/keep/nopay_keep_flow.h"
#include "app/features/nopay/checkout/keep/nopay_test_cart_link.h"
#include "app/features/nopay/engine/engine/nopay_engine.h"
#include "app/features/nopay/home/callbacks/nopay_home_callbacks.h"
#include "app/features/nopay/screens/flow_a/nopay_flow_a.h"

namespace korvel::app {

class NopayFlowHold : public std::enable_shared_from_this<NopayFlowHold> {
 public:
  using Maker = std::function<std::shared_ptr<NopayFlowA>(NopayFlow, std::shared_ptr<NopayEngine>, NopayHomeCallbacks)>;

  struct Inputs {
    std::function<std::shared_ptr<NopayEngine>()> engine;
    NopayHomeCallbacks callbacks;
    // The home page's live context, null once gone.
    NopayPage page;
    // Empty: nopayFlowFor.
    Maker make;
  };

  explicit NopayFlowHold(Inputs inputs);

  // The controller for the current engine and flow variant; null without an engine.
  std::shared_ptr<NopayFlowA> flow();
  const NopayPage& page() const { return _in.page; }

  // The home screen's taps, each handed to the current controller with the page.
  NopayHomeFlow taps();
  // A purchase entry of the test cart, answered by the current controller's keep flow.
  toolkit::async::Future<bool> openTestCart(NopayTestCartRequest request);

 private:
  Inputs _in;
  std::shared_ptr<NopayFlowA> _flow;
  std::shared_ptr<NopayEngine> _engine;
  NopayFlow _kind = NopayFlow::a;
};

// The start tap's target as the hooks name it ("ring", "card", "banner", "row"; anything else: start).
NpTarget nopayStartTarget(const std::string& target);

}  // namespace korvel::app
