/*
 * Sends four billing requests and turns each reply or exception into a value or a failure with a
 * message. Each call follows the same path: test that scope and caller are current, build the
 * request, send it through a wrapper that stores exceptions, test again, and only then read the
 * response or classify the error. The calls share helpers but no changing state, and none of them
 * repeats a request. Only the renewal reports an outcome that is still open.
 */
#include "app/services/checkout/orders/renew_order.h"

#include <exception>
#include <utility>

#include "app/services/api/frame/caller_account_call.h"
#include "app/services/api/frame/id_path_segment.h"
#include "app/services/api/frame/log_redaction.h"
#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/call_results/account_request.h"
#include "app/services/checkout/orders/referral_wire_amount.h"
#include "app/services/checkout/refusals/promo_failure.h"
#include "app/services/checkout/window/checkout_window.h"
#include "lib/crypto/uuid.h"
#include "lib/json/members.h"
#include "lib/json/value_text.h"
#include "lib/log/log.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"
#include "platform/toolkit/http/http_exception.h"

namespace korvel::app {

namespace http = toolkit::http;

namespace {

constexpr const char* kTag = "API";

// After send, one of the two is set: the response on success, the exception otherwise. The calls
// below rely on this and treat error as set once response is found empty.
struct Sent {
  std::optional<http::Response> response;
  std::exception_ptr error;
};

// Sends the request for the scope with the caller's test; every exception is kept for the
// call to read.
toolkit::async::Task<Sent> send(AccountRequestScope scope, AccountCallerRequest request) {
  Sent sent;
  try {
    // Made inside the try as well, so an exception thrown while the call is being set up is kept
    // like one thrown during the wait.
    toolkit::async::Task<http::Response> sending = _callerAccountRequest(&MyApiAccountClient::instance(), scope, std::move(request));
    sent.response = co_await sending;
  } catch (...) {
    sent.error = std::current_exception();
  }
  co_return sent;
}

// The returned test holds copies of the scope and the caller's test, so it stays usable across the
// suspension. The scope is asked first, and an empty caller's test passes without being called.
CurrencyTest currentTest(const AccountRequestScope& scope, const CurrencyTest& isCurrent) {
  return [scope, isCurrent] { return scope.isCurrent() && (!isCurrent || isCurrent()); };
}

// A payment page the checkout may open: the one rule of the checkout window.
bool openablePaymentUrl(const std::optional<std::string>& url) { return url && !paymentUrlRefusal(*url); }

// The "data" object of a success reply ("status" "success"), or null. These replies count
// as a success by their body alone: any 2xx status that reached here is accepted.
const json::Json* successObject(const http::Response& response) {
  // The returned pointer refers into the response, which must outlive it.
  if (!json::isText(json::presentMember(response.data, "status"), "success")) return nullptr;
  return json::objectMember(response.data, "data");
}

// The order of a success reply (a payment page unless paid); none otherwise.
std::optional<OrderResponse> successfulOrder(const http::Response& response) {
  const json::Json* data = successObject(response);
  if (data == nullptr) return std::nullopt;
  std::optional<OrderResponse> order = OrderResponse::fromJson(*data);
  // An unpaid order is of no use without a page to pay on, so it is refused here. For a paid one
  // the URL is not looked at: {"paid": true} alone is accepted, {"paid": false} alone is not.
  if (!order || (!order->paid && !openablePaymentUrl(order->paymentUrl))) return std::nullopt;
  return order;
}

std::string lowerTrimmedText(const json::Json& body, std::string_view key) {
  const json::Json* value = json::presentMember(body, key);
  if (value == nullptr) return {};
  return text::asciiLower(text::trim(json::valueText(*value)));
}

// Separates two cases: a text, perhaps empty, means the account refresh failed, and none means
// another exception. Callers put their own message in place of an empty text. The pointer must not
// be null, since rethrowing a null one is undefined; callers ask only after finding no response.
std::optional<std::string> refreshMessage(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const detail::AccountRefreshFailed& e) {
    return e.refreshMessage().value_or(std::string());
  } catch (...) {
  }
  return std::nullopt;
}

}  // namespace

bool isRenewalChangedConflict(std::optional<int> status, const json::Json& body) {
  // An empty status also differs from 409, so a call without a reply is never taken for a
  // conflict.
  if (status != 409 || !body.is_object()) return false;
  const std::string code = text::asciiLower(text::trim(bodyFailureCode(body)));
  if (code == "renewal_changed" || code == "renewal_price_changed" || code == "renewal_term_unavailable") return true;
  std::string message = lowerTrimmedText(body, "message");
  // "error" is read only when "message" is absent or null. A message that is present but empty
  // still wins, and no phrase is then found.
  if (json::presentMember(body, "message") == nullptr) message = lowerTrimmedText(body, "error");
  // The phrases must be written in lower case, because the text they are searched in has been
  // lowered: "Price has changed." matches "price has changed".
  for (const char* phrase : {"renewal options", "price has changed", "refresh the renewal", "refresh this vpn"}) {
    if (message.find(phrase) != std::string::npos) return true;
  }
  return false;
}

