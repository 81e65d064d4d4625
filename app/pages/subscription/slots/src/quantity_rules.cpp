#include "app/pages/subscription/slots/quantity_rules.h"

#include <algorithm>
#include <functional>

#include "app/pages/subscription/pricing/web_plans.h"
#include "app/pages/subscription/store/shared_store_rules.h"
#include "app/services/checkout/slots/one_time_quantity.h"
#include "app/services/store/purchases/my_purch.h"
#include "app/services/store/ids/store_product_ids.h"

namespace korvel::app {

namespace {

int pageLocationCount(const SubscriptionPageState& page) { return static_cast<int>(page.props().locations.size()); }

}  // namespace

int newLocationCount(const SubscriptionPageState& page) {
  return std::clamp(pageLocationCount(page), 1, kMaxOrderQuantity);
}

std::optional<int> sharedUpgradeFrom(const SubscriptionPageState&) {
  // Only a store-managed shared subscription is upgraded in place; the web route never is.
  return std::nullopt;
}

int minimumPurchaseQuantity(const SubscriptionPageState& page) {
  const int base = page._sharedTier ? sharedUpgradeFrom(page).value_or(0) : page._upgradeFromQuantity.value_or(0);
  // A large upgrade base must not overflow the sum before the clamp.
  const long sum = static_cast<long>(std::max(base, 0)) + newLocationCount(page);
  return static_cast<int>(std::clamp<long>(sum, 1, kMaxOrderQuantity));
}

int webMinimumQuantity(const SubscriptionPageState& page) {
  return page._sharedTier ? minimumPurchaseQuantity(page) : newLocationCount(page);
}

std::optional<SharedVpnQuote> sharedQuoteFor(const SubscriptionPageState& page, int months) {
  for (const Pricing& plan : effectivePackagePricing(page)) {
    if (pricingMonths(plan) == months && plan.sharedVpn && plan.sharedVpn->available) return plan.sharedVpn;
  }
  return std::nullopt;
}

int sharedMaxQuantityFor(const SubscriptionPageState& page, int months) {
  const std::optional<SharedVpnQuote> quote = sharedQuoteFor(page, months);
  return quote ? quote->maxQuantity : 1;
}

int sharedWebMaxQuantity(const SubscriptionPageState& page) {
  // Choosing the default plan asks whether a trial is in play for the default term, which
  // asks whether the cart (its one-time count among it) may carry a promo, which asks this.
  // Inside that question no plan is chosen yet, so the answer is the one without a plan.
  static thread_local bool choosingPlan = false;
  if (choosingPlan) return 1;
  choosingPlan = true;
  std::optional<Pricing> plan;
  try {
    plan = selectedWebPlan(page);
  } catch (...) {
    choosingPlan = false;
    throw;
  }
  choosingPlan = false;
  return plan ? sharedMaxQuantityFor(page, pricingMonths(*plan)) : 1;
}

int webOneTimeMax(const SubscriptionPageState& page) {
  return page._sharedTier ? sharedWebMaxQuantity(page) : kMaxOrderQuantity;
}

int sharedSelectedMaxQuantity(const SubscriptionPageState& page) {
  if (!page._selectedProductId) return 1;
  const std::optional<SharedVpnQuote> quote = sharedQuoteFor(page, storeProductDurationMonths(*page._selectedProductId));
  if (!quote) return 1;
  const auto sold = quote->storeQuantityAvailableByPlatform.find(kSharedStorePlatform);
  return sold != quote->storeQuantityAvailableByPlatform.end() && sold->second ? quote->maxQuantity : 1;
}

int storeOneTimeMax(const SubscriptionPageState& page) {
  if (!page._selectedProductId) return 1;
  const int months = storeProductDurationMonths(*page._selectedProductId);
  const bool shared = page._sharedTier;
  const int limit = shared ? sharedSelectedMaxQuantity(page) : kMaxOrderQuantity;
  return storeOneTimeMaxQuantity(limit, [months, shared](int quantity) {
    return MyPurch::offerForOneTime(months, quantity, shared).has_value();
  });
}

bool oneTimeStepperAllowed(const SubscriptionPageState& page) {
  const SubscriptionPageProps& props = page.props();
  if (props.pendingPayment || props.autoPurchaseProductId || props.nopayCheckout || props.trialOffer ||
      props.initialUpgradeFromQuantity) {
    return false;
  }
  if (page._sharedTier) return true;
  return !props.locations.empty() || props.countryCode.has_value();
}

int oneTimeBaseCount(const SubscriptionPageState& page) { return std::max(pageLocationCount(page), 1); }

namespace {

int boundedOneTimeCount(const SubscriptionPageState& page, const std::function<int()>& maximum) {
  const int base = oneTimeBaseCount(page);
  // Without a choice the count is the base whatever the maximum: the lower bound wins.
  if (!oneTimeStepperAllowed(page) || !page._oneTimeCountChoice) return base;
  return std::max(base, std::min(*page._oneTimeCountChoice, maximum()));
}

}  // namespace

int oneTimeCount(const SubscriptionPageState& page) {
  return boundedOneTimeCount(page, [&page] { return webOneTimeMax(page); });
}

int storeOneTimeCount(const SubscriptionPageState& page) {
  return boundedOneTimeCount(page, [&page] { return storeOneTimeMax(page); });
}

bool sharedAutoRenew(const SubscriptionPageState& page) {
  if (!page._sharedTier) return false;
  const std::optional<Pricing> plan = selectedWebPlan(page);
  if (!plan || plan->currency != "USD") return false;
  const std::optional<SharedVpnQuote> quote = sharedQuoteFor(page, pricingMonths(*plan));
  return quote && quote->autoRenewAvailable;
}

}  // namespace korvel::app
