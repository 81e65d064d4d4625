/*
 * Builds the text that identifies an offer, such as "x|$4.99|P1M|false|null|null|apple" for a paid
 * offer of product x, and the decimal text of its raw price.
 */
#include "app/services/store/catalog/store_offer.h"

#include "app/services/store/prices/store_price_text.h"

namespace korvel::app {
namespace {

std::string orNull(const std::optional<std::string>& text) { return text ? *text : "null"; }

}  // namespace

std::string StoreOffer::fingerprint() const {
  return productId() + "|" + price + "|" + period + "|" + (trial ? "true" : "false") + "|" + orNull(offerId) + "|" +
         orNull(nextPrice) + "|apple";
}

std::optional<std::string> StoreOffer::recurringAmount() const { return storePriceDecimalText(details.rawPrice); }

}  // namespace korvel::app
