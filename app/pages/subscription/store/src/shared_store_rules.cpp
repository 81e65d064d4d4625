/*
 * Decides which shared products the store may sell on this page. The checks build on one another:
 * the two availability questions at the end try the plan terms through sharedStoreSkuAllowed,
 * which tests the plan's flags, trial and seat count and then asks sharedOfferAvailable for a
 * matching stored quote. That last step compares the store's price data with the quote in
 * sharedPlanMatches. Nothing here changes the page, and a missing quote, plan flag or offer leads
 * to a refusal. The clock and key helpers are shared with the quote refresh, so both sides build
 * the same keys and read the same time.
 */
#include "app/pages/subscription/store/shared_store_rules.h"

#include <algorithm>
#include <array>
#include <regex>
#include <vector>

#include "app/pages/subscription/pricing/trial_in_play.h"
#include "app/pages/subscription/pricing/web_plans.h"
#include "app/pages/subscription/slots/quantity_rules.h"
#include "app/pages/subscription/slots/shared_seats.h"
#include "app/pages/subscription/state/subscription_page_state.h"
#include "app/pages/subscription/store/store_keys.h"
#include "app/services/checkout/trial_at_checkout.h"
#include "app/services/store/purchases/my_purch.h"
#include "app/services/store/plugin/store_plugin.h"
#include "app/services/store/quotes/shared_store_quote_match.h"
#include "app/services/store/ids/store_product_ids.h"
#include "lib/time/system_clock.h"
#include "platform/toolkit/async/executor.h"