json::Json renewServiceCheckoutBody(const RenewServiceCheckoutArgs& args) {
  json::Json body{{"service_id", args.serviceId}, {"payment_method", args.paymentMethod}};
  // With no promo quote, referral amount or expected total, the body holds just the service and
  // the payment method.
  if (args.promoQuote || args.referralAmount > 0 || args.expectedTotal) body["pricing_id"] = args.pricingId;
  // A promo quote takes the place of the expected total: with one, its code and quote id are sent
  // below instead.
  if (!args.promoQuote && !args.pricingId.empty() && args.expectedTotal) body["expected_total"] = *args.expectedTotal;
  // The three referral fields go together or not at all. An amount of 1.10 * 3 is written as 3.3.
  if (args.referralAmount > 0) {
    body["use_referral_balance"] = true;
    body["expected_referral_amount"] = referralWireAmount(args.referralAmount);
    body["expected_checkout_total"] = referralWireAmount(args.referralTotal);
  }
  if (args.promoQuote) {
    body["promo_code"] = args.promoQuote->code();
    body["promo_quote_id"] = args.promoQuote->quoteId();
  }
  return body;
}

// Taking args by value keeps them in the coroutine frame, so paymentMethod can still be read after
// the suspension, when the failure is described.
toolkit::async::Task<DataOrFailure<OrderResponse>> renewServiceCheckout(RenewServiceCheckoutArgs args) {
  using Result = DataOrFailure<OrderResponse>;
  const CurrencyTest current = currentTest(args.accountScope, args.isCurrent);
  // Tested before anything is sent, so a caller that is already out of date places no order.
  if (!current()) co_return accountSuperseded<OrderResponse>();
  AccountCallerRequest request;
  request.path = ApiEndpoint::current() + "/orders/renew";
  request.method = "POST";
  request.data = renewServiceCheckoutBody(args);
  request.isCurrent = args.isCurrent;
  request.receiveTimeout = kRenewalReceiveTimeout;
  toolkit::async::Task<Sent> sending = send(args.accountScope, std::move(request));
  const Sent sent = co_await sending;
  // Must come before the reply is read: if the account changed during the wait, even a successful
  // order is withheld from the caller. The exception, if there was one, goes along with the
  // failure.
  if (!current()) co_return accountSuperseded<OrderResponse>(sent.error);
  if (sent.response) {
    if (std::optional<OrderResponse> order = successfulOrder(*sent.response)) co_return Result::data(std::move(*order));
    // A reply that arrived but holds no usable order is a plain failure without a code, not an
    // open outcome.
    co_return Result::failure(MyAPI::tr("renewal_load_error"));
  }
  // Asked before the HTTP cases, so a failed account refresh shows its own message when it has
  // one.
  if (std::optional<std::string> refresh = refreshMessage(sent.error)) {
    co_return Result::failure(refresh->empty() ? MyAPI::tr("renewal_payment_error") : *refresh, sent.error);
  }
  const http::HttpException* failure = http::asHttpException(sent.error);
  if (failure == nullptr) co_return Result::failure(MyAPI::tr("renewal_payment_error"), sent.error);
  const std::optional<http::Response>& reply = failure->response();
  // Stands in for the body when there was no reply, so the tests below need no separate path for
  // that case. Being static, it outlives the reference to it.
  static const json::Json kNoBody = json::Json::object();
  const json::Json& body = reply ? reply->data : kNoBody;
  const std::optional<int> status = reply ? std::optional<int>(reply->statusCode) : std::nullopt;
  log::debug(kTag, "💥 [API] Renewal failed: " + (status ? std::to_string(*status) : std::string("no reply")) + " " +
                       redactedForLog(body.dump()));
  if (isRenewalChangedConflict(status, body)) {
    co_return Result::failure(MyAPI::tr("renewal_options_refreshed"), sent.error, "renewal_changed");
  }
  // Has to come before the test for answered failures. That test is true for any reply whose body
  // carries a failure code, so a 503 with "gateway_unavailable" would end as a general payment
  // error and lose its alternatives.
  if (std::optional<GatewayUnavailable> gateway = GatewayUnavailable::fromResponse(body, args.paymentMethod, false)) {
    co_return Result::failure(MyAPI::tr("checkout_gateway_unavailable_body"), sent.error, std::string(kGatewayUnavailableCode),
                              *gateway);
  }
  // A reply that settles the matter: 400 with {} or 500 with {"error_code": "x"} counts as a
  // refusal. 500 with {} and no reply at all go on to the open outcome below.
  if (reply && !CheckoutOutcomeUnknown::isBareServerError(status, body)) {
    co_return Result::failure(MyAPI::tr("renewal_payment_error"), sent.error);
  }
  // The order may exist by now, and the request carried no idempotency key, so repeating it could
  // place a second one. The separate code lets the caller tell this from a refusal. "timeout"
  // stands for every HTTP failure without a reply, not just an expired wait.
  co_return Result::failure(MyAPI::tr("renewal_payment_unknown"), sent.error, std::string(kCheckoutProcessingCode),
                            CheckoutOutcomeUnknown{.paymentMethod = args.paymentMethod, .reason = reply ? "server_error" : "timeout"});
}

