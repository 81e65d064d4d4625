/*
 * Turns the page's current choices into the arguments of an order. webOrderInputs takes the
 * snapshot once, and webOrderArgs adds what can differ between two calls of the same order, so a
 * repeated call does not read the cart again.
 */
#include "app/pages/subscription/web_checkout/web_order_inputs.h"

#include <algorithm>
#include <utility>

#include "app/pages/subscription/promo/page_promo.h"
#include "app/pages/subscription/slots/one_time_places.h"
#include "app/pages/subscription/slots/order_target.h"
#include "app/pages/subscription/slots/quantity_rules.h"
#include "app/pages/subscription/slots/referral_balance.h"
#include "app/pages/subscription/state/subscription_page_state.h"

namespace korvel::app {

namespace {

std::vector<OrderLocation> orderLocations(const std::vector<SubscriptionLocation>& locations) {
  std::vector<OrderLocation> sent;
  sent.reserve(locations.size());
  for (const SubscriptionLocation& location : locations) {
    sent.push_back(OrderLocation{.cityId = location.cityId, .groupId = location.groupId});
  }
  return sent;
}

}  // namespace

WebOrderInputs webOrderInputs(const SubscriptionPageState& page, const Pricing& plan) {
  const SubscriptionPageProps& props = page.props();
  WebOrderInputs inputs;
  // On the shared tier the recurring switch alone is not enough; without sharedAutoRenew the order
  // becomes a one-time one, which also changes its locations and quantity below.
  inputs.subscribe = page._webRecurring && (!page._sharedTier || sharedAutoRenew(page));
  const PromoQuote* promo = validPromo(page);
  // A trial needs a subscription and gives way to a valid promo, so one order does not carry both.
  inputs.trial = inputs.subscribe && page._trialSelected && promo == nullptr;

  CreateOrderArgs& args = inputs.args;
  args.pricingId = plan.pricingId;
  args.currency = plan.currency;
  args.paymentMethod = page._webMethod;
  args.groupId = props.countryCode.value_or("");
  args.cityId = props.cityId.value_or("");
  args.expectedAccountRevision = page._trialPageAccountRevision;
  args.accountScope = page._consumerAccount;
  if (std::optional<int> entry = entryForExit(page)) args.entryForExit = *entry;
  args.vpnTier = page._sharedTier ? "shared" : "personal";
  if (page._sharedTier) args.protocolId = kSharedOrderProtocol;
  args.referralAmount = referralApplied(page);
  args.referralTotal = referralTotal(page);
  // A subscription sends the locations the page was opened with, while a one-time order sends the
  // places chosen for its slots, as many as oneTimeCount asks for.
  args.locations =
      inputs.subscribe ? orderLocations(props.locations) : orderLocations(oneTimeLocations(page, oneTimeCount(page)));
  if (promo != nullptr) {
    args.promoCode = promo->code();
    args.promoQuoteId = promo->quoteId();
  }
  args.subscribe = inputs.subscribe;
  if (inputs.subscribe) {
    // The inner max keeps the upper bound at 1 or more, since clamp needs its bounds in order.
    // With a maximum of 5, a quantity of 7 becomes 5; with a maximum of 0 it becomes 1.
    args.quantity = page._sharedTier ? std::clamp(page._webQuantity, 1, std::max(1, sharedWebMaxQuantity(page)))
                                     : page._webQuantity;
  } else {
    args.quantity = page._sharedTier ? oneTimeCount(page) : 1;
  }
  args.trial = inputs.trial;
  args.ruOpenCheck = true;
  return inputs;
}

// A capacity quantity replaces the one in the inputs, including its clamped value: 5 in the inputs
// and 3 accepted sends 3. The inputs stay unchanged for a further call.
CreateOrderArgs webOrderArgs(const WebOrderInputs& inputs, std::optional<int> capacityQuantity, bool acceptClosed) {
  CreateOrderArgs args = inputs.args;
  if (capacityQuantity) args.quantity = *capacityQuantity;
  args.acceptClosed = acceptClosed;
  return args;
}

// Code and quote id go together, because a quote left without its code would still tie the order
// to the promo.
WebOrderInputs withoutPromo(WebOrderInputs inputs) {
  inputs.args.promoCode.reset();
  inputs.args.promoQuoteId.reset();
  return inputs;
}

}  // namespace korvel::app
