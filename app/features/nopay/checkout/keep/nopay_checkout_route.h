#pragma once

// What the keep-and-buy flow hands the purchase pages and what it gets back, and the step that
// opens them: the pages sit above the flow, so the app's wiring hands the step in
// (setNopayCheckoutPagesOpener) with the named destinations.
//
//   NopayCheckoutPagesOutcome out = co_await nopayCheckoutPagesOpener()(page, inputs);

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/features/nopay/checkout/nopay_checkout_context.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"

namespace korvel::app {

struct NopayCheckoutPagesInputs {
  NopayOrderPlan plan;
  std::shared_ptr<NopayEngine> engine;
  // The account the order is for; the run ends with AccountRequestSuperseded once it is no
  // longer the current native session.
  AccountRequestScope scope;
  bool shared = false;
  bool preferTrial = false;
  bool oneTime = false;
  std::optional<std::string> onePrice;
  // Fills the context's operations that belong to the flow (the home-direct change, signing
  // a guest in) each time a context is made; empty leaves them empty.
  std::function<void(NopayCheckoutContext&)> prepare;
  // Told each time a page closed while the account is still the same; empty: nothing.
  std::function<void()> returned;
};

struct NopayCheckoutPagesOutcome {
  // none: the page was paid or left; change and freeConnected as the page set them; exitOnly
  // or sharedExitOnly only when the plan had no exit-only plan to reopen with.
  NopayCheckoutAction action = NopayCheckoutAction::none;
  // The plan of the last page shown.
  NopayOrderPlan plan;
  bool homeDirect = false;
  bool shared = false;
  // The opener's page went away; nothing more was pushed.
  bool pageGone = false;
};

// The context for one opening of the page.
std::shared_ptr<NopayCheckoutContext> makeNopayCheckoutContext(const NopayOrderPlan& plan,
                                                               const NopayCheckoutPagesInputs& in, bool shared);

using NopayCheckoutPagesOpener = std::function<toolkit::async::Future<NopayCheckoutPagesOutcome>(
    std::function<toolkit::ui::BuildContext*()> page, NopayCheckoutPagesInputs in)>;

// The step the wiring set; empty until it is set.
const NopayCheckoutPagesOpener& nopayCheckoutPagesOpener();
void setNopayCheckoutPagesOpener(NopayCheckoutPagesOpener opener);

}  // namespace korvel::app
