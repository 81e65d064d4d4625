/*
 * Builds store product details for tests from the inside out: pricing phases go into offers, and
 * listedProduct turns a list of offers into one detail per offer. The details of one product share
 * its id and the whole offer list and differ in the index that names their own offer. Everything
 * is returned by value, so tests can alter a result freely.
 */
#pragma once

// Product details as a store that lists one detail per subscription offer describes them, for
// the catalogue's tests.
//
//   std::vector<StoreProductDetails> month = listedSubscription("app.korvelvpn.subscription.month", "$4.99", "P1M");
//   // month[0]: the base plan, month[1]: its 7-day trial

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/services/store/offer/store_offer.h"

namespace korvel::app::testing {

// Nothing ties the price text to the micros, so callers must pass a matching pair, such as "$4.99"
// and 4990000.
inline StorePricingPhase pricingPhase(std::string price, std::int64_t micros, std::string period,
                                      StoreRecurrenceMode mode, int cycles = 0) {
  return StorePricingPhase{.billingCycleCount = cycles,
                           .billingPeriod = std::move(period),
                           .formattedPrice = std::move(price),
                           .priceAmountMicros = micros,
                           .recurrenceMode = mode};
}

inline StorePricingPhase recurringPhase(std::string price, std::int64_t micros, std::string period) {
  return pricingPhase(std::move(price), micros, std::move(period), StoreRecurrenceMode::infinite);
}

// One finite cycle of one week at zero micros makes the 7-day trial; the paid phase has to follow
// it in the offer.
inline StorePricingPhase freeWeek() { return pricingPhase("Free", 0, "P1W", StoreRecurrenceMode::finite, 1); }

inline StoreSubscriptionOfferDetails storeSubscriptionOffer(std::optional<std::string> offerId,
                                                            std::vector<StorePricingPhase> phases,
                                                            std::string basePlanId = "base") {
  // Must be built before the moves below empty its parts. An offer without an id gives
  // "token-base-base", the trial gives "token-base-trial-7-days".
  std::string token = "token-" + basePlanId + "-" + offerId.value_or("base");
  return StoreSubscriptionOfferDetails{.basePlanId = std::move(basePlanId),
                                       .offerId = std::move(offerId),
                                       .offerToken = std::move(token),
                                       .pricingPhases = std::move(phases)};
}

inline StoreProductDetails oneTimeProduct(std::string id, std::string price, double raw = 4.99) {
  return StoreProductDetails{.id = std::move(id), .title = "Product", .price = std::move(price), .rawPrice = raw,
                             .currencyCode = "USD"};
}

// One detail per offer of the list, in order.
inline std::vector<StoreProductDetails> listedProduct(const std::string& id,
                                                      const std::vector<StoreSubscriptionOfferDetails>& offers,
                                                      double raw = 4.99) {
  std::vector<StoreProductDetails> details;
  for (std::size_t i = 0; i < offers.size(); ++i) {
    // The last phase sets the displayed price, so a trial offer of a free week and then "$4.99"
    // shows "$4.99" and not "Free". An offer without phases shows an empty price.
    StoreProductDetails d = oneTimeProduct(id, offers[i].pricingPhases.empty() ? "" : offers[i].pricingPhases.back().formattedPrice, raw);
    // Each detail carries all offers; subscriptionIndex, equal to its position in the result,
    // tells which one it stands for.
    d.subscriptionOffers = offers;
    d.subscriptionIndex = static_cast<int>(i);
    details.push_back(std::move(d));
  }
  return details;
}

// A subscription's base plan at `price` every `period`, then its 7-day trial offer.
inline std::vector<StoreProductDetails> listedSubscription(const std::string& id, const std::string& price,
                                                           const std::string& period, std::int64_t micros = 4990000) {
  return listedProduct(id, {storeSubscriptionOffer(std::nullopt, {recurringPhase(price, micros, period)}),
                            storeSubscriptionOffer("trial-7-days", {freeWeek(), recurringPhase(price, micros, period)})});
}

// `more` must be a different vector from `to`, since insert may not take a range from the
// container it grows.
inline void append(std::vector<StoreProductDetails>& to, const std::vector<StoreProductDetails>& more) {
  to.insert(to.end(), more.begin(), more.end());
}

}  // namespace korvel::app::testing
