/*
 * Picks one paid offer for each gift subscription id out of a store's product details. The
 * selection loop finds the term in months from the id, then hands the product to one of two
 * readers, depending on whether its details list offers. Both readers return nothing when a
 * requirement fails, and the product is then skipped.
 */
#include "app/services/store/catalog/store_gift_offers.h"

#include <optional>

#include "app/services/store/catalog/store_offers.h"
#include "app/services/store/ids/store_product_id_sets.h"
#include "app/services/store/ids/store_product_ids.h"

namespace korvel::app {
namespace {

std::optional<StoreOffer> listedGiftOffer(const StoreProductDetails& details, int months) {
  const StoreSubscriptionOfferDetails* offer = indexedStoreOffer(details);
  // An offer id marks something other than the plain base plan, and an instalment commitment is
  // not a gift sold for one price.
  if (offer == nullptr || offer->offerId || offer->installmentCommitmentPayments) return std::nullopt;
  if (offer->pricingPhases.size() != 1) return std::nullopt;
  const StorePricingPhase& phase = offer->pricingPhases.front();
  if (phase.recurrenceMode != StoreRecurrenceMode::infinite || phase.priceAmountMicros <= 0) return std::nullopt;
  // The store's period must agree with the id: a 3-month gift listed as "P1M" is dropped, while a
  // 12-month one may say "P12M" or "P1Y".
  if (storeBillingPeriodMonths(phase.billingPeriod) != months) return std::nullopt;
  return StoreOffer{.details = details,
                    .price = phase.formattedPrice,
                    .period = phase.billingPeriod,
                    .basePlanId = offer->basePlanId};
}

std::optional<StoreOffer> appleGiftOffer(const StoreProductDetails& details, int months, const json::Json& gifts) {
  if (!gifts.is_object()) return std::nullopt;
  const auto found = gifts.find(details.id);
  if (found == gifts.end() || !found->is_object()) return std::nullopt;
  const json::Json& entry = *found;
  const auto price = entry.find("price");
  const auto period = entry.find("period");
  if (price == entry.end() || !price->is_string() || period == entry.end() || !period->is_string()) return std::nullopt;
  if (storeBillingPeriodMonths(period->get<std::string>()) != months) return std::nullopt;
  const auto trialDays = entry.find("trialDays");
  // Only a whole number other than zero rejects the entry; a missing or non-integer trialDays
  // counts as no trial.
  if (trialDays != entry.end() && trialDays->is_number_integer() && trialDays->get<long long>() != 0) {
    return std::nullopt;
  }
  // Written as a negation so that a NaN price is refused along with zero and negative ones.
  if (!(details.rawPrice > 0)) return std::nullopt;
  return StoreOffer{.details = details, .price = price->get<std::string>(), .period = period->get<std::string>()};
}

}  // namespace

StoreOfferMap selectGiftSubscriptionOffers(const std::vector<StoreProductDetails>& products,
                                           const json::Json& giftAppleDetails) {
  StoreOfferMap gifts;
  for (const StoreProductDetails& details : products) {
    if (!isGiftSubscriptionStoreProduct(details.id) || gifts.contains(details.id)) continue;
    const int months = storeProductDurationMonths(details.id);
    std::optional<StoreOffer> offer = listsStoreOffers(details) ? listedGiftOffer(details, months)
                                                                : appleGiftOffer(details, months, giftAppleDetails);
    // Only an accepted offer claims the id, so a later duplicate still gets its chance after a
    // rejected one.
    if (offer) gifts.set(details.id, std::move(*offer));
  }
  return gifts;
}

}  // namespace korvel::app
