/*
 * Works out from the page's state whether the cart may carry a promo code, which code that is and
 * whether the stored quote still counts. The checks build on one another: promoOfferedForCart and
 * promoMultiLocation feed promoEligible, and the quote lookups start from there. Quotes, refusals
 * and suggestions are tied to a cart by comparing key text, so a stale one needs no clearing, it
 * just stops matching. Only syncLinkedPromoToTerm and dropPromoCode change the page, and neither
 * calls rebuild, so that is left to the caller.
 */
#include "app/pages/subscription/promo/page_promo.h"

#include <string_view>

#include "app/pages/subscription/pricing/web_plans.h"
#include "app/pages/subscription/slots/one_time_places.h"
#include "app/pages/subscription/slots/order_target.h"
#include "app/pages/subscription/slots/quantity_rules.h"
#include "app/pages/subscription/state/subscription_page_state.h"
#include "app/pages/subscription/trial/page_trial.h"
#include "app/services/api/my_api.h"
#include "app/services/checkout/promo/promo_term_rule.h"
#include "lib/json/json.h"
#include "lib/text/trim.h"

namespace korvel::app {

namespace {

// The test drive's checkout hides promos for a paired route.
bool testDriveHidesPromo(const SubscriptionPageState& page) {
  const std::shared_ptr<NopayCheckoutContext>& context = page.props().nopayCheckout;
  return context && context->plan && context->plan->pair;
}

// Gates both the quote and the automatic code. A trial flag that is still set on a one-time cart
// has no effect here.
bool trialOnRecurringCart(const SubscriptionPageState& page) { return page._trialSelected && page._webRecurring; }

// A missing value becomes JSON null, so it gives a different cart key than an empty string does.
json::Json optionalText(const std::optional<std::string>& text) {
  return text ? json::Json(*text) : json::Json(nullptr);
}

}  // namespace

// The key is compared as whole text, so each value counts by its position. Going from quantity 1
// to 2 changes the text, and a quote made under the old text stops matching. A new input that
// affects a quote has to be added here too, or old quotes would outlive its change.
std::string promoCartKey(const SubscriptionPageState& page) {
  const std::optional<Pricing> plan = selectedWebPlan(page);
  json::Json key = json::Json::array({
      MyAPI::accountRevision().value(),
      page._sharedTier,
      plan ? json::Json(plan->pricingId) : json::Json(nullptr),
      page._webMethod,
      optionalText(page.props().countryCode),
      optionalText(page.props().cityId),
      page._webRecurring,
      page._webQuantity,
      oneTimeCount(page),
  });
  return key.dump();
}

std::string autoPromoCodeForTier(const SubscriptionPageState& page) {
  // Until the free capabilities are present there is no policy to read, hence no automatic code.
  if (!page._freeCapabilities) return {};
  const FreeUIPolicy& policy = page._freeCapabilities->uiPolicy;
  std::string code = annualAutoPromoCode(policy.autoPromoCode, policy.autoPromoEnabled);
  if (code.empty()) return {};
  if (page._sharedTier && isAnnualOnlyAutoPromoCode(code)) return {};
  return code;
}

bool promoOfferedForMethod(const SubscriptionPageState& page) {
  if (testDriveHidesPromo(page)) return false;
  return page._webMethod != "googlepay";
}

bool promoOfferedForCart(const SubscriptionPageState& page) {
  if (!promoOfferedForMethod(page)) return false;
  // A recurring cart passes with any quantity, a one-time cart only up to one: a one-time count of
  // 2 is refused.
  return page._webRecurring || oneTimeCount(page) <= 1;
}

bool promoMultiLocation(const SubscriptionPageState& page) {
  if (page.props().locations.size() > 1) return true;
  if (page._webRecurring) return false;
  return !oneTimePlaces(page, oneTimeCount(page)).empty();
}

bool promoEligible(const SubscriptionPageState& page) { return promoOfferedForCart(page) && !promoMultiLocation(page); }

// Returns a pointer into page._promoQuote. It is good only until that quote is reset or replaced,
// so do not keep it across a rebuild or a co_await.
const PromoQuote* quotedPromo(const SubscriptionPageState& page) {
  if (!page._promoQuote || !promoEligible(page)) return nullptr;
  const PromoQuote& quote = *page._promoQuote;
  if (quote.cartKey() != promoCartKey(page) || quote.code() != page._promoCode || quote.expired()) return nullptr;
  return &quote;
}

// The trial only hides the quote. It stays stored, and counts again once the trial is off if
// quotedPromo still accepts it.
const PromoQuote* validPromo(const SubscriptionPageState& page) {
  if (trialOnRecurringCart(page)) return nullptr;
  return quotedPromo(page);
}

// onPromoApplied builds the same text from its event, so the two must keep the same form.
std::string promoRefusalMark(const SubscriptionPageState& page) {
  return promoCartKey(page) + "\n" + normalPromoCode(page._promoCode);
}

bool promoFailedHere(const SubscriptionPageState& page) {
  return page._promoFailedKey && *page._promoFailedKey == promoRefusalMark(page);
}

bool promoRetryHere(const SubscriptionPageState& page) {
  return page._promoRetryKey && *page._promoRetryKey == promoRefusalMark(page);
}

std::optional<int> promoTermMonths(const SubscriptionPageState& page) {
  if (page._webRoute == false) return std::nullopt;  // the store route has no products here
  const std::optional<Pricing> plan = selectedWebPlan(page);
  if (!plan) return std::nullopt;
  return pricingMonths(*plan);
}

// Returns "" as soon as one guard applies. A linked code, a dismissed link or an edit by the user
// outranks the automatic code. An annual-only code also needs both the selected term and the
// policy's default term to be kAnnualPromoTermMonths; other codes pass for any term.
std::string serverAutoPromoForTerm(const SubscriptionPageState& page) {
  const SubscriptionPageProps& props = page.props();
  if (page._webRoute != true) return {};
  if (!page._linkedPromoCode.empty() || page._linkedPromoDismissed || page._promoTouched) return {};
  if (promoMultiLocation(page) || props.nopayCheckout || entryForExit(page) || props.pendingPayment) return {};
  if (trialOnRecurringCart(page) || hasTrialInPlayForDefaultTerm(page)) return {};
  std::string code = autoPromoCodeForTier(page);
  if (code.empty() || !isAnnualOnlyAutoPromoCode(code)) return code;
  // Without a term the optional is empty and compares unequal, so an annual-only code is not
  // offered.
  const bool annualTerm = promoTermMonths(page) == kAnnualPromoTermMonths;
  const bool annualDefault = page._freeCapabilities &&
                             page._freeCapabilities->uiPolicy.upsellDefaultTermMonths == kAnnualPromoTermMonths;
  return annualTerm && annualDefault ? code : std::string();
}

bool promoFromServerAuto(const SubscriptionPageState& page) {
  if (page._serverAutoPromoCode.empty() || page._promoCode.empty()) return false;
  return page._serverAutoPromoCode == page._promoCode && page._promoCode == serverAutoPromoForTerm(page);
}

// _linkedPromoCode itself is not changed, so the linked code returns when the user goes back to a
// term that allows it.
std::string linkedPromoForTerm(const SubscriptionPageState& page) {
  if (page._invitePlan) return page._linkedPromoCode;
  if (const std::optional<int> months = promoTermMonths(page);
      months && promoHiddenForTerm(page._linkedPromoCode, *months)) {
    return autoPromoCodeForTier(page);
  }
  return page._linkedPromoCode;
}

bool promoFromLink(const SubscriptionPageState& page) {
  return !page._linkedPromoCode.empty() && !page._promoCode.empty() && page._promoCode == linkedPromoForTerm(page);
}

std::optional<std::pair<std::string, double>> rescuePromoOffer(const SubscriptionPageState& page) {
  // Suggestions fetched for another cart are ignored here.
  if (!page._promoSuggestionsCartKey || *page._promoSuggestionsCartKey != promoCartKey(page)) return std::nullopt;
  for (const json::Json& offer : page._promoSuggestions) {
    const std::string code = normalPromoCode(promoOfferCode(offer));
    if (code.empty() || !offer.is_object()) continue;
    const auto percent = offer.find("percent");
    if (percent == offer.end() || !percent->is_number()) continue;
    const double value = percent->get<double>();
    // The first usable offer wins, not the highest: percents 0, 10 and 25 give the 10.
    if (value > 0) return std::make_pair(code, value);
  }
  return std::nullopt;
}

std::string effectiveHandoffPromoCode(const SubscriptionPageState& page, std::optional<int> termMonths) {
  const bool storeRoute = page._webRoute == false;
  const bool trial = page._trialSelected || (storeRoute && storeTrialInPlay(page));
  const std::string code(text::trim(page._promoCode));
  // An automatic code gives way to a trial; a code from elsewhere is handed over even then.
  if (!code.empty() && (!trial || !promoFromServerAuto(page))) return code;
  if (storeRoute && page._storePromoCode) {
    const std::string storeCode(text::trim(*page._storePromoCode));
    if (!storeCode.empty()) return storeCode;
  }
  if (trial) return {};
  const std::string automatic = autoPromoCodeForTier(page);
  if (!automatic.empty() && (!isAnnualOnlyAutoPromoCode(automatic) || termMonths == kAnnualPromoTermMonths)) {
    return automatic;
  }
  if (page._sharedTier) return {};
  if (const auto offer = rescuePromoOffer(page)) return offer->first;
  return {};
}

void syncLinkedPromoToTerm(SubscriptionPageState& page) {
  if (!page._linkedPromoCode.empty()) {
    page._serverAutoPromoCode.clear();
    // The code follows the term only while the cart still holds what the link last put there. A
    // code typed by the user differs from _linkedPromoApplied and is left alone.
    if (page._linkedPromoDismissed || page._promoCode != page._linkedPromoApplied) return;
    const std::string code = linkedPromoForTerm(page);
    page._linkedPromoApplied = code;
    if (code != page._promoCode) {
      page._promoCode = code;
      page._promoQuote.reset();
    }
    return;
  }
  if (page._linkedPromoDismissed || page._promoTouched) {
    page._serverAutoPromoCode.clear();
    return;
  }
  // Two empty codes count as equal, which is how an empty cart gets its first automatic code.
  if (page._promoCode != page._serverAutoPromoCode) return;
  const std::string code = serverAutoPromoForTerm(page);
  page._serverAutoPromoCode = code;
  if (code != page._promoCode) {
    page._promoCode = code;
    page._promoQuote.reset();
    if (code.empty()) page._appliedPromoCode.reset();
  }
}

void dropPromoCode(SubscriptionPageState& page) {
  page._promoCode.clear();
  page._promoQuote.reset();
  page._appliedPromoCode.reset();
  page._serverAutoPromoCode.clear();
  // Without this mark the next syncLinkedPromoToTerm would find two empty codes and could fill in
  // the same automatic code again.
  page._promoTouched = true;
  page._promoFailedKey.reset();
  page._promoRetryKey.reset();
}

}  // namespace korvel::app
