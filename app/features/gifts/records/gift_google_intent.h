#pragma once

// The backend's reservations of a gift that Google Play is about to charge. Both keep the
// rules of every store intent (gift_store_intent.h) and add their own; a reply that breaks
// one throws a format error.
//
//   GiftGoogleIntent once = GiftGoogleIntent::fromJson(data);        // "Invalid gift intent"
//   once.quote.admits(offer, region, now)                            // the listing price held
//   GiftGoogleSubscriptionIntent sub = GiftGoogleSubscriptionIntent::fromJson(data);
//                                                                    // "Invalid gift subscription intent"
//
// One-off: "quote" an object (else "Missing Google gift quote") that reads as a quote, and
// "product_id" a one-off gift product equal to the quote's. Subscription: "product_id" a gift
// subscription product, "base_plan_id" not empty, and "service_id" may be absent.

#include <string>

#include "app/features/gifts/records/gift_google_quote.h"
#include "app/features/gifts/records/gift_store_intent.h"
#include "lib/json/json.h"

namespace korvel::app {

struct GiftGoogleIntent : GiftStoreIntent {
  GiftGoogleQuote quote;

  static GiftGoogleIntent fromJson(const json::Json& data);
};

struct GiftGoogleSubscriptionIntent : GiftStoreIntent {
  std::string basePlanId;

  static GiftGoogleSubscriptionIntent fromJson(const json::Json& data);
};

}  // namespace korvel::app
