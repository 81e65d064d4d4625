/*
 * Converts the remembered test cart to and from JSON and decides which account may use it. The
 * stored text and the signature both come from toJson, so its keys must stay in step with what
 * fromJson reads. boundTo asks belongsTo before it stamps an account, so a cart owned by another
 * account comes back unchanged.
 */
#include "app/features/nopay/checkout/cart/nopay_test_cart.h"

#include "app/features/nopay/models/json/nopay_json.h"
#include "lib/json/writer.h"

namespace korvel::app {

json::Json NopayTestCart::toJson() const {
  json::Json out = {{"trial_id", trialId}, {"saved_at_ms", savedAtMs}, {"exit", exit.toJson()}};
  if (entry) out["entry"] = entry->toJson();
  out["pair"] = pair;
  if (direct) out["direct"] = direct->toJson();
  if (carryover) out["carryover"] = carryover->toJson();
  out["tab"] = tab;
  out["account"] = account;
  if (accountBeforeTest) out["account_before_test"] = *accountBeforeTest;
  return out;
}

// A missing trial or exit country refuses the cart; the other members fall back, for instance a
// missing time to 0, and a tab other than "shared" to "personal".
std::optional<NopayTestCart> NopayTestCart::fromJson(const json::Json& value) {
  if (!value.is_object()) return std::nullopt;
  const std::optional<std::int64_t> trialId = jInt(value, "trial_id");
  const json::Json* exit = jObject(value, "exit");
  if (!trialId || exit == nullptr || jString(*exit, "country").value_or("").empty()) return std::nullopt;
  NopayTestCart cart;
  cart.trialId = *trialId;
  cart.exit = NopayPlace::fromJson(*exit);
  if (const json::Json* entry = jObject(value, "entry")) cart.entry = NopayPlace::fromJson(*entry);
  if (const json::Json* direct = jObject(value, "direct")) cart.direct = CarryoverDirect::fromJson(*direct);
  if (const json::Json* carried = jObject(value, "carryover")) cart.carryover = Carryover::fromJson(*carried);
  cart.savedAtMs = jInt(value, "saved_at_ms").value_or(0);
  cart.pair = jBoolOr(value, "pair", false);
  cart.tab = jString(value, "tab") == kSharedTab ? std::string(kSharedTab) : std::string(kPersonalTab);
  cart.account = jString(value, "account").value_or("");
  cart.accountBeforeTest = jBool(value, "account_before_test");
  return cart;
}

std::string NopayTestCart::signature() const {
  NopayTestCart timeless = *this;
  // The time becomes 0 but its key stays in the text.
  timeless.savedAtMs = 0;
  // Only texts, integers and truth values: the writer cannot refuse them.
  return json::writeCompact(timeless.toJson(), json::Utf8Policy::ReplaceInvalid).value();
}

bool NopayTestCart::belongsTo(std::string_view accountKey) const {
  if (!account.empty()) return account == accountKey;
  if (accountKey.empty()) return true;
  // An unknown history does not equal false, so it keeps a signed-in account from taking the cart.
  return accountBeforeTest == false;
}

NopayTestCart NopayTestCart::boundTo(std::string_view accountKey) const {
  if (!account.empty() || accountKey.empty() || !belongsTo(accountKey)) return *this;
  NopayTestCart bound = *this;
  bound.account = std::string(accountKey);
  return bound;
}

}  // namespace korvel::app