namespace korvel::app {

namespace {

// Plan lengths in months that the two availability checks at the end try one after another.
constexpr std::array<int, 4> kStoreTerms{1, 3, 6, 12};

// A platform missing from the map reads as false, so a sale has to be allowed explicitly.
bool says(const std::map<std::string, bool>& byPlatform) {
  const auto found = byPlatform.find(kSharedStorePlatform);
  return found != byPlatform.end() && found->second;
}

// The seat count of a shared one-time quantity tier id (".shared.p.q<n>."), 1 without one.
int oneTimeTierSeats(const std::string& productId) {
  // Static, so the pattern is compiled once and not on every check.
  static const std::regex tier(R"(\.shared\.p\.q(\d+)\.)");
  std::smatch match;
  if (!std::regex_search(productId, match, tier)) return 1;
  const std::string digits = match[1].str();
  // ".shared.p.q12." gives 12, and three or more digits give 99 without converting them. This
  // keeps std::stoi from throwing on a number too long for an int, and 99 then has to pass the
  // plan's maxQuantity.
  if (digits.size() > 2) return 99;
  return std::stoi(digits);
}

}  // namespace

// Prefers the clock of the running executor, so that quote expiry and the timers set from it
// follow the same time. Outside an executor the system clock answers.
time::WallTime storeRouteNow() {
  toolkit::async::Executor* executor = toolkit::async::Executor::current();
  return executor != nullptr ? executor->clock().wallNow() : time::SystemClock::instance().wallNow();
}

bool pageStoreIsGooglePlay() {
  StorePlugin* store = storePlugin();
  return store != nullptr && store->kind() == StoreKind::googlePlay;
}

// Quotes are written and read under this key. Going through one function keeps the Google Play
// flag the same on both sides; a differing flag could make stored quotes unfindable.
std::string pageSharedOfferKey(const StoreOffer& offer, int purchaseQuantity) {
  return sharedOfferKey(offer, purchaseQuantity, pageStoreIsGooglePlay());
}

// An upgrade from existing shared seats gets no trial. Otherwise the plan for these months must
// offer one, the page must have a trial offer in play, and the checkout must allow trials.
bool sharedTrialAllowedFor(const SubscriptionPageState& page, int months) {
  if (sharedUpgradeFrom(page)) return false;
  const std::optional<SharedVpnQuote> quote = sharedQuoteFor(page, months);
  if (!quote || !quote->trialAvailable) return false;
  if (page._inlineTrialOffer || baseWidgetTrialOffer(page)) return TrialAtCheckout::instance().allowed();
  return false;
}

bool sharedPlanMatches(const SubscriptionPageState& page, const StoreOffer& offer,
                       const std::optional<SharedStoreQuote>& quote, std::optional<std::string> offerId,
                       int purchaseQuantity) {
  if (!page._consumerCurrent() || !quote) return false;
  // An explicit offerId wins over the one derived from the offer.
  const std::optional<std::string> keyValue = offerId ? offerId : storeOfferKeyValue(offer, pageStoreIsGooglePlay());
  // The quote may belong to any of the page's plans, so each open plan is tried until one matches.
  // Price, currency, units, storefront and the present time go into the comparison together, so a
  // quote that fitted earlier can stop fitting later.
  for (const Pricing& plan : effectivePackagePricing(page)) {
    if (!plan.sharedVpn || !plan.sharedVpn->available || !says(plan.sharedVpn->storeAvailableByPlatform)) continue;
    SharedStorePurchase purchase{.pricing = plan,
                                 .storeCurrency = offer.details.currencyCode,
                                 .offerId = keyValue,
                                 .provider = kSharedStorePlatform,
                                 .productId = offer.productId(),
                                 .units = purchaseQuantity,
                                 .rawPrice = offer.details.rawPrice,
                                 .storePriceText = offer.recurringAmount(),
                                 .quote = quote,
                                 .storefront = page._sharedQuoteStorefront,
                                 .trial = offer.trial,
                                 .now = storeRouteNow()};
    if (sharedVpnNativePlanMatches(purchase)) return true;
  }
  return false;
}

// An unknown key gives an empty quote, which sharedPlanMatches refuses.
bool sharedOfferAvailable(const SubscriptionPageState& page, const StoreOffer& offer, int purchaseQuantity) {
  const auto found = page._sharedQuotes.find(pageSharedOfferKey(offer, purchaseQuantity));
  const std::optional<SharedStoreQuote> quote =
      found == page._sharedQuotes.end() ? std::nullopt : std::optional<SharedStoreQuote>(found->second);
  return sharedPlanMatches(page, offer, quote, std::nullopt, purchaseQuantity);
}

// The full gate for one product: account, plan flags, trial, seats, and finally a matching quote.
// A given `purchaseOffer` is judged as it is; without one the offer is looked up by product id.
bool sharedStoreSkuAllowed(const SubscriptionPageState& page, const std::string& productId, int count,
                           const std::optional<StoreOffer>& purchaseOffer) {
  if (!page._consumerCurrent() || !isSharedStoreProductId(productId)) return false;
  const int months = storeProductDurationMonths(productId);
  const std::optional<SharedVpnQuote> quote = sharedQuoteFor(page, months);
  if (!quote || !says(quote->storeAvailableByPlatform)) return false;
  if (MyPurch::isSubscriptionProduct(productId) && !says(quote->storeSubscriptionAvailableByPlatform)) return false;
  if (isStoreTrialProductId(productId) && !sharedTrialAllowedFor(page, months)) return false;
  // Seats can come from the count asked for, the product's quantity or the tier in its id, and the
  // largest decides. Count 1 with an id containing ".shared.p.q3." means 3 seats, which needs the
  // quantity flag and a maxQuantity of at least 3.
  const int seats = std::max({count, storeProductQuantity(productId), oneTimeTierSeats(productId)});
  if (seats > 1 && (!says(quote->storeQuantityAvailableByPlatform) || quote->maxQuantity < seats)) return false;
  const std::optional<StoreOffer> offer = purchaseOffer ? purchaseOffer : MyPurch::offerById(productId);
  if (!offer) return false;
  // Tested again on the offer, because a product whose id is not a trial id can still come with a
  // trial offer.
  if (offer->trial && !sharedTrialAllowedFor(page, months)) return false;
  // Quantity 1 although `seats` may be higher: the seats are part of the product, and the quotes
  // are stored under keys for one purchase.
  return sharedOfferAvailable(page, *offer, 1);
}

bool sharedStoreOneTimeAvailable(const SubscriptionPageState& page) {
  return std::any_of(kStoreTerms.begin(), kStoreTerms.end(), [&](int months) {
    const std::optional<StoreOffer> offer = MyPurch::offerById(sharedVpnStoreProductId(months));
    return offer && sharedStoreSkuAllowed(page, offer->productId());
  });
}

bool sharedStoreSubscriptionAvailable(const SubscriptionPageState& page) {
  if (sharedAutoRenewalLocked(page)) return false;
  return std::any_of(kStoreTerms.begin(), kStoreTerms.end(), [&](int months) {
    // The subscription offer is passed along, so the check judges this very offer instead of one
    // looked up by product id.
    const std::optional<StoreOffer> offer = MyPurch::sharedSubscriptionOffer(months, false);
    return offer && sharedStoreSkuAllowed(page, offer->productId(), 1, offer);
  });
}

}  // namespace korvel::app
