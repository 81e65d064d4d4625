#pragma once

// NopayCheckoutContext: what the free test drive's keep-and-buy flow hands to the purchase
// page when the user keeps the tested route — whether the flow chose a one-time purchase, the
// route's order plan (paired entry and exit, with the nested plan of the exit alone), the
// flow's price inputs — and what the flow reads back when the page closes: `action`
// (none, change, exitOnly, sharedExitOnly or freeConnected).
//
// The test drive's engine fills it; until the keep-and-buy flow exists no opener passes one and
// the purchase page runs without a test-drive context.

#include <memory>
#include <optional>
#include <string>

#include "app/widgets/checkout/page_parts/nopay_checkout_action.h"

namespace korvel::app {

struct NopayOrderPlan {
  bool paired = false;
  // The plan of the exit alone, for a paired route.
  std::shared_ptr<const NopayOrderPlan> nested;
};

struct NopayCheckoutContext {
  bool oneTime = false;
  bool preferTrial = false;
  std::optional<NopayOrderPlan> plan;
  // The test drive's price text for one personal exit; none when the engine is off.
  std::optional<std::string> onePrice;
  NopayCheckoutAction action = NopayCheckoutAction::none;
};

}  // namespace korvel::app
