/*
 * Sends the three promo requests that are not the quote and reduces each answer to plain JSON. The
 * suggestions call treats a failed request or a misshapen answer as having nothing to suggest,
 * while the plans and store calls report a failure with text for the user. Those two follow the
 * same path: turn the pricing id into an integer, build the body, send it, read a refusal from its
 * body, then check the shape of the data.
 */
#include "app/services/checkout/promo/calls/promo_offers.h"

#include <exception>
#include <utility>

#include "app/services/api/frame/bearer_call.h"
#include "app/services/api/frame/caller_account_call.h"
#include "app/services/api/my_api.h"
#include "app/services/checkout/refusals/promo_failure.h"
#include "lib/json/members.h"
#include "lib/log/log.h"
#include "lib/text/number_text.h"
#include "platform/toolkit/http/http_exception.h"

namespace korvel::app {

namespace http = toolkit::http;

namespace {

constexpr const char* kTag = "API";
constexpr const char* kUnavailable = "promo_unavailable";

// Every element an object, else none.
std::optional<std::vector<json::Json>> objectList(const json::Json& data) {
  // One element of another kind rejects the whole list, so [{}, 5] gives none. An empty array
  // gives an empty list, which callers treat as a valid answer and not as none.
  if (!data.is_array()) return std::nullopt;
  std::vector<json::Json> list;
  for (const json::Json& element : data) {
    if (!element.is_object()) return std::nullopt;
    list.push_back(element);
  }
  return list;
}

// The client's errors without an answer read as "promo_unavailable" (the answers themselves
// are read by the calls).
std::optional<CallFailure> unavailable(const std::exception_ptr&) {
  // The error itself is ignored, so every failed send reads alike, and the missing code leaves a
  // caller nothing but the message.
  return CallFailure{.message = MyAPI::tr(kUnavailable), .code = std::nullopt};
}

// Anything outside 200 to 299 counts, so a 302 is handled as a refusal too.
bool isHttpError(int status) { return status < 200 || status >= 300; }

}  // namespace

toolkit::async::Task<std::vector<json::Json>> promoOffers(PromoOffersArgs args) {
  // Checked before the body is built. The same scope and test also travel with the call, since
  // either can change while it is waiting.
  if (!args.scope.isCurrent() || (args.isWanted && !args.isWanted())) co_return std::vector<json::Json>{};
  json::Json body = json::Json::object();
  body["pricing_id"] = args.pricingId;
  // The key is sent even without a method, as null, unlike "promo_mode" in storePromo, which is
  // left out when not given.
  body["payment_method"] = args.paymentMethod ? json::Json(*args.paymentMethod) : json::Json(nullptr);
  body["subscribe"] = args.subscribe;
  body["quantity"] = args.quantity;
  log::debug(kTag, "📝 [API] promo offers");
  toolkit::async::Task<DataOrFailure<json::Json>> calling = callerAccountCall({
      .name = "promo offers",
      .path = "/promocodes/offers",
      .method = "POST",
      .data = std::move(body),
      .envelope = {.expect = EnvelopeData::list},
      .accountScope = args.scope,
      .isCurrent = args.isWanted,
  });
  DataOrFailure<json::Json> data = co_await calling;
  // The failure ends here without a log line of its own, and the caller sees the same empty list
  // as for a cart without offers.
  if (!data.isSuccess()) co_return std::vector<json::Json>{};
  std::optional<std::vector<json::Json>> offers = objectList(*data.data());
  if (!offers) {
    log::debug(kTag, "❌ [API] promo offers: not a list of offers");
    co_return std::vector<json::Json>{};
  }
  log::debug(kTag, "✅ [API] promo offers: " + std::to_string(offers->size()));
  // The list sits inside an optional, so it takes an explicit move to hand it over without copying
  // every offer.
  co_return std::move(*offers);
}

toolkit::async::Task<DataOrFailure<std::vector<json::Json>>> promoPlans(PromoPlansArgs args) {
  using Result = DataOrFailure<std::vector<json::Json>>;
  // Converted first, so an id such as "m12" ends the call before any request, while "12" is sent
  // as the number 12. promoOffers sends the id as the text it was given.
  std::optional<std::int64_t> pricing = text::integerText(args.pricingId);
  if (!pricing) co_return Result::failure(MyAPI::tr(kUnavailable));
  json::Json body = json::Json::object();
  body["code"] = args.code;
  body["pricing_id"] = *pricing;
  body["platform"] = args.platform;
  body["method"] = "";
  log::debug(kTag, "📝 [API] promo plans");
  // With HTTP error statuses accepted, a refusal comes back as a response and its body can be read
  // below; through mapError it would shrink to the general "promo_unavailable" text. A 401 is not
  // repeated here, so it is read as a refusal like the others.
  toolkit::async::Task<DataOrFailure<http::Response>> sending = bearerSend({
      .name = "promo plans",
      .path = "/promocodes/plans",
      .method = "POST",
      .data = std::move(body),
      .acceptHttpStatus = true,
      .retryAuth = false,
      .mapError = unavailable,
  });
  DataOrFailure<http::Response> sent = co_await sending;
  if (!sent.isSuccess()) co_return sent.failureAs<std::vector<json::Json>>();
  const http::Response& response = *sent.data();
  if (isHttpError(response.statusCode)) {
    log::debug(kTag, "❌ [API] promo plans: status " + std::to_string(response.statusCode));
    co_return Result::failure(promoFailure(response.data));
  }
  // The pointer refers into the response held by `sent`, which has to stay alive until objectList
  // has copied the elements.
  const json::Json* data = successData(response, EnvelopeData::list);
  std::optional<std::vector<json::Json>> plans = data != nullptr ? objectList(*data) : std::nullopt;
  // Reached both for missing data and for a list with a wrong element; an empty list of plans
  // passes as a success.
  if (!plans) {
    log::debug(kTag, "💥 [API] promo plans: the answer holds no plans");
    co_return Result::failure(MyAPI::tr(kUnavailable));
  }
  log::debug(kTag, "✅ [API] promo plans: " + std::to_string(plans->size()));
  co_return Result::data(std::move(*plans));
}

toolkit::async::Task<DataOrFailure<json::Json>> storePromo(StorePromoArgs args) {
  using Result = DataOrFailure<json::Json>;
  // The same gate as in promoPlans: an id that is not an integer fails before a request is made.
  std::optional<std::int64_t> pricing = text::integerText(args.pricingId);
  if (!pricing) co_return Result::failure(MyAPI::tr(kUnavailable));
  json::Json body = json::Json::object();
  body["code"] = args.code;
  body["product_id"] = args.productId;
  body["pricing_id"] = *pricing;
  body["platform"] = args.platform;
  body["environment"] = args.environment;
  if (args.promoMode) body["promo_mode"] = *args.promoMode;
  log::debug(kTag, "📝 [API] store promo");
  // Unlike promoPlans, this call turns the retry after a 401 on, so the status examined below may
  // belong to the repeated request.
  toolkit::async::Task<DataOrFailure<http::Response>> sending = bearerSend({
      .name = "store promo",
      .path = "/promocodes/store-offer",
      .method = "POST",
      .data = std::move(body),
      .acceptHttpStatus = true,
      .retryAuth = true,
      .mapError = unavailable,
  });
  DataOrFailure<http::Response> sent = co_await sending;
  if (!sent.isSuccess()) co_return sent.failureAs<json::Json>();
  const http::Response& response = *sent.data();
  // Has to come before the shape check, which would replace the backend's own reason with the
  // general text.
  if (isHttpError(response.statusCode)) {
    log::debug(kTag, "❌ [API] store promo: status " + std::to_string(response.statusCode));
    // The backend's "error_code" is passed on as the failure's code, so a caller can tell refusals
    // apart without comparing translated messages.
    co_return Result::failure(promoFailure(response.data), nullptr, json::textMember(response.data, "error_code"));
  }
  const json::Json* data = successData(response, EnvelopeData::object);
  if (data == nullptr) {
    log::debug(kTag, "💥 [API] store promo: the answer holds no offer");
    co_return Result::failure(MyAPI::tr(kUnavailable));
  }
  log::debug(kTag, "✅ [API] store promo");
  // Copies the object out, because `data` points into a response that ends with this coroutine.
  co_return Result::data(*data);
}

}  // namespace korvel::app
