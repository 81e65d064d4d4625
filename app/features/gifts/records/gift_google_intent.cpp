/*
 * Reads the two Google Play intents by filling the shared store fields, adding the part of its own
 * kind and refusing the whole reply when a product or store rule fails.
 */
#include "app/features/gifts/records/gift_google_intent.h"

#include <stdexcept>

#include "app/features/gifts/records/gift_fields.h"
#include "app/services/store/ids/store_product_id_sets.h"

namespace korvel::app {

GiftGoogleIntent GiftGoogleIntent::fromJson(const json::Json& data) {
  const json::Json& quote = gift_fields::member(data, "quote");
  // A reply that is no object also ends here, since member() then gives null.
  if (!quote.is_object()) throw std::runtime_error("Missing Google gift quote");
  GiftGoogleIntent intent;
  intent.quote = GiftGoogleQuote::fromJson(quote);
  // Assigning through the base reference replaces only the shared fields; the quote read above
  // stays.
  static_cast<GiftStoreIntent&>(intent) = read(data);
  const bool product = isGiftStoreProduct(intent.productId) && intent.productId == intent.quote.productId;
  if (!product || !intent.valid(data, false)) throw std::runtime_error("Invalid gift intent");
  return intent;
}

GiftGoogleSubscriptionIntent GiftGoogleSubscriptionIntent::fromJson(const json::Json& data) {
  GiftGoogleSubscriptionIntent intent;
  static_cast<GiftStoreIntent&>(intent) = read(data);
  intent.basePlanId = gift_fields::text(data, "base_plan_id");
  const bool product = isGiftSubscriptionStoreProduct(intent.productId) && !intent.basePlanId.empty();
  if (!product || !intent.valid(data, true)) throw std::runtime_error("Invalid gift subscription intent");
  return intent;
}

}  // namespace korvel::app