toolkit::async::Task<DataOrFailure<OrderResponse>> subscribeServiceCheckout(SubscribeServiceCheckoutArgs args) {
  using Result = DataOrFailure<OrderResponse>;
  const CurrencyTest current = currentTest(args.accountScope, args.isCurrent);
  if (!current()) co_return accountSuperseded<OrderResponse>();
  // The id becomes part of the URL path, so one that servicePath turns down ends the call before a
  // request is built.
  std::optional<std::string> path = servicePath(args.serviceId, "/subscribe");
  if (!path) co_return Result::failure(invalidIdMessage("service_id"));
  AccountCallerRequest request;
  request.path = ApiEndpoint::current() + *path;
  request.method = "POST";
  // Unlike the renewal body, this one always carries all three members: an empty pricing id or a
  // missing total is sent as null.
  request.data = json::Json{{"payment_method", args.paymentMethod},
                            {"pricing_id", args.pricingId.empty() ? json::Json() : json::Json(args.pricingId)},
                            {"expected_total", args.expectedTotal ? json::Json(*args.expectedTotal) : json::Json()}};
  request.isCurrent = args.isCurrent;
  toolkit::async::Task<Sent> sending = send(args.accountScope, std::move(request));
  const Sent sent = co_await sending;
  if (!current()) co_return accountSuperseded<OrderResponse>(sent.error);
  if (sent.response) {
    // The renewal's rule applies here too: unless the subscription is already paid, the reply must
    // bring a payment page that can be opened.
    if (std::optional<OrderResponse> order = successfulOrder(*sent.response)) co_return Result::data(std::move(*order));
    co_return Result::failure(MyAPI::tr("renewal_autorenew_error"));
  }
  if (std::optional<std::string> refresh = refreshMessage(sent.error)) {
    co_return Result::failure(refresh->empty() ? MyAPI::tr("renewal_autorenew_error") : *refresh, sent.error);
  }
  // Only a conflict over changed terms gets its own code. Other HTTP failures, with or without a
  // reply, share the message below and carry no code.
  if (const http::HttpException* failure = http::asHttpException(sent.error); failure != nullptr && failure->response()) {
    if (isRenewalChangedConflict(failure->response()->statusCode, failure->response()->data)) {
      co_return Result::failure(MyAPI::tr("renewal_options_refreshed"), sent.error, "renewal_changed");
    }
  }
  co_return Result::failure(MyAPI::tr("renewal_autorenew_error"), sent.error);
}

toolkit::async::Task<DataOrFailure<std::string>> subscribeServiceStore(SubscribeServiceStoreArgs args) {
  using Result = DataOrFailure<std::string>;
  const CurrencyTest current = currentTest(args.accountScope, args.isCurrent);
  if (!current()) co_return accountSuperseded<std::string>();
  std::optional<std::string> path = servicePath(args.serviceId, "/subscribe");
  if (!path) co_return Result::failure(invalidIdMessage("service_id"));
  json::Json body{{"payment_method", "applepay"}, {"store_product_id", args.storeProductId}};
  // The quote and the territory are left out when not given, rather than sent as null.
  if (args.quoteId) body["quote_id"] = *args.quoteId;
  if (args.territory) body["territory"] = *args.territory;
  AccountCallerRequest request;
  request.path = ApiEndpoint::current() + *path;
  request.method = "POST";
  request.data = std::move(body);
  request.isCurrent = args.isCurrent;
  toolkit::async::Task<Sent> sending = send(args.accountScope, std::move(request));
  const Sent sent = co_await sending;
  if (!current()) co_return accountSuperseded<std::string>(sent.error);
  if (sent.response) {
    if (const json::Json* data = successObject(*sent.response)) {
      if (const json::Json* token = json::presentMember(*data, "store_account_token")) {
        std::string text = json::valueText(*token);
        // The token is handed on only if it reads as a UUID. A success reply with a missing or
        // different token drops out of these tests to the failure below.
        if (crypto::isUuidText(text)) co_return Result::data(std::move(text));
      }
    }
    co_return Result::failure(MyAPI::tr("renewal_autorenew_error"));
  }
  if (const http::HttpException* failure = http::asHttpException(sent.error); failure != nullptr && failure->response()) {
    const json::Json* code = json::presentMember(failure->response()->data, "error_code");
    // The code is passed on whatever it says, though only "store_subscription_active" has its own
    // message. Without a code the comparison below is false and the general message is used.
    std::optional<std::string> codeText = code ? std::optional<std::string>(json::valueText(*code)) : std::nullopt;
    std::string message =
        MyAPI::tr(codeText == "store_subscription_active" ? "renewal_autorenew_store_active" : "renewal_autorenew_error");
    // The message is built beforehand because codeText is moved from here.
    co_return Result::failure(std::move(message), sent.error, std::move(codeText));
  }
  co_return Result::failure(MyAPI::tr("renewal_autorenew_error"), sent.error);
}

