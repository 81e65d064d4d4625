/*
 * Accepts a Google price quote only when its checks hold, and later matches a store offer against
 * it. fromJson() first copies fields with the lenient readers, then tests the raw JSON wherever a
 * lenient reading would hide a wrong kind. admits() relies on the window, price and region stored
 * by that reading and changes nothing.
 */
#include "app/features/gifts/records/gift_google_quote.h"

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "app/features/gifts/records/gift_fields.h"
#include "app/features/gifts/records/gift_store_products.h"
#include "lib/time/iso8601.h"
#include "lib/time/micro_time.h"

namespace korvel::app {

namespace {

bool lettersOnly(const std::string& text, std::size_t count) {
  if (text.size() != count) return false;
  for (char c : text) {
    if (c < 'A' || c > 'Z') return false;
  }
  return true;
}

// Capital digits are refused too, so a digest has one accepted spelling.
bool lowerHex(const std::string& text, std::size_t count) {
  if (text.size() != count) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// The instant of a date-time that names its zone; none for one without (it would read
// differently under another local offset) or one that does not parse.
std::optional<time::WallTime> zonedInstant(const json::Json& value) {
  if (!value.is_string()) return std::nullopt;
  const std::string& text = value.get_ref<const std::string&>();
  const std::optional<time::MicroTime> asUtc = time::parseIso8601(text);
  // The text is parsed twice under different local offsets. "2030-01-01T12:00:00" gives two
  // instants an hour apart and is refused, while the same text with "Z" gives one instant both
  // times.
  const std::optional<time::MicroTime> shifted = time::parseIso8601(text, std::chrono::minutes(60));
  if (!asUtc || !shifted || *asUtc != *shifted) return std::nullopt;
  return time::toWallTime(*asUtc);
}

// Works on the raw value, so the text "2" and the real 2.0 do not equal 2.
bool equalsInteger(const json::Json& data, std::string_view key, std::int64_t expected) {
  const json::Json& value = gift_fields::member(data, key);
  return value.is_number_integer() && value.get<std::int64_t>() == expected;
}

// Gives every broken rule the same message; as it never returns, the code after a failed test may
// rely on that test.
[[noreturn]] void invalid() { throw std::runtime_error("Invalid Google gift quote"); }

}  // namespace

bool giftRegionCode(const std::string& text) { return lettersOnly(text, 2); }
bool giftCurrencyCode(const std::string& text) { return lettersOnly(text, 3); }

GiftGoogleQuote GiftGoogleQuote::fromJson(const json::Json& data) {
  if (!data.is_object()) invalid();
  GiftGoogleQuote quote{.productId = gift_fields::text(data, "product_id"),
                        .termMonths = gift_fields::integer(data, "term_months"),
                        .currency = gift_fields::text(data, "currency"),
                        .region = gift_fields::text(data, "region"),
                        .priceBasis = gift_fields::text(data, "price_basis")};
  if (!equalsInteger(data, "version", 2) || !equalsInteger(data, "quantity", 1)) invalid();
  if (quote.priceBasis != "PLAY_OFFER_LISTING") invalid();
  // The product is derived from the term and compared with the quoted one, so a valid product id
  // paired with another term is refused.
  const std::optional<std::string_view> product = giftStoreProductFor(giftStoreProducts(), quote.termMonths);
  if (!product || *product != quote.productId) invalid();
  const json::Json& amount = gift_fields::member(data, "amount_micros");
  // The amount is in millionths of the currency unit, so 4990000 is 4.99. It must be a JSON
  // integer: gift_fields::integer would also take the text "4990000".
  if (!amount.is_number_integer() || amount.get<std::int64_t>() <= 0) invalid();
  quote.amountMicros = amount.get<std::int64_t>();
  if (!giftCurrencyCode(quote.currency) || !giftRegionCode(quote.region) ||
      !lowerHex(gift_fields::text(data, "source_sha256"), 64)) {
    invalid();
  }
  const std::optional<time::WallTime> observed = zonedInstant(gift_fields::member(data, "observed_at"));
  const std::optional<time::WallTime> expires = zonedInstant(gift_fields::member(data, "expires_at"));
  // Both instants are tested before they are dereferenced. Observed at 12:00:00, an expiry of
  // 12:15:00 is exactly 900 seconds and passes; 12:15:01 and 12:00:00 do not.
  if (!observed || !expires || *expires <= *observed || *expires - *observed > std::chrono::seconds(900)) invalid();
  quote.observedAt = *observed;
  quote.expiresAt = *expires;
  return quote;
}

// The price basis is tested again because a default-made quote has an empty one and must admit
// nothing. The one-time offer is checked for presence before its fields are read, and prices are
// compared as whole micros, so no rounding can make two different prices match.
bool GiftGoogleQuote::admits(const StoreOffer& offer, const std::string& storeRegion, time::WallTime now) const {
  const StoreProductDetails& details = offer.details;
  return details.productType == StoreProductType::inapp && priceBasis == "PLAY_OFFER_LISTING" && now >= observedAt &&
         now < expiresAt && storeRegion == region && offer.productId() == productId && !offer.trial &&
         details.oneTimeOffer && details.oneTimeOffer->currencyCode == currency &&
         details.oneTimeOffer->priceAmountMicros == amountMicros;
}

}  // namespace korvel::app
