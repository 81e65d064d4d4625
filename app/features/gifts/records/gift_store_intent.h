#pragma once

// The backend's reservations of a gift that an app store is about to charge: the gift it
// created (or found for the same idempotency key), the invoice the store payment settles, the
// store product to buy and the token that ties the store transaction to this account. Read
// strictly: a reply that breaks a rule throws "Invalid gift intent".
//
//   GiftAppleIntent intent = GiftAppleIntent::fromJson(data);
//   if (intent.isSettled()) ... an earlier attempt already paid it
//
// Rules every store intent keeps: "purpose" is "gift" and "gift_id" above 0; "invoice_id" the
// decimal text of an integer above 0; "service_id" 0 (number or text); "status" one of
// "pending_payment", "paid", "activated"; "store_account_token" a UUID (either case). The
// Google Play intents add their own (gift_google_intent.h).

#include <cstdint>
#include <string>

#include "lib/json/json.h"

namespace korvel::app {

// The fields every store intent carries.
struct GiftStoreIntent {
  std::int64_t giftId = 0;
  std::string invoiceId;
  std::string productId;
  std::string storeAccountToken;
  std::string status;

  bool isSettled() const { return status == "paid" || status == "activated"; }

  // The five fields as the reply gives them; nothing checked yet.
  static GiftStoreIntent read(const json::Json& data);
  // Whether the reply keeps the rules every store intent keeps; a missing "service_id" passes
  // only when `serviceIdOptional`.
  bool valid(const json::Json& data, bool serviceIdOptional) const;
};

struct GiftAppleIntent : GiftStoreIntent {
  static GiftAppleIntent fromJson(const json::Json& data);
  // Still waiting for its payment (a promo offer may still be redeemed for it).
  bool redeemable() const { return status == "pending_payment"; }
};

}  // namespace korvel::app
