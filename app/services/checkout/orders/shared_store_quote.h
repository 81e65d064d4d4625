#pragma once

// SharedStoreQuote: the backend's store quote for shared seats (the price the store will
// charge, the quote id the order sends back, and what it covers).
//
//   std::optional<SharedStoreQuote> quote = SharedStoreQuote::fromJson(data);
//   if (quote && quote->available) body["store_quote_id"] = quote->quoteId;

#include <cstdint>
#include <optional>
#include <string>

#include "lib/json/json.h"
#include "lib/time/clock.h"

namespace korvel::app {

struct SharedStoreQuote {
  std::string provider;
  std::string territory;
  std::string pricingId;
  std::string productId;
  std::string price;
  std::string currency;
  std::string quoteId;
  bool available = false;
  std::string expectedEnvironment;
  std::string purchaseKind = "one_time";
  std::int64_t quantity = 1;
  bool trial = false;
  std::string offerId;
  std::string promoCode;
  std::int64_t promoPercent = 0;
  std::string pricePolicy;
  std::string basisPrice;
  std::string basisCurrency;
  std::optional<std::int64_t> amountMinor;
  std::optional<std::int64_t> currencyMinorDigits;
  // UTC.
  std::optional<time::WallTime> expiresAt;

  // Texts with empty defaults ("purchase_kind" "one_time"); "quantity" integer or text
  // (1 when absent, 0 when not a number); "promo_percent" 0 when not a number; the two
  // truth values only for true; "expires_at" ISO-8601. None when the value is not an object.
  static std::optional<SharedStoreQuote> fromJson(const json::Json& value);
  // The same keys, "expires_at" as ISO-8601 UTC text (null when none).
  json::Json toJson() const;

  friend bool operator==(const SharedStoreQuote&, const SharedStoreQuote&) = default;
};

}  // namespace korvel::app
