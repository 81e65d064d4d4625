/*
 * Holds the reading and the rules shared by store intents. read() copies the fields leniently and
 * never judges them; valid() then refuses the zeros and empty texts left by unusable values. A
 * reader must therefore call both, in that order and with the same JSON.
 */
#include "app/features/gifts/records/gift_store_intent.h"

#include <optional>
#include <stdexcept>

#include "app/features/gifts/records/gift_fields.h"
#include "lib/crypto/uuid.h"

namespace korvel::app {

namespace {

// The digit test comes first because decimalInteger() would accept a sign: "+5" is refused here,
// as are "0" and numbers beyond 64 bits, while "007" passes.
bool positiveDecimal(const std::string& text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
  const std::optional<std::int64_t> value = gift_fields::decimalInteger(text);
  return value && *value > 0;
}

bool zeroServiceId(const json::Json& data, bool optional) {
  const json::Json& value = gift_fields::member(data, "service_id");
  // member() gives null for an absent key and for a literal null alike, so contains() tells them
  // apart: only the absent key may be excused.
  if (value.is_null()) return optional && !(data.is_object() && data.contains("service_id"));
  if (value.is_string()) return value.get<std::string>() == "0";
  return value.is_number_integer() && value.get<std::int64_t>() == 0;
}

bool knownStatus(const std::string& status) {
  return status == "pending_payment" || status == "paid" || status == "activated";
}

}  // namespace

GiftStoreIntent GiftStoreIntent::read(const json::Json& data) {
  return GiftStoreIntent{.giftId = gift_fields::integer(data, "gift_id"),
                         .invoiceId = gift_fields::text(data, "invoice_id"),
                         .productId = gift_fields::text(data, "product_id"),
                         .storeAccountToken = gift_fields::text(data, "store_account_token"),
                         .status = gift_fields::text(data, "status")};
}

// The JSON is needed again because purpose and service_id are not kept in the record. The product
// id is not tested here; the Google readers do that themselves.
bool GiftStoreIntent::valid(const json::Json& data, bool serviceIdOptional) const {
  return gift_fields::text(data, "purpose") == "gift" && giftId > 0 && positiveDecimal(invoiceId) &&
         zeroServiceId(data, serviceIdOptional) && knownStatus(status) && crypto::isUuidText(storeAccountToken);
}

GiftAppleIntent GiftAppleIntent::fromJson(const json::Json& data) {
  GiftAppleIntent intent;
  static_cast<GiftStoreIntent&>(intent) = read(data);
  if (!intent.valid(data, false)) throw std::runtime_error("Invalid gift intent");
  return intent;
}

}  // namespace korvel::app
