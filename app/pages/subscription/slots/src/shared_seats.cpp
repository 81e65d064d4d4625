/*
 * Holds the rules for when the shared tier can be chosen, which plan a free slot is ordered with,
 * and what discount the tier can advertise. Most answers come from the page's effective pricing,
 * where a plan counts as shared only if its shared quote is available. sharedSelectable builds on
 * sharedContextAllowed, which looks at the pending payment, automatic purchase and number of
 * locations before prices matter. applySharedUpgradeFloor is the one function here that changes
 * the page: it raises quantities to the minimum and, on the store route, renews the offers.
 */
#include "app/pages/subscription/slots/shared_seats.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string_view>

#include "app/pages/subscription/pricing/trial_in_play.h"
#include "app/pages/subscription/pricing/web_plans.h"
#include "app/pages/subscription/slots/page_slots.h"
#include "app/pages/subscription/slots/quantity_rules.h"
#include "app/pages/subscription/store/page_store.h"
#include "app/pages/subscription/store/shared_store_rules.h"
#include "app/services/caches/active_services_cache.h"
#include "app/services/checkout/pricing_duration.h"
#include "lib/text/ascii_case.h"
#include "lib/text/number_text.h"
#include "lib/text/trim.h"

namespace korvel::app {

namespace {

// The billing mode of a service renewed by a subscription of the store.
constexpr std::string_view kSharedStoreBillingMode = "subscription_apple";

// The quote must be tested before it is read; callers rely on this check before they dereference
// sharedVpn.
bool quoteAvailable(const Pricing& plan) { return plan.sharedVpn && plan.sharedVpn->available; }

// A price text as a number; 0 when it is none.
double priceValue(const std::string& text) { return text::realNumber(text::trim(text)).value_or(0.0); }

// The first plan of one month, else the first; none without plans.
std::optional<Pricing> monthlyOrFirst(const std::vector<Pricing>& plans) {
  if (plans.empty()) return std::nullopt;
  for (const Pricing& plan : plans) {
    if (pricingDurationMonths(plan) == 1) return plan;
  }
  return plans.front();
}

}  // namespace

// Gives the smallest whole percentage over all usable price pairs, so the figure does not
// overstate any of them. Pairs of 10.00 to 7.50 and 100.00 to 80.00 give 25 and 20, and the result
// is 20.
std::optional<int> sharedDiscountPercent(const std::vector<std::pair<double, double>>& pairs) {
  std::optional<std::int64_t> smallest;
  for (const auto& [personal, shared] : pairs) {
    // A pair without a real saving is skipped and does not pull the result to zero. This also
    // drops prices that priceValue could not read.
    if (!std::isfinite(personal) || !std::isfinite(shared) || personal <= 0 || shared <= 0 || shared >= personal) {
      continue;
    }
    const std::int64_t p = std::llround(personal * 100);
    const std::int64_t s = std::llround(shared * 100);
    // Checked again in cents, because rounding can turn a tiny price into 0 or make two close
    // prices equal.
    if (s <= 0 || s >= p) continue;
    // Integer division rounded to the nearest percent, halves up. For 8.00 and 7.00, p is 800 and
    // s is 700: (200 * 100 + 800) / 1600 is 13, from 12.5.
    const std::int64_t percent = (200 * (p - s) + p) / (2 * p);
    if (!smallest || percent < *smallest) smallest = percent;
  }
  // A saving that rounds to 0 percent is not worth showing and counts as none.
  if (!smallest || *smallest < 1) return std::nullopt;
  return static_cast<int>(*smallest);
}

std::optional<VpnPackage> nopaySharedExit(const SubscriptionPageState&) {
  // The test drive's order plan carries no packages yet, so no pair route names a shared exit.
  return std::nullopt;
}

bool sharedStoreSubscriptionHeld(const SubscriptionPageState&) {
  // Reads only the list already in the cache and starts no request. Without a list the answer is
  // no, so it can change once the services are loaded.
  const std::shared_ptr<const ActiveServiceList> services =
      ActiveServicesCacheService::instance().lastKnownForCurrentAccount();
  if (!services) return false;
  return std::any_of(services->begin(), services->end(), [](const ActiveServicePtr& service) {
    return service && !service->isGuest() && service->isSharedVpn() &&
           service->billingMode() == kSharedStoreBillingMode;
  });
}

bool sharedAutoRenewalLocked(const SubscriptionPageState& page) {
  return !sharedUpgradeFrom(page).has_value() && sharedStoreSubscriptionHeld(page);
}

// One available plan whose seat limit covers all the page's locations is enough; the other plans
// may allow fewer.
bool sharedSeveralLocationsAllowed(const SubscriptionPageState& page) {
  const int wanted = static_cast<int>(page.props().locations.size());
  const std::vector<Pricing> plans = effectivePackagePricing(page);
  return std::any_of(plans.begin(), plans.end(),
                     [&](const Pricing& plan) { return quoteAvailable(plan) && plan.sharedVpn->maxQuantity >= wanted; });
}

bool sharedContextAllowed(const SubscriptionPageState& page) {
  const SubscriptionPageProps& props = page.props();
  // A pending payment for the personal tier keeps the page on that tier.
  if (props.pendingPayment && !props.pendingPayment->shared()) return false;
  if (props.autoPurchaseProductId) return false;
  if (props.locations.size() >= 2 && !nopaySharedExit(page)) return sharedSeveralLocationsAllowed(page);
  return true;
}

bool sharedSelectable(const SubscriptionPageState& page) {
  if (!sharedContextAllowed(page)) return false;
  // With a trial offer in play only its shared counterpart decides, and the ordinary prices are
  // not consulted.
  if (std::optional<TrialOffer> offer = baseWidgetTrialOffer(page)) {
    return sharedTrialOfferFrom(page, offer).has_value();
  }
  // Only an explicit false means the store route. A route not decided yet falls through to the
  // plan quotes below.
  if (page._webRoute == false) return sharedStoreOneTimeAvailable(page) || sharedStoreSubscriptionAvailable(page);
  const std::vector<Pricing> plans = effectivePackagePricing(page);
  return std::any_of(plans.begin(), plans.end(), quoteAvailable);
}

// Plans without an available quote are removed first, so the fallback to the first plan also lands
// on one that can be ordered.
std::optional<Pricing> sharedSlotOrderPricing(const SubscriptionPageState& page) {
  std::vector<Pricing> plans = effectivePackagePricing(page);
  std::erase_if(plans, [](const Pricing& plan) { return !quoteAvailable(plan); });
  return monthlyOrFirst(plans);
}

std::optional<Pricing> slotOrderPricing(const SubscriptionPageState& page) {
  return monthlyOrFirst(effectivePackagePricing(page));
}

// A slot order carries one country and city, so a page with several locations does not qualify.
bool sharedFreeSlotShown(const SubscriptionPageState& page) {
  const SubscriptionPageProps& props = page.props();
  return page._sharedTier && offeredSharedSlots(page).available > 0 && (props.countryCode || props.cityId) &&
         props.locations.size() <= 1 && sharedSlotOrderPricing(page).has_value();
}

std::optional<int> pageSharedDiscountPercent(const SubscriptionPageState& page) {
  std::vector<std::pair<double, double>> pairs;
  for (const Pricing& plan : effectivePackagePricing(page)) {
    // Prices are compared only within one currency; the case of the code does not matter.
    if (!quoteAvailable(plan) || !text::equalsIgnoringAsciiCase(plan.sharedVpn->currency, plan.currency)) continue;
    pairs.emplace_back(priceValue(plan.price), priceValue(plan.sharedVpn->price));
  }
  return sharedDiscountPercent(pairs);
}

// Call after the tier or the locations change the minimum. It does nothing on the personal tier.
void applySharedUpgradeFloor(SubscriptionPageState& page, bool refreshQuotes) {
  if (!page._sharedTier) return;
  if (sharedUpgradeFrom(page) && page.props().initialSharedTab && !page._sharedUpgradeFloorApplied &&
      !page._storeRenewalChosen) {
    page._sharedUpgradeFloorApplied = true;
    if (page._webRoute == false && sharedStoreSubscriptionAvailable(page)) page._storeSubscription = true;
  }
  const int least = minimumPurchaseQuantity(page);
  // Only ever raises: with a minimum of 3, a quantity of 2 becomes 3 and 5 stays 5.
  page._storeQuantity = std::max(page._storeQuantity, least);
  page._webQuantity = std::max(page._webQuantity, least);
  if (page._webRoute != false || !refreshQuotes) return;
  // On the store route the offers of the new quantities need their quotes.
  getProducts(page);
  // The refresh may finish after the page has closed, so the callback holds it weakly and asks for
  // the products again only if it is still mounted for the same account.
  std::weak_ptr<toolkit::ui::StateBase> weak = page.weak_from_this();
  refreshSharedNativeQuotes(page.self()).future().onComplete([weak](const toolkit::async::Future<void>&) {
    std::shared_ptr<SubscriptionPageState> live = SubscriptionPageState::mountedPage(weak);
    if (live && live->_consumerCurrent()) live->rebuild([&] { getProducts(*live); });
  });
}

}  // namespace korvel::app