toolkit::async::Task<DataOrFailure<SharedStoreQuote>> sharedStoreQuote(SharedStoreQuoteArgs args) {
  using Result = DataOrFailure<SharedStoreQuote>;
  // " save10 " becomes "SAVE10", and a missing or blank code becomes empty. The result decides the
  // request's method and, after a 409, whether a promo refusal is considered at all.
  const std::string promo = text::asciiUpper(text::trim(args.promoCode.value_or("")));
  const CurrencyTest current = currentTest(args.accountScope, args.isCurrent);
  // Carries the same code as in the other calls, but with the text for a changed offer. Both tests
  // of this call use it.
  auto superseded = [] { return Result::expected(MyAPI::tr("store_offer_changed"), kAccountSupersededCode); };
  if (!current()) co_return superseded();
  const bool apple = args.provider == "apple";
  // For Apple the transaction must be 1 to 24576 characters long. One of 24577 is refused before
  // sending, not cut short.
  if (apple && (!args.appleAppTransaction || args.appleAppTransaction->empty() ||
                args.appleAppTransaction->size() > kAppleAppTransactionMaxChars)) {
    co_return Result::failure(MyAPI::tr("store_activation_pending"), nullptr, "store_environment_unavailable");
  }
  AccountCallerRequest request;
  request.path = ApiEndpoint::current() + "/shared-vpn/store-quotes";
  if (!promo.empty()) {
    request.method = "POST";
    request.data = json::Json{{"promo_code", promo}};
  }
  request.queryParameters = {{"provider", args.provider}, {"territory", args.territory}, {"pricing_id", args.pricingId},
                             {"product_id", args.productId}};
  if (args.offerId) request.queryParameters.emplace_back("offer_id", *args.offerId);
  // Values that add nothing are left out: an empty store price, a quantity of 1 and zero other
  // locations. A quantity of 3 is sent as "3".
  if (args.storePrice && !args.storePrice->empty()) request.queryParameters.emplace_back("store_price", *args.storePrice);
  if (args.quantity > 1) request.queryParameters.emplace_back("quantity", std::to_string(args.quantity));
  if (args.otherLocations > 0) request.queryParameters.emplace_back("other_locations", std::to_string(args.otherLocations));
  if (apple) request.headers.set("X-Apple-App-Transaction", *args.appleAppTransaction);
  request.isCurrent = args.isCurrent;
  toolkit::async::Task<Sent> sending = send(args.accountScope, std::move(request));
  const Sent sent = co_await sending;
  if (!current()) co_return superseded();
  if (sent.response) {
    const json::Json* data = json::objectMember(sent.response->data, "data");
    // The quote may sit in a "data" object or be the reply itself; without such an object the
    // whole body is read as the quote.
    const json::Json& object = data != nullptr ? *data : sent.response->data;
    if (std::optional<SharedStoreQuote> quote = SharedStoreQuote::fromJson(object)) co_return Result::data(std::move(*quote));
    co_return Result::failure(MyAPI::tr("store_offer_changed"), nullptr, "store_quote_unavailable");
  }
  // A promo refusal is told apart only if a code was sent, the status is 409 and "error_code" is a
  // text starting with "promo_". That code then reaches the caller unchanged; everything else
  // becomes "store_quote_unavailable".
  if (const http::HttpException* failure = http::asHttpException(sent.error);
      !promo.empty() && failure != nullptr && failure->response() && failure->response()->statusCode == 409) {
    std::optional<std::string> code = json::textMember(failure->response()->data, "error_code");
    if (code && code->starts_with("promo_")) {
      co_return Result::failure(promoFailure(failure->response()->data), sent.error, std::move(code));
    }
  }
  co_return Result::failure(MyAPI::tr("store_offer_changed"), sent.error, "store_quote_unavailable");
}

}  // namespace korvel::app
