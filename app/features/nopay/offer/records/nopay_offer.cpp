/*
 * Reads an offer from JSON and writes it back under the same keys. Missing members fall to
 * defaults on reading; absent optionals are mostly written as null, which reads as absent again.
 * The price hint and the return window are handed to their own records, and the contract check
 * looks at the contract text alone.
 */
#include "app/features/nopay/offer/records/nopay_offer.h"

#include "app/features/nopay/models/json/nopay_json.h"
#include "app/features/nopay/models/json/nopay_text.h"

namespace korvel::app {

namespace {

template <class T>
json::Json orNull(const std::optional<T>& value) {
  return value ? json::Json(*value) : json::Json(nullptr);
}

template <class E>
json::Json wireOrNull(const std::optional<E>& value) {
  return value ? json::Json(wireName(*value)) : json::Json(nullptr);
}

}  // namespace

bool NopayOffer::contractSupported() const {
  if (contract == kNopayOfferContract) return true;
  // The character after the prefix has to be a dot: "nopay-1.4" passes, "nopay-12" and "nopay-1x"
  // do not.
  return contract.size() > kNopayOfferContract.size() && contract.starts_with(kNopayOfferContract) &&
         contract[kNopayOfferContract.size()] == '.';
}

NopayOffer NopayOffer::fromJson(const json::Json& value) {
  NopayOffer offer;
  offer.contract = jString(value, "contract").value_or("");
  offer.eligible = jBoolOr(value, "eligible", false);
  offer.reason = offerReasonFromWire(jString(value, "reason"));
  offer.flow = flowFromWire(jString(value, "flow"));
  offer.arm = jString(value, "arm");
  offer.audience = audienceFromWire(jString(value, "audience"));
  offer.minutes = jInt(value, "minutes");
  offer.offerId = jString(value, "offer_id");
  // A lifetime of another type, such as the text "600", also falls back to 86400.
  offer.offerTtlS = jInt(value, "offer_ttl_s").value_or(86400);
  // Store products without their "one" id throw in here, which ends the read of the whole offer.
  if (const json::Json* hint = jObject(value, "price_hint")) offer.priceHint = PriceHint::fromJson(*hint);
  offer.doorsScope = doorsScopeFromWire(jString(value, "doors_scope"));
  // Without an object the default window stays, which is closed.
  if (const json::Json* window = jObject(value, "return_window")) offer.returnWindow = NopayReturnWindow::fromJson(*window);
  offer.serverNow = jTime(value, "server_now");
  return offer;
}

json::Json NopayOffer::toJson() const {
  json::Json out = {{"contract", contract},
                    {"eligible", eligible},
                    {"reason", wireOrNull(reason)},
                    {"flow", wireOrNull(flow)},
                    {"arm", orNull(arm)},
                    {"audience", wireOrNull(audience)},
                    {"minutes", orNull(minutes)},
                    {"offer_id", orNull(offerId)},
                    {"offer_ttl_s", offerTtlS},
                    {"price_hint", priceHint ? priceHint->toJson() : json::Json(nullptr)},
                    {"doors_scope", wireName(doorsScope)},
                    {"return_window", returnWindow.toJson()}};
  // Left out when absent, unlike the optionals above, which keep their key with null.
  if (serverNow) out["server_now"] = nopayTimeString(*serverNow);
  return out;
}

}  // namespace korvel::app
