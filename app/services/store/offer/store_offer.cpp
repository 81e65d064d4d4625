#include "app/services/store/offer/store_offer.h"

#include "app/services/store/prices/store_price_text.h"

namespace korvel::app {
namespace {

std::string orNull(const std::optional<std::string>& text) { return text ? *text : "null"; }

// The token of the store offer a detail stands for: the indexed offer's token on a store that
// lists offers ("null" without an index or list), "apple" for any other store.
std::string offerToken(const StoreProductDetails& details) {
  if (!listsStoreOffers(details)) return "apple";
  const StoreSubscriptionOfferDetails* offer = indexedStoreOffer(details);
  return offer != nullptr ? offer->offerToken : "null";
}

}  // namespace

bool listsStoreOffers(const StoreProductDetails& details) {
  return details.subscriptionOffers.has_value() || details.subscriptionIndex.has_value();
}

const StoreSubscriptionOfferDetails* indexedStoreOffer(const StoreProductDetails& details) {
  if (!details.subscriptionOffers || !details.subscriptionIndex) return nullptr;
  const int index = *details.subscriptionIndex;
  if (index < 0 || static_cast<std::size_t>(index) >= details.subscriptionOffers->size()) return nullptr;
  return &(*details.subscriptionOffers)[static_cast<std::size_t>(index)];
}

std::string StoreOffer::fingerprint() const {
  return productId() + "|" + price + "|" + period + "|" + (trial ? "true" : "false") + "|" + orNull(offerId) + "|" +
         orNull(nextPrice) + "|" + offerToken(details);
}

std::optional<std::string> StoreOffer::recurringAmount() const { return storePriceDecimalText(details.rawPrice); }

}  // namespace korvel::app
