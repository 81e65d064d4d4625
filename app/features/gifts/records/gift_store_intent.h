#pragma once

// GiftAppleIntent: the backend's reservation of a gift that the App Store is about to charge:
// the gift it created (or found for the same idempotency key), the invoice the store payment
// settles, the store product to buy and the token that ties the store transaction to this
// account. Read strictly: a reply that breaks a rule throws "Invalid gift intent".
//
//   GiftAppleIntent intent = GiftAppleIntent::fromJson(data);
//   if (intent.isSettled()) ... an earlier attempt already paid it
//
// Rules, in order: "purpose" is "gift" and "gift_id" above 0; "invoice_id" the decimal text
// of an integer above 0; "service_id" present and 0 (number or text); "status" one of
// "pending_payment", "paid", "activated"; "store_account_token" a UUID (either case).

#include <cstdint>
#include <string>

#include "lib/json/json.h"

namespace korvel::app {

struct GiftAppleIntent {
  std::int64_t giftId = 0;
  std::string invoiceId;
  std::string productId;
  std::string storeAccountToken;
  std::string status;

  static GiftAppleIntent fromJson(const json::Json& data);
  bool isSettled() const { return status == "paid" || status == "activated"; }
  // Still waiting for its payment (a promo offer may still be redeemed for it).
  bool redeemable() const { return status == "pending_payment"; }
};

}  // namespace korvel::app
