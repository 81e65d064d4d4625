/*
 * Builds the quote request for a cart, sends it as the account's request and turns the answer into
 * a PromoQuote or a failure. quoteError classifies send errors and is used twice: as the frame's
 * error mapper, and again for the refusal kept inside a failed token refresh. The cart key is not
 * part of the request; it goes into the quote, so that a caller can compare it with the cart it
 * holds when the answer arrives.
 */
#include "app/services/checkout/promo/calls/quote_promo.h"

#include <exception>
#include <utility>

#include "app/services/api/frame/caller_account_call.h"
#include "app/services/api/frame/log_redaction.h"
#include "app/services/api/my_api.h"
#include "app/services/call_results/account_request.h"
#include "app/services/checkout/refusals/promo_failure.h"
#include "lib/log/log.h"
#include "platform/toolkit/http/http_exception.h"

namespace korvel::app {

namespace http = toolkit::http;

namespace {

constexpr const char* kTag = "API";
constexpr const char* kUnavailable = "promo_unavailable";

// The failure of the quote call for an error of its send.
std::optional<CallFailure> quoteError(const std::exception_ptr& error) {
  try {
    // Rethrowing is the way to learn the type behind an exception_ptr; both branches return, so
    // the result always holds a failure.
    std::rethrow_exception(error);
  } catch (const http::HttpException& e) {
    // An error without a response leaves a null JSON value, and the promo readers below get that
    // in place of a body.
    const json::Json body = e.response() ? e.response()->data : json::Json();
    std::any details;
    // The block is taken out of its optional before it is stored, because a caller's
    // any_cast<PromoBlock> matches only that exact type. Without a block the details stay empty.
    if (std::optional<PromoBlock> block = PromoBlock::tryParse(body)) details = std::move(*block);
    return CallFailure{.message = promoFailure(body), .code = promoFailureCode(body), .details = std::move(details)};
  } catch (...) {
    return CallFailure{.message = MyAPI::tr(kUnavailable), .code = kUnavailable};
  }
}

}  // namespace

json::Json quotePromoBody(const QuotePromoArgs& args) {
  json::Json body = json::Json::object();
  body["promo_code"] = args.code;
  body["purchase_intent"] = "paid";
  // Any other tier, "personal" included, is expressed by leaving the key out.
  if (args.vpnTier == "shared") body["vpn_tier"] = "shared";
  body["subscribe"] = args.subscribe;
  body["quantity"] = args.quantity;
  if (args.promoMode) body["promo_mode"] = *args.promoMode;
  if (args.promoServiceId) body["promo_service_id"] = *args.promoServiceId;
  body["pricing_id"] = args.pricingId;
  body["payment_method"] = args.paymentMethod ? json::Json(*args.paymentMethod) : json::Json(nullptr);
  if (args.groupId && !args.groupId->empty()) body["group_id"] = *args.groupId;
  if (args.cityId && !args.cityId->empty()) body["city_id"] = *args.cityId;
  return body;
}

toolkit::async::Task<DataOrFailure<PromoQuote>> quotePromo(QuotePromoArgs args) {
  using Result = DataOrFailure<PromoQuote>;
  const std::string cartKey = args.cartKey;
  // The code is redacted before it reaches the log, here and in the success line below.
  log::debug(kTag, "📝 [API] promo quote: " + redactedForLog(args.code));
  toolkit::async::Task<DataOrFailure<http::Response>> sending = callerAccountSend({
      .name = "promo quote",
      .path = "/orders/quote",
      .method = "POST",
      .data = quotePromoBody(args),
      .retryAuth = true,
      .accountScope = args.scope,
      .isCurrent = args.isWanted,
      .mapError = quoteError,
  });
  DataOrFailure<http::Response> sent = co_await sending;
  if (!sent.isSuccess()) {
    // Tested before the cause is looked at, so that this failure keeps its own code and message
    // and is not reread as a refusal.
    if (sent.code() == "account_superseded") co_return sent.failureAs<PromoQuote>();
    // A failed token refresh after a 401 reads as that first refusal (the frame recorded it).
    try {
      // Thrown only to inspect the cause. With no cause, or one of another type, control falls
      // through to the general failure after the try.
      if (sent.cause()) std::rethrow_exception(sent.cause());
    } catch (const detail::AccountRefreshFailed& e) {
      std::optional<CallFailure> first = quoteError(e.error());
      // Logged before the return, which moves the code out of `first`.
      log::debug(kTag, "❌ [API] promo quote: " + first->code.value_or(kUnavailable));
      co_return Result::expected(std::move(first->message), std::move(first->code), std::move(first->details));
    } catch (...) {
    }
    log::debug(kTag, "❌ [API] promo quote: " + sent.code().value_or(kUnavailable));
    co_return sent.failureAs<PromoQuote>();
  }
  const json::Json* data = successData(*sent.data(), EnvelopeData::object);
  if (data == nullptr) {
    log::debug(kTag, "💥 [API] promo quote: the answer holds no quote");
    co_return Result::failure(MyAPI::tr(kUnavailable), nullptr, kUnavailable);
  }
  // Reading the quote may throw on unexpected content; catching it here keeps the exception inside
  // the coroutine and passes it on as the failure's cause.
  try {
    PromoQuote quote = PromoQuote::fromJson(*data, cartKey);
    log::debug(kTag, "✅ [API] promo quote: " + redactedForLog(quote.code()));
    co_return Result::data(std::move(quote));
  } catch (...) {
    log::debug(kTag, "💥 [API] promo quote: the quote is unreadable");
    co_return Result::failure(MyAPI::tr(kUnavailable), std::current_exception(), kUnavailable);
  }
}

}  // namespace korvel::app
