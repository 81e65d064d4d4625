/*
 * Builds the context for one opening of the purchase page and holds the replaceable step that
 * opens the pages.
 */
#include "app/features/nopay/checkout/keep/nopay_checkout_route.h"

#include <utility>

namespace korvel::app {

namespace {

// The static is made on first use, so the step can be set without regard to start-up order.
NopayCheckoutPagesOpener& opener() {
  static NopayCheckoutPagesOpener step;
  return step;
}

}  // namespace

std::shared_ptr<NopayCheckoutContext> makeNopayCheckoutContext(const NopayOrderPlan& plan,
                                                               const NopayCheckoutPagesInputs& in, bool shared) {
  auto context = std::make_shared<NopayCheckoutContext>();
  context->plan = plan;
  context->engine = in.engine;
  context->shared = shared;
  context->preferTrial = in.preferTrial;
  context->oneTime = in.oneTime;
  context->onePrice = in.onePrice;
  context->homeDirect->setValue(plan.direct && plan.direct->on);
  // Runs last, so prepare finds the plan and the home-direct value in place.
  if (in.prepare) in.prepare(*context);
  return context;
}

const NopayCheckoutPagesOpener& nopayCheckoutPagesOpener() { return opener(); }

void setNopayCheckoutPagesOpener(NopayCheckoutPagesOpener step) { opener() = std::move(step); }

}  // namespace korvel::app
