/*
 * Turns store offers and the page's chosen count into the price texts and term comparisons shown
 * for each plan. A listed product goes through planQuote, which prices the count's own offer when
 * there is one and otherwise the product itself; nativeTermQuote fills in the total, the one-month
 * base and a sample price text. The term value and the best-value pick both start from that quote,
 * so they agree on the amounts. Nothing here changes the page; the results follow its subscription
 * mode, tier and count at the time of the call.
 */
#include "app/pages/subscription/store/store_plan_prices.h"

#include <algorithm>
#include <cstddef>

#include "app/pages/subscription/pricing/plan_prices.h"
#include "app/pages/subscription/pricing/store_offer_lookup.h"
#include "app/pages/subscription/slots/quantity_rules.h"
#include "app/pages/subscription/state/subscription_page_state.h"
#include "app/services/store/purchases/my_purch.h"
#include "app/services/store/plugin/store_plugin.h"
#include "app/services/store/prices/store_price_text.h"
#include "app/services/store/store_price_format.h"
#include "app/services/store/ids/store_product_ids.h"
#include "app/widgets/checkout/components/store_trial_notice.h"
#include "app/widgets/checkout/referral/plan_saving.h"

namespace korvel::app {

namespace {

constexpr const char* kSharedOneTimeMonth = "app.korvelvpn.shared.purchase.month";
constexpr const char* kPersonalOneTimeMonth = "app.korvelvpn.purchase.month";

bool hasDigit(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The one-month offer of the same kind, tier and seat count that a longer term is compared with.
std::optional<StoreOffer> monthCounterpart(const SubscriptionPageState& page, const std::string& productId) {
  const bool subscription = MyPurch::isSubscriptionProduct(productId);
  // The count comes from the product id, not from the page, so a product for three is compared
  // with one month for three whatever is selected now.
  const int quantity = storeProductQuantity(productId);
  if (quantity >= 2) {
    return subscription ? MyPurch::offerForQuantity(1, quantity, page._sharedTier)
                        : MyPurch::offerForOneTime(1, quantity, page._sharedTier);
  }
  if (page._sharedTier) {
    return subscription ? MyPurch::sharedSubscriptionOffer(1, false) : MyPurch::offerById(kSharedOneTimeMonth);
  }
  return subscription ? MyPurch::standardOfferForDuration(1) : MyPurch::offerById(kPersonalOneTimeMonth);
}

// The count's own offer for the product, when the count takes one.
std::optional<StoreOffer> countOffer(const SubscriptionPageState& page, const StoreProductDetails& product) {
  if (storePlanCount(page) < 2) return std::nullopt;
  return offerFor(page, product.id);
}

std::optional<std::string> times(const std::optional<std::string>& amount, int count) {
  if (!amount) return std::nullopt;
  const std::optional<double> value = parsePriceNumber(*amount);
  // An amount that can't be read as a number is passed on as it stands, not dropped.
  if (!value) return amount;
  return storePriceDecimalText(*value * count);
}

// The App Store sells a one-time product for several places as one purchase of that many
// units; the play store sells a product per count instead.
bool storeSellsCountsAsOnePurchase() {
  // With no store plug-in the answer is false, so prices are left unmultiplied.
  const StorePlugin* store = storePlugin();
  return store != nullptr && store->kind() == StoreKind::appStore;
}

}  // namespace

// Subscriptions and one-time purchases keep separate counts; reading the one for the current mode
// stops a count chosen in the other mode from changing the price.
int storePlanCount(const SubscriptionPageState& page) {
  return page._storeSubscription ? page._storeQuantity : storeOneTimeCount(page);
}

bool countMultipliesPrice(const SubscriptionPageState& page, const StoreOffer&) {
  return !page._storeSubscription && storeOneTimeCount(page) > 1 && storeSellsCountsAsOnePurchase();
}

std::string offerPriceText(const SubscriptionPageState& page, const StoreOffer& offer) {
  if (!countMultipliesPrice(page, offer)) return offer.price;
  // The total is worked out from the raw number, and the store's own text serves only as the
  // pattern: a raw price of 5 with a count of 3 formats 15 in the style of offer.price.
  return formatLikeStorePrice(offer.details.currencyCode, offer.price, offer.details.rawPrice * storeOneTimeCount(page));
}

SelectionAmount selectionAmount(const SubscriptionPageState& page, const toolkit::l10n::Localizations& texts) {
  const std::optional<StoreOffer> offer = selectedOffer(page);
  if (!offer) return {};
  SelectionAmount shown{.amount = offerPriceText(page, *offer)};
  if (offer->offerId) {
    shown.secondary = texts.tr("promo_first_payment");
  } else if (page._storeSubscription) {
    const std::string label = StoreTrialNotice::periodLabel(offer->period);
    // A label equal to the period itself means that no wording was found for it, so the second
    // line stays empty instead of showing the raw period.
    if (label != offer->period) shown.secondary = texts.tr(label);
  }
  return shown;
}

PlanQuote nativeTermQuote(const SubscriptionPageState& page, const StoreProductDetails& product) {
  PlanQuote quote{.currency = product.currencyCode, .months = storeProductDurationMonths(product.id)};
  std::optional<StoreOffer> counterpart;
  // A one-month product has no shorter term to be measured against, so its monthlyBase stays
  // empty.
  if (quote.months > 1) counterpart = monthCounterpart(page, product.id);
  // Amounts in different currencies can't be compared, so such a counterpart is dropped before its
  // amount or price text is used.
  if (counterpart && counterpart->details.currencyCode != product.currencyCode) counterpart.reset();
  const std::optional<StoreOffer> offer = MyPurch::offerById(product.id);
  quote.total = offer ? offer->recurringAmount() : std::nullopt;
  // The recurring amount comes first because it is what the term costs on renewal; the product's
  // raw price stands in when there is no offer or the offer has no such amount.
  if (!quote.total) quote.total = storePriceDecimalText(product.rawPrice);
  if (counterpart) quote.monthlyBase = counterpart->recurringAmount();
  // The first text with a digit becomes the pattern for formatting other amounts, since a price
  // worded without a number shows no layout to copy. The counterpart comes last, and if none has a
  // digit the template keeps its default.
  const std::string* const candidates[] = {offer ? &offer->price : nullptr, &product.price,
                                           counterpart ? &counterpart->price : nullptr};
  for (const std::string* text : candidates) {
    if (text != nullptr && hasDigit(*text)) {
      quote.priceTemplate = *text;
      break;
    }
  }
  return quote;
}

PlanQuote planQuote(const SubscriptionPageState& page, const StoreProductDetails& product) {
  const std::optional<StoreOffer> offer = countOffer(page, product);
  if (!offer) return nativeTermQuote(page, product);
  // The quote is built from the offer's own details, so its currency, total and one-month base
  // belong to the product that is sold for this count.
  PlanQuote quote = nativeTermQuote(page, offer->details);
  if (countMultipliesPrice(page, *offer)) {
    const int count = storeOneTimeCount(page);
    // Both sides are scaled by the same count so that the comparison holds: a total of 30 against
    // a monthly base of 4 becomes 90 against 12 for three.
    quote.total = times(quote.total, count);
    quote.monthlyBase = times(quote.monthlyBase, count);
    quote.months = storeProductDurationMonths(product.id);
  }
  return quote;
}

std::string planPriceText(const SubscriptionPageState& page, const StoreProductDetails& product) {
  // Falls from the count's offer to the product's own offer and then to the listed price, so a row
  // has a text even when no offer is found.
  if (const std::optional<StoreOffer> offer = countOffer(page, product)) return offerPriceText(page, *offer);
  if (const std::optional<StoreOffer> offer = MyPurch::offerById(product.id)) return offer->price;
  return product.price;
}

std::optional<std::string> planTermValue(const SubscriptionPageState& page, const toolkit::l10n::Localizations& texts,
                                         const StoreProductDetails& product) {
  const PlanQuote quote = planQuote(page, product);
  // A term of one month or of unknown length has nothing to spread the price over.
  if (quote.months <= 1 || !quote.total) return std::nullopt;
  return termValue(texts, *quote.total, quote.currency, quote.monthlyBase, quote.months, quote.priceTemplate);
}

std::optional<std::string> nativeBestValueId(const SubscriptionPageState& page,
                                             const std::vector<StoreProductDetails>& products) {
  std::vector<PlanValueEntry> entries;
  entries.reserve(products.size());
  for (const StoreProductDetails& product : products) {
    const PlanQuote quote = planQuote(page, product);
    // Each product gets an entry even when its amounts are missing, because the index that
    // bestSavingTerm returns is used on products below; skipping one would shift the result to the
    // wrong plan.
    entries.push_back({.monthlyBase = quote.monthlyBase ? parsePriceNumber(*quote.monthlyBase) : std::nullopt,
                       .months = quote.months,
                       .total = quote.total ? parsePriceNumber(*quote.total) : std::nullopt});
  }
  const std::optional<std::size_t> best = bestSavingTerm(entries);
  if (!best) return std::nullopt;
  return products[*best].id;
}

}  // namespace korvel::app
