/*
 * Sends the gift requests and reads their replies. A typed call builds its path and, where needed,
 * a JSON body, then goes through _fetch, which sends with _call and converts the reply with _map.
 * markShared stops at _call because its reply stays raw JSON. The body builders only assemble JSON
 * and send nothing, and the three store intents share appendIntentCard for the keys they have in
 * common.
 */
#include "app/features/gifts/api/gift_api.h"

#include <stdexcept>
#include <utility>

#include "app/features/gifts/records/gift_fields.h"
#include "app/services/gifts/gift_request.h"
#include "app/widgets/checkout/gifts/gift_kinds.h"
#include "lib/text/percent_encoding.h"
#include "lib/time/iso8601.h"

namespace korvel::app {

using toolkit::async::Task;

namespace {

// A code or other text as one path segment: a normalised code passes unchanged, anything
// else cannot reach another route.
std::string segment(const std::string& text) { return text::percentEncodeComponent(text); }

std::string giftPath(std::int64_t giftId, const char* rest = "") { return "/gifts/" + std::to_string(giftId) + rest; }

// The number when the text is a decimal integer, else the text.
json::Json integerOrText(const std::string& value) {
  // "12" goes out as the number 12, while "de" stays a string.
  if (std::optional<std::int64_t> number = gift_fields::decimalInteger(value)) return *number;
  return value;
}

Gift readGift(const json::Json& data) { return Gift::fromJson(data); }

// What every store intent sends after its own keys: the key, the card (the form as sent) and
// the delivery, only with an address.
void appendIntentCard(json::Json& body, const std::string& idempotencyKey, const GiftIntentForm& form) {
  body["idempotency_key"] = idempotencyKey;
  body["recipient_name"] = form.recipientName;
  body["message"] = form.message;
  body["sender_name"] = form.senderName;
  // form.lang must hold a value here. The three intent builders pass the result of form.sent(),
  // not the caller's form.
  body["lang"] = *form.lang;
  body["design"] = form.design;
  // Without an address the whole delivery object is left out, and with it any send time or copy
  // request the form holds.
  if (form.email && !form.email->empty()) {
    json::Json delivery = json::Json::object();
    delivery["email"] = *form.email;
    // Inside an intent, send_at and copy_to_me appear only when set; deliveryBody, by contrast,
    // writes both keys every time.
    if (form.sendAt) delivery["send_at"] = time::formatIso8601(*form.sendAt);
    if (form.copyToMe) delivery["copy_to_me"] = true;
    body["delivery"] = std::move(delivery);
  }
}

}  // namespace

// The parameters are taken by value so that the coroutine owns them while the request is under
// way; callers can pass temporaries such as a freshly joined path.
GiftApi::Call<json::Json> GiftApi::_call(std::string method, std::string path, CallArgs args) {
  GiftRequestArgs request{.accountScope = std::move(args.accountScope),
                          .auth = args.auth,
                          .body = std::move(args.body),
                          .isCurrent = std::move(args.isCurrent)};
  Task<DataOrFailure<json::Json>> sending = giftRequest(std::move(method), std::move(path), std::move(request));
  co_return co_await sending;
}

std::vector<Gift> GiftApi::readList(const json::Json& data) {
  std::vector<Gift> gifts;
  const json::Json& list = gift_fields::member(data, "gifts");
  if (list.is_null()) return gifts;
  // Thrown for _map to catch, which turns it into a gift_bad_response failure carrying this text.
  if (!list.is_array()) throw std::runtime_error("gift list: \"gifts\" is not a list");
  for (const json::Json& element : list) {
    // Only elements that are not objects are skipped. If Gift::fromJson throws for one object, the
    // whole list fails.
    if (element.is_object()) gifts.push_back(Gift::fromJson(element));
  }
  return gifts;
}

json::Json GiftApi::redeemBody(const GiftRedeemArgs& args) {
  json::Json body = json::Json::object();
  body["code"] = args.code;
  body["group_id"] = integerOrText(args.groupId);
  // group_id is sent in every redemption, but the city key is left out altogether when there is no
  // city.
  if (args.cityId && !args.cityId->empty()) body["city_id"] = integerOrText(*args.cityId);
  return body;
}

json::Json GiftApi::deliveryBody(const GiftDeliveryArgs& args) {
  json::Json body = json::Json::object();
  body["email"] = args.email;
  // "Send now" is an explicit null, so the key is present either way.
  body["send_at"] = args.sendAt ? json::Json(time::formatIso8601(*args.sendAt)) : json::Json();
  body["lang"] = args.lang;
  body["copy_to_me"] = args.copyToMe;
  return body;
}

GiftApi::Call<GiftCard> GiftApi::card(std::string code) {
  // The one call here that switches auth off. redeemPreview reads the same record but keeps the
  // default, since its answer depends on the account.
  return _fetch<GiftCard>("GET", "/gifts/card/" + segment(code), {.auth = false}, &GiftCard::fromJson);
}

GiftApi::Call<GiftCard> GiftApi::redeemPreview(std::string code) {
  return _fetch<GiftCard>("GET", "/gifts/redeem/" + segment(code), {}, &GiftCard::fromJson);
}

GiftApi::Call<GiftRedeemed> GiftApi::redeem(GiftRedeemArgs args) {
  // The scope is copied, not moved, so args is still whole when redeemBody reads it.
  return _fetch<GiftRedeemed>("POST", "/gifts/redeem", {.accountScope = args.accountScope, .body = redeemBody(args)}, &GiftRedeemed::fromJson);
}

GiftApi::Call<std::vector<Gift>> GiftApi::list() {
  return _fetch<std::vector<Gift>>("GET", "/gifts", {}, &GiftApi::readList);
}

GiftApi::Call<Gift> GiftApi::get(std::int64_t giftId) {
  return _fetch<Gift>("GET", giftPath(giftId), {}, &readGift);
}

GiftApi::Call<GiftCreated> GiftApi::create(json::Json body) {
  // The body goes out exactly as the caller built it; nothing is added or checked here.
  return _fetch<GiftCreated>("POST", "/gifts", {.body = std::move(body)}, &GiftCreated::fromJson);
}

GiftApi::Call<GiftCreated> GiftApi::resumeGateway(std::int64_t giftId) {
  // Sends no body: the gift is named by the path alone. The reply has the same record as create,
  // so callers can handle both payment pages alike.
  return _fetch<GiftCreated>("POST", giftPath(giftId, "/pay"), {}, &GiftCreated::fromJson);
}

json::Json GiftApi::appleIntentBody(const GiftAppleIntentArgs& args) {
  // Everything taken from the form below comes from this sent version; reading args.form directly
  // would bypass what sent() does.
  const GiftIntentForm form = args.form.sent();
  json::Json body = json::Json::object();
  // A one-off purchase is expressed by the absence of "billing".
  if (args.billing == GiftBilling::subscription) body["billing"] = "subscription";
  if (args.promoCode) {
    body["promo_code"] = *args.promoCode;
    // With a promo code the offer key is present even when there is no offer id, as null. An offer
    // id without a promo code is not sent.
    body["store_offer_id"] = args.storeOfferId ? json::Json(*args.storeOfferId) : json::Json();
  }
  body["term_months"] = form.termMonths;
  appendIntentCard(body, args.idempotencyKey, form);
  return body;
}

json::Json GiftApi::googleIntentBody(const GiftGoogleIntentArgs& args) {
  const GiftIntentForm form = args.form.sent();
  json::Json body = json::Json::object();
  body["term_months"] = form.termMonths;
  // Sent even when empty, whereas googleSubscriptionIntentBody then omits the key.
  body["store_region"] = args.storeRegion;
  appendIntentCard(body, args.idempotencyKey, form);
  return body;
}

json::Json GiftApi::googleSubscriptionIntentBody(const GiftGoogleSubscriptionIntentArgs& args) {
  const GiftIntentForm form = args.form.sent();
  json::Json body = json::Json::object();
  body["billing"] = "subscription";
  // Half a pair is dropped: a promo code without an offer id sends neither key, unlike in
  // appleIntentBody.
  if (args.promoCode && args.storeOfferId) {
    body["promo_code"] = *args.promoCode;
    body["store_offer_id"] = *args.storeOfferId;
  }
  body["term_months"] = form.termMonths;
  if (!args.storeRegion.empty()) body["store_region"] = args.storeRegion;
  appendIntentCard(body, args.idempotencyKey, form);
  return body;
}

GiftApi::Call<GiftAppleIntent> GiftApi::createAppleIntent(GiftAppleIntentArgs args) {
  // Initialisers run in the order written, so accountScope is already moved out when the body is
  // built. The body builder must therefore not read it; the same holds for the two Google calls
  // below.
  CallArgs call{.accountScope = std::move(args.accountScope), .body = appleIntentBody(args), .isCurrent = std::move(args.isCurrent)};
  return _fetch<GiftAppleIntent>("POST", "/gifts/apple/intent", std::move(call), &GiftAppleIntent::fromJson);
}

GiftApi::Call<GiftGoogleIntent> GiftApi::createGoogleIntent(GiftGoogleIntentArgs args) {
  CallArgs call{.accountScope = std::move(args.accountScope), .body = googleIntentBody(args), .isCurrent = std::move(args.isCurrent)};
  return _fetch<GiftGoogleIntent>("POST", "/gifts/googleplay/intent", std::move(call), &GiftGoogleIntent::fromJson);
}

GiftApi::Call<GiftGoogleSubscriptionIntent> GiftApi::createGoogleSubscriptionIntent(GiftGoogleSubscriptionIntentArgs args) {
  CallArgs call{.accountScope = std::move(args.accountScope),
                .body = googleSubscriptionIntentBody(args),
                .isCurrent = std::move(args.isCurrent)};
  // Uses the same endpoint as createGoogleIntent. The "billing" key in the body sets the two
  // apart, and the reply is read into a different record.
  return _fetch<GiftGoogleSubscriptionIntent>("POST", "/gifts/googleplay/intent", std::move(call),
                                              &GiftGoogleSubscriptionIntent::fromJson);
}

GiftApi::Call<Gift> GiftApi::scheduleDelivery(GiftDeliveryArgs args) {
  // The gift's id travels only in the path; deliveryBody does not include it.
  return _fetch<Gift>("PUT", giftPath(args.giftId, "/delivery"), {.body = deliveryBody(args)}, &readGift);
}

GiftApi::Call<Gift> GiftApi::cancelDelivery(std::int64_t giftId) {
  return _fetch<Gift>("DELETE", giftPath(giftId, "/delivery"), {}, &readGift);
}

GiftApi::Call<Gift> GiftApi::requestRefund(std::int64_t giftId) {
  return _fetch<Gift>("POST", giftPath(giftId, "/refund-request"), {}, &readGift);
}

GiftApi::Call<Gift> GiftApi::cancel(std::int64_t giftId) {
  // Differs from cancelDelivery only by the path: without "/delivery" the DELETE addresses the
  // gift itself.
  return _fetch<Gift>("DELETE", giftPath(giftId), {}, &readGift);
}

GiftApi::Call<Gift> GiftApi::cancelRecurring(std::int64_t giftId) {
  return _fetch<Gift>("POST", giftPath(giftId, "/recurring/cancel"), {}, &readGift);
}

GiftApi::Call<json::Json> GiftApi::markShared(std::int64_t giftId, std::string channel) {
  // Skips _fetch and _map because there is no record to read, so the reply's shape is not checked
  // here.
  return _call("POST", giftPath(giftId, "/shared"), {.body = json::Json{{"channel", std::move(channel)}}});
}

}  // namespace korvel::app
