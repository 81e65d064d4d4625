/*
 * Reads a JSON object into a quote and writes a quote back out as JSON. Reading forgives bad
 * members one at a time: each falls back to a default or to none, and no single member can fail
 * the whole quote. Writing emits the full set of keys, with null for an empty optional, which the
 * reader takes back as none.
 */
#include "app/services/checkout/orders/shared_store_quote.h"

#include <string_view>

#include "lib/json/lenient_members.h"
#include "lib/json/members.h"
#include "lib/text/number_text.h"
#include "lib/text/trim.h"
#include "lib/time/iso8601.h"

namespace korvel::app {

namespace {

// An integer, or a text holding one; `fallback` when absent, `invalid` when not a number.
std::int64_t integerForm(const json::Json& object, std::string_view key, std::int64_t fallback, std::int64_t invalid) {
  // Absence is tested first because the lenient read below gives none both for a missing member
  // and for an unreadable one, and the two need different results.
  if (json::presentMember(object, key) == nullptr) return fallback;
  return json::lenientInteger(object, key, json::RealNumbers::refused).value_or(invalid);
}

// Here absent and unreadable both stay none, so a caller can tell "not given" from a real 0.
std::optional<std::int64_t> optionalInteger(const json::Json& object, std::string_view key) {
  return json::lenientInteger(object, key, json::RealNumbers::refused);
}

json::Json optionalJson(const std::optional<std::int64_t>& value) { return value ? json::Json(*value) : json::Json(); }

}  // namespace

std::optional<SharedStoreQuote> SharedStoreQuote::fromJson(const json::Json& value) {
  if (!value.is_object()) return std::nullopt;
  SharedStoreQuote quote;
  quote.provider = json::memberTextForm(value, "provider").value_or("");
  quote.territory = json::memberTextForm(value, "territory").value_or("");
  quote.pricingId = json::memberTextForm(value, "pricing_id").value_or("");
  quote.productId = json::memberTextForm(value, "product_id").value_or("");
  quote.price = json::memberTextForm(value, "price").value_or("");
  quote.currency = json::memberTextForm(value, "currency").value_or("");
  quote.quoteId = json::memberTextForm(value, "quote_id").value_or("");
  // Comparing with true folds "no boolean there" into false, so a quote counts as available just
  // when the backend said so.
  quote.available = json::booleanMember(value, "available") == true;
  quote.expectedEnvironment = json::memberTextForm(value, "expected_environment").value_or("");
  // An empty text keeps the struct's "one_time" instead of overwriting it.
  if (std::string kind = json::memberTextForm(value, "purchase_kind").value_or(""); !kind.empty()) quote.purchaseKind = std::move(kind);
  // "3" gives 3, no member gives 1, and "many" gives 0, so a garbled quantity doesn't pass for a
  // single seat.
  quote.quantity = integerForm(value, "quantity", 1, 0);
  quote.trial = json::booleanMember(value, "trial") == true;
  quote.offerId = json::memberTextForm(value, "offer_id").value_or("");
  quote.promoCode = json::memberTextForm(value, "promo_code").value_or("");
  quote.promoPercent = integerForm(value, "promo_percent", 0, 0);
  quote.pricePolicy = json::memberTextForm(value, "price_policy").value_or("");
  quote.basisPrice = json::memberTextForm(value, "basis_price").value_or("");
  quote.basisCurrency = json::memberTextForm(value, "basis_currency").value_or("");
  quote.amountMinor = optionalInteger(value, "amount_minor");
  quote.currencyMinorDigits = optionalInteger(value, "currency_minor_digits");
  // A missing or unparsable time leaves the expiry empty and the rest of the quote usable.
  if (std::optional<std::string> expires = json::textMember(value, "expires_at")) {
    if (std::optional<time::MicroTime> at = time::parseIso8601(text::trim(*expires))) {
      // The parsed time is of another time point type, so it is rebuilt from its distance to the
      // epoch.
      quote.expiresAt = time::WallTime(std::chrono::duration_cast<time::Duration>(at->time_since_epoch()));
    }
  }
  return quote;
}

json::Json SharedStoreQuote::toJson() const {
  return json::Json{{"provider", provider},
                    {"territory", territory},
                    {"pricing_id", pricingId},
                    {"product_id", productId},
                    {"price", price},
                    {"currency", currency},
                    {"quote_id", quoteId},
                    {"available", available},
                    {"expected_environment", expectedEnvironment},
                    {"purchase_kind", purchaseKind},
                    {"quantity", quantity},
                    {"trial", trial},
                    {"offer_id", offerId},
                    {"promo_code", promoCode},
                    {"promo_percent", promoPercent},
                    {"price_policy", pricePolicy},
                    {"basis_price", basisPrice},
                    {"basis_currency", basisCurrency},
                    {"amount_minor", optionalJson(amountMinor)},
                    {"currency_minor_digits", optionalJson(currencyMinorDigits)},
                    {"expires_at", expiresAt ? json::Json(time::formatIso8601(*expiresAt)) : json::Json()}};
}

}  // namespace korvel::app
