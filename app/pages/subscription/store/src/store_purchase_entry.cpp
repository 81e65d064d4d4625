// The store purchase entry: from the store action bar with the chosen offer, and from the web
// form when the user picked Google Pay. The store product is matched with a plan of the
// location by its term before the store attempt runs.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/pages/subscription/pricing/web_plans.h"
#include "app/pages/subscription/rescue/checkout_account.h"
#include "app/pages/subscription/slots/order_target.h"
#include "app/pages/subscription/state/subscription_page_state.h"
#include "app/pages/subscription/store/page_store.h"
#include "app/pages/subscription/store/shared_store_rules.h"
#include "app/pages/subscription/store/store_buy.h"
#include "app/pages/subscription/web_checkout/order_handoff.h"
#include "app/pages/subscription/web_checkout/payment_return.h"
#include "app/pages/subscription/web_checkout/web_checkout.h"
#include "app/services/account_info/get_account_info.h"
#include "app/services/api/my_api.h"
#include "app/services/checkout/pricing_duration.h"
#include "app/services/checkout/promo/pending_promo.h"
#include "app/services/store/purchases/my_purch.h"
#include "app/services/store/ids/store_product_ids.h"
#include "lib/log/log.h"
#include "lib/text/trim.h"

namespace korvel::app {

using toolkit::async::Task;

namespace {

constexpr const char* kTag = "subscription";

void debugLine(const std::string& text) { log::debug(kTag, text); }

// An empty callerCurrent counts as a yes, so a caller without its own condition is bound only by
// the page's two. startPurchase asks this on entry and again after the guest sign-in, because the
// page, a held checkout or the caller's token can change during that wait.
bool mayAct(const SubscriptionPageState& page, const CurrencyTest& callerCurrent) {
  return page._consumerCurrent() && !page._checkoutHeld && (!callerCurrent || callerCurrent());
}

void noPricing(SubscriptionPageState& page, int revision) {
  page.rebuild([&] { setStoreError(page, "cannot_find_pricing_id", revision); });
}

// The page's plan for the store product: the first of the product's term (on the shared
// tariff only with a store offer whose quote matches); else, on the personal tariff, the plan
// at the product's place in the store's list.
std::optional<Pricing> planForProduct(const SubscriptionPageState& page, const std::string& productId, int index,
                                      const std::optional<StoreOffer>& purchaseOffer) {
  const std::vector<Pricing> plans = effectivePackagePricing(page);
  const int months = storeProductDurationMonths(productId);
  debugLine("🔍 [PRICING] Product duration: " + std::to_string(months) + " months");
  // The caller's offer wins over the one looked up by product id. With neither, quote below stays
  // at end(), so on the shared tariff no plan can match.
  const std::optional<StoreOffer> offer = purchaseOffer ? purchaseOffer : MyPurch::offerById(productId);
  for (const Pricing& plan : plans) {
    const int planMonths = pricingDurationMonths(plan);
    debugLine("  💰 Pricing duration: " + std::to_string(planMonths) + " months (term: " + plan.term +
              ", period: " + plan.period + ")");
    if (planMonths != months) continue;
    if (page._sharedTier) {
      // The end() test comes first and guards both dereferences after it: a missing offer also
      // yields end(), so *offer and quote->second are read only when both exist.
      const auto quote = offer ? page._sharedQuotes.find(pageSharedOfferKey(*offer, 1)) : page._sharedQuotes.end();
      if (quote == page._sharedQuotes.end() || !sharedPlanMatches(page, *offer, quote->second)) continue;
    }
    debugLine("✅ [PRICING] Found matching pricing: " + plan.id);
    return plan;
  }
  debugLine("❌ [PRICING] No matching pricing found for duration: " + std::to_string(months));
  // The range check covers index -1, a product absent from the page's list, and a store list
  // longer than the plans. With three plans, index 2 returns the last one and index 3 falls
  // through to nullopt.
  if (!page._sharedTier && index >= 0 && index < static_cast<int>(plans.size())) {
    debugLine("❌ [PRICING] Trying to use index-based approach as fallback...");
    return plans[static_cast<std::size_t>(index)];
  }
  debugLine("❌ [PRICING] No usable fallback index: " + std::to_string(index));
  return std::nullopt;
}

}  // namespace

// Runs in a fixed order: gates, sign-in, promo cleanup, plan match, store attempt. The arguments
// are taken by value so that the coroutine owns them across its waits; a reference to a caller's
// temporary could dangle after the first co_await.
Task<void> startPurchase(std::shared_ptr<SubscriptionPageState> page, AccountInfo accountInfo, std::string productId,
                         std::optional<StoreOffer> purchaseOffer, CurrencyTest callerCurrent,
                         RequestToken paymentOwner) {
  if (!mayAct(*page, callerCurrent)) co_return;
  if (const std::optional<int> entry = entryForExit(*page); entry && !entrySubscriptionPayable(entry)) {
    auto opening = openEntryInAccount(page, entry);
    co_await opening;
    co_return;
  }
  // The signed-in account replaces the guest's info, since clientId() is read from accountInfo for
  // the store attempt further down. A sign-in that returns nothing ends the purchase without
  // setting an error here.
  if (isGuestNopay(*page)) {
    auto signingIn = ensureNopaySignedIn(page);
    const std::optional<AccountInfo> signedIn = co_await signingIn;
    if (!signedIn || !mayAct(*page, callerCurrent)) co_return;
    accountInfo = *signedIn;
  }
  // Read after the sign-in wait, so an error below is tied to the account revision in force then.
  const int revision = MyAPI::accountRevision().value();
  if (!text::isBlank(page->_promoCode) && (!purchaseOffer || !purchaseOffer->offerId)) {
    // A typed code belongs to the web checkout; a store offer without its own offer id drops it.
    page->rebuild([&] {
      page->_promoCode.clear();
      page->_storePromoBusy = false;
      page->_storePromoOffer.reset();
    });
    PromoLinks::clear().future().ignore();
  }

  // This is a reference into the page, so it relies on there being no co_await before its last use
  // below. A wait added in between could let the list change under it and make index point to
  // another product.
  const std::vector<StoreProductDetails>& products = page->_storeProducts;
  const std::vector<Pricing> plans = effectivePackagePricing(*page);
  debugLine("🔍 [PRICING] Looking for pricing ID...");
  debugLine("🔍 [PRICING] Selected product ID: " + productId);
  debugLine("🔍 [PRICING] Available products count: " + std::to_string(products.size()));
  debugLine("🔍 [PRICING] Available pricing count: " + std::to_string(plans.size()));
  for (const StoreProductDetails& product : products) debugLine("  📦 Product: " + product.id + ", Price: " + product.price);
  for (const Pricing& plan : plans) {
    debugLine("  💰 Pricing: id=" + plan.id + ", term=" + plan.term + ", period=" + plan.period);
  }
  const auto listed = std::find_if(products.begin(), products.end(),
                                   [&](const StoreProductDetails& d) { return d.id == productId; });
  const int index = listed == products.end() ? -1 : static_cast<int>(listed - products.begin());
  debugLine("🔍 [PRICING] Product index: " + std::to_string(index));

  // An offer must be known for the product id even when the caller passed purchaseOffer; otherwise
  // the attempt stops before any plan is chosen.
  if (productId.empty() || !MyPurch::offerById(productId)) {
    std::string ids;
    for (const StoreProductDetails& product : products) ids += (ids.empty() ? "" : ", ") + product.id;
    debugLine("❌ [PRICING] Product not recognized by the store layer!");
    debugLine("❌ [PRICING] Selected: " + productId);
    debugLine("❌ [PRICING] Available products: " + ids);
    noPricing(*page, revision);
    co_return;
  }
  const std::optional<Pricing> plan = planForProduct(*page, productId, index, purchaseOffer);
  if (!plan) {
    noPricing(*page, revision);
    co_return;
  }
  debugLine("✅ [PRICING] Using pricing ID: " + plan->id);
  auto buying = buyFromStore(page, std::move(callerCurrent), accountInfo.clientId(), std::move(paymentOwner),
                             plan->id, productId, std::move(purchaseOffer));
  co_await buying;
}

// The token, revision and renewal mode are copied before the wait, so a later change on the page
// does not alter this attempt.
Task<void> startGooglePayFromCheckout(std::shared_ptr<SubscriptionPageState> page) {
  const RequestToken token = page->_purchaseToken;
  const int revision = page->_trialPageAccountRevision;
  const bool subscribe = page->_webRecurring;
  std::optional<Pricing> chosen;
  for (const Pricing& plan : webPlans(*page)) {
    if (page->_selectedPricingId && plan.pricingId == *page->_selectedPricingId) {
      chosen = plan;
      break;
    }
  }
  // std::max keeps the term at one month or more: a plan that reports 0 months asks for the
  // 1-month product, as does a missing selection, while 12 stays 12.
  const std::string productId = storeProductId(chosen ? std::max(1, pricingMonths(*chosen)) : 1, subscribe);
  auto reading = getAccountInfo({.forCheckout = true});
  DataOrFailure<AccountInfo> info = co_await reading;
  // A token changed during the read ends this attempt silently, before it can write a message or
  // switch the store mode.
  if (!page->_consumerCurrent() || page->_purchaseToken != token) co_return;
  // A successful answer without data is refused too, because info.data() is dereferenced below.
  if (!info.isSuccess() || !info.data()) {
    page->rebuild([&] {
      page->_webMessage = info.message().value_or("unexpected_error");
      page->_webMessageStamp = NoticeStamp{.revision = revision, .serial = ++page->_noticeSerial};
    });
    co_return;
  }
  page->rebuild([&] {
    page->_webMessage.reset();
    page->_storeSubscription = subscribe;
  });
  if (chosen) recordCheckoutOpened(*page, "google_pay", *chosen, subscribe, std::nullopt);
  // The test holds the page weakly so that keeping it does not extend the page's life. It turns
  // false once the page is no longer mounted or its token differs.
  std::weak_ptr<toolkit::ui::StateBase> weak = page->weak_from_this();
  CurrencyTest stillCurrent = [weak, token] {
    std::shared_ptr<SubscriptionPageState> alive = SubscriptionPageState::mountedPage(weak);
    return alive && alive->_purchaseToken == token;
  };
  // No offer is passed, so startPurchase drops a typed promo code and planForProduct looks the
  // offer up by product id.
  auto purchasing = startPurchase(page, *info.data(), productId, std::nullopt, std::move(stillCurrent), token);
  co_await purchasing;
}

}  // namespace korvel::app
