/*
 * Sends an order in a loop until an answer, an error or a changed account ends the call. The body
 * and the account revision form the key material, which a process-wide map ties to the
 * Idempotency-Key sent with each attempt. The key's fate follows the outcome: it stays while the
 * outcome is unknown, so the same order pressed again repeats under it, and is forgotten once a
 * refusal settles the matter. Whoever adds an exit to the loop must choose between the two. The
 * helpers above the loop turn answer bodies into failures and waits.
 */
#include "app/services/checkout/orders/create_order.h"

#include <algorithm>
#include <exception>
#include <map>
#include <regex>
#include <utility>

#include "app/models/ru_closed_answer.h"
#include "app/models/shared_capacity.h"
#include "app/services/api/frame/log_redaction.h"
#include "app/services/api/frame/service_envelope.h"
#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/call_results/account_request.h"
#include "app/services/checkout/orders/entry_refusal.h"
#include "app/services/checkout/orders/referral_wire_amount.h"
#include "app/services/checkout/refusals/promo_failure.h"
#include "app/services/checkout/promo/promo_quote.h"
#include "app/services/checkout/replacing_invoice.h"
#include "app/services/checkout/slots/shared_vpn_failure.h"
#include "app/services/local_stores/purchased_service_intent.h"
#include "lib/crypto/uuid.h"
#include "lib/json/members.h"
#include "lib/json/value_text.h"
#include "lib/log/log.h"
#include "lib/text/ascii_case.h"
#include "lib/text/number_text.h"
#include "lib/text/trim.h"
#include "platform/toolkit/async/delay.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/http/http_exception.h"

namespace korvel::app {

namespace http = toolkit::http;
using Result = DataOrFailure<OrderResponse>;

namespace {

constexpr const char* kTag = "API";

struct CheckoutKey {
  // When the key was made; reusing the key does not move this time forward.
  time::MonoTime at;
  std::string key;
};

// The transparent comparator lets a string_view be looked up without building a string. The map is
// never destroyed, so it stays usable while other statics are torn down at exit.
std::map<std::string, CheckoutKey, std::less<>>& checkoutKeys() {
  static auto* keys = new std::map<std::string, CheckoutKey, std::less<>>();
  return *keys;
}

void sweepCheckoutKeys() {
  const time::MonoTime now = orderTimeSources().now();
  // The comparison is strict: an entry aged exactly 120 s survives, one just past it goes.
  std::erase_if(checkoutKeys(), [now](const auto& entry) { return now - entry.second.at > kCheckoutKeyLifetime; });
}

void debugLine(const std::string& text) { log::debug(kTag, text); }

// The account changed while the call ran: the caller drops this silently, so nothing is recorded.
Result superseded() { return Result::expected(MyAPI::tr("promo_account_changed"), kAccountSupersededCode); }

// Timeouts, lasting processing answers and bare server errors share one code and differ only in
// the reason. Callers leave the checkout key in place, because the order may already exist.
Result outcomeUnknown(const std::string& method, const std::string& reason) {
  return Result::expected(MyAPI::tr("checkout_recovery_title"), kCheckoutProcessingCode,
                          CheckoutOutcomeUnknown{.paymentMethod = method, .reason = reason});
}

// A "checkout_processing" code gives an expected result without details. Any other code, or none,
// gives a failure, whose details stay empty unless the body parses as a PromoBlock.
Result orderFailure(std::string message, const json::Json& body) {
  std::optional<std::string> code = orderFailureCode(body);
  if (code == kCheckoutProcessingCode) return Result::expected(std::move(message), std::move(code));
  std::any details;
  if (std::optional<PromoBlock> block = PromoBlock::tryParse(body)) details = *block;
  return Result::failure(std::move(message), nullptr, std::move(code), std::move(details));
}

std::string checkoutUnavailableMessage(std::string_view method) {
  return MyAPI::tr(isStoreCheckoutMethod(method) ? "checkout_no_answer" : "checkout_gateway_unavailable_body");
}

// Missing and whitespace-only texts both come back empty, so callers need only one empty() test
// before using their fallback.
std::string nonBlankText(const json::Json& body, std::string_view key) {
  std::optional<std::string> value = json::textMember(body, key);
  return value ? std::string(text::trim(*value)) : std::string();
}

// The refusals of an answer that ends the call, in the order they are told apart.
Result refusal(const CreateOrderArgs& args, int status, const json::Json& body) {
  if (std::optional<RuClosedAnswer> closed = RuClosedAnswer::fromResponse(status, body)) {
    return Result::failure(MyAPI::tr("ru_closed_title"), nullptr, std::string(kLocationClosedCode), *closed);
  }
  // An answer that does not reopen an order falls through, and unless a check in between claims
  // it, ends in the entry refusal text further down.
  if (status == 409 && args.entryForExit) {
    if (std::optional<EntryExistsAnswer> exists = EntryExistsAnswer::fromResponse(body); exists && exists->reopensOrder()) {
      std::string message = nonBlankText(body, "message");
      if (message.empty()) message = MyAPI::_getErrorMessage(status);
      return Result::expected(std::move(message), kEntryExistsCode, *exists);
    }
  }
  if (std::optional<std::string> limit = trialQuantityLimitFailure(body)) return Result::failure(std::move(*limit));
  // Tested before the plain shared failure because one body can match both. In the other order the
  // SharedCapacityAnswer details would be lost.
  if (std::optional<SharedCapacityAnswer> capacity = SharedCapacityAnswer::fromResponse(body)) {
    std::optional<SharedVpnFailure> shared = sharedVpnFailure(body);
    return Result::expected(shared ? shared->message : MyAPI::tr("shared_error_capacity"), capacity->code, *capacity);
  }
  if (std::optional<SharedVpnFailure> shared = sharedVpnFailure(body)) {
    return Result::failure(shared->message, nullptr, shared->code);
  }
  if (std::optional<GatewayUnavailable> gateway = GatewayUnavailable::fromResponse(body, args.paymentMethod, args.subscribe)) {
    return Result::expected(checkoutUnavailableMessage(args.paymentMethod), kGatewayUnavailableCode, *gateway);
  }
  // The kind of order picks the text: an entry order wins over a promo code when both are set, and
  // only an order with neither shows the backend's own message.
  if (args.entryForExit) return orderFailure(MyAPI::tr(entryOrderRefusalKey(body)), body);
  if (args.promoCode && !args.promoCode->empty()) return orderFailure(promoFailure(body), body);
  std::string message = nonBlankText(body, "message");
  if (message.empty()) message = MyAPI::_getErrorMessage(status);
  return orderFailure(std::move(message), body);
}

// Kinds that are not listed get no second attempt; without a reply they end the call as an unknown
// outcome.
bool transportKindRetried(http::FailureKind kind) {
  switch (kind) {
    case http::FailureKind::receiveTimeout:
    case http::FailureKind::sendTimeout:
    case http::FailureKind::connectTimeout:
    case http::FailureKind::connectionError:
    case http::FailureKind::other:
      return true;
    default:
      return false;
  }
}

}  // namespace

OrderTimeSources& orderTimeSources() {
  static auto* sources = new OrderTimeSources{
      .now = [] {
        // Running under an executor follows its clock, so ages and pauses share one time. Outside
        // an executor the steady clock stands in, which wall clock changes do not affect.
        toolkit::async::Executor* executor = toolkit::async::Executor::current();
        return executor != nullptr ? executor->clock().now() : time::MonoTime(std::chrono::steady_clock::now().time_since_epoch());
      },
      .pause = [](time::Duration d) { return toolkit::async::delay(d); },
  };
  return *sources;
}

std::string checkoutKeyMaterial(std::int64_t accountRevision, const json::Json& body) {
  // Revision 7 with the body {"currency":"USD"} gives 7|{"currency":"USD"}. The revision in front
  // keeps equal orders of different account revisions under different keys, and any change in the
  // body text makes another key.
  return std::to_string(accountRevision) + "|" + body.dump();
}

std::string checkoutKeyFor(std::string_view material) {
  // Sweeping before the lookup keeps an expired key from being returned. A key made at 0 s and
  // reused at 100 s is still gone at 121 s, when the same material gets a new UUID.
  sweepCheckoutKeys();
  auto& keys = checkoutKeys();
  if (auto it = keys.find(material); it != keys.end()) return it->second.key;
  std::string key = crypto::uuidV4();
  keys.emplace(std::string(material), CheckoutKey{.at = orderTimeSources().now(), .key = key});
  return key;
}

void forgetCheckoutKey(std::string_view material) {
  auto& keys = checkoutKeys();
  if (auto it = keys.find(material); it != keys.end()) keys.erase(it);
}

bool hasCheckoutKey(std::string_view material) {
  // Asking also removes expired entries, so this is not a pure read of the map.
  sweepCheckoutKeys();
  return checkoutKeys().contains(material);
}

void clearCheckoutKeys() { checkoutKeys().clear(); }

std::chrono::seconds checkoutRetryAfter(const http::Response* response) {
  std::int64_t seconds = 3;
  if (response != nullptr) {
    if (std::optional<std::string> header = response->headers.value("retry-after")) {
      if (std::optional<std::uint64_t> whole = text::wholeNumber(text::trim(*header))) {
        // The cap of 1000 comes before the cast, so a huge unsigned value cannot turn negative.
        // The clamp below then gives 1 for "0", 7 for "7" and 10 for "60".
        seconds = static_cast<std::int64_t>(std::min<std::uint64_t>(*whole, 1000));
      }
    }
  }
  return std::chrono::seconds(std::clamp<std::int64_t>(seconds, 1, 10));
}

std::optional<std::string> orderFailureCode(const json::Json& body) {
  if (!body.is_object()) return std::nullopt;
  const json::Json* value = json::presentMember(body, "error_code");
  // "code" is consulted only when "error_code" is not present. An "error_code" that is present but
  // not text, or does not match the pattern, gives none even if "code" would be usable.
  if (value == nullptr) value = json::presentMember(body, "code");
  if (value == nullptr || !value->is_string()) return std::nullopt;
  static const std::regex kCode("^[a-zA-Z0-9_.-]{1,100}$");
  const std::string& code = value->get_ref<const std::string&>();
  if (!std::regex_match(code, kCode)) return std::nullopt;
  return code;
}

bool isStoreCheckoutMethod(std::string_view method) { return method == "applepay" || method == "googlepay"; }

std::optional<std::string> trialQuantityLimitFailure(const json::Json& body) {
  if (!body.is_object()) return std::nullopt;
  const json::Json* code = json::presentMember(body, "error_code");
  if (code == nullptr || !code->is_string() || code->get_ref<const std::string&>() != "trial_quantity_limit") {
    return std::nullopt;
  }
  return MyAPI::tr("trial_quantity_limit");
}

// The result depends on replacingInvoiceId() as well as on args, so equal args give another body,
// and with it another checkout key, while an invoice is waiting to be replaced.
json::Json createOrderBody(const CreateOrderArgs& args) {
  const bool shared = args.vpnTier == "shared";
  json::Json body = json::Json::object();
  body["pricing_id"] = args.pricingId;
  // A trial counts only together with subscribe; trial alone still goes out as "paid".
  body["purchase_intent"] = args.subscribe && args.trial ? "trial" : "paid";
  if (shared) body["vpn_tier"] = "shared";
  if (args.referralAmount > 0) {
    body["use_referral_balance"] = true;
    body["expected_referral_amount"] = referralWireAmount(args.referralAmount);
    body["expected_checkout_total"] = referralWireAmount(args.referralTotal);
  }
  if (args.promoCode && !args.promoCode->empty()) body["promo_code"] = *args.promoCode;
  if (args.promoQuoteId && !args.promoQuoteId->empty()) body["promo_quote_id"] = *args.promoQuoteId;
  if (!args.groupId.empty()) body["group_id"] = args.groupId;
  if (!args.cityId.empty()) body["city_id"] = args.cityId;
  if (args.entryForExit && *args.entryForExit > 0) body["entry_for_exit"] = *args.entryForExit;
  if (args.storeTrial) body["store_trial"] = true;
  if (args.storeProductId) body["store_product_id"] = *args.storeProductId;
  if (shared) {
    if (args.storeTerritory) body["store_territory"] = *args.storeTerritory;
    if (args.storeQuoteId) body["store_quote_id"] = *args.storeQuoteId;
    if (args.paymentMethod == "applepay" && args.appleAppTransaction) body["apple_app_transaction"] = *args.appleAppTransaction;
  }
  if (args.storeOfferId && !args.storeOfferId->empty()) body["store_offer_id"] = *args.storeOfferId;
  if (args.subscribe) body["subscribe"] = true;
  if (args.subscribe) {
    // A subscription needs at least one seat per location: quantity 1 with three locations sends
    // 3, quantity 5 with three sends 5.
    body["quantity"] = std::max<std::int64_t>(args.quantity, static_cast<std::int64_t>(args.locations.size()));
  } else if (shared && args.quantity > 1) {
    body["quantity"] = args.quantity;
  }
  // A list with a single entry is not sent; such an order names its place only through group_id
  // and city_id.
  if (args.locations.size() > 1) {
    json::Json locations = json::Json::array();
    for (const OrderLocation& location : args.locations) {
      json::Json entry{{"group_id", location.groupId}};
      if (location.cityId && !location.cityId->empty()) entry["city_id"] = *location.cityId;
      locations.push_back(std::move(entry));
    }
    body["locations"] = std::move(locations);
  }
  if (args.subscribe && args.trial) body["trial"] = true;
  body["currency"] = args.currency;
  body["payment_method"] = args.paymentMethod;
  if (args.protocolId) {
    // Trimming and lowercasing make " ABC " and "abc" the same body, and so the same key. A blank
    // protocol is left out.
    std::string protocol = text::asciiLower(text::trim(*args.protocolId));
    if (!protocol.empty()) body["protocol_id"] = std::move(protocol);
  }
  if (std::optional<std::string> replaced = replacingInvoiceId()) {
    // Text that is not a whole number leaves the member out and the order goes ahead without
    // replacing anything.
    if (std::optional<std::uint64_t> invoice = text::wholeNumber(text::trim(*replaced))) {
      body["replaces_invoice_id"] = static_cast<std::int64_t>(*invoice);
    }
  }
  if (args.ruOpenCheck) body.update(RuClosedAnswer::requestFlags(args.acceptClosed));
  return body;
}

// args is taken by value so that the coroutine owns it across its suspensions; a reference could
// outlive the caller's object.
toolkit::async::Task<Result> createOrder(CreateOrderArgs args) {
  MyApiAccountClient& client = MyApiAccountClient::instance();
  const AccountRequestScope scope =
      args.accountScope ? *args.accountScope
                        : captureAccountRequestScope(client, args.expectedAccountRevision
                                                                 ? std::optional<int>(static_cast<int>(*args.expectedAccountRevision))
                                                                 : std::nullopt);
  // Remembered so that a success clears only the invoice this call started with.
  const std::optional<std::string> replacing = replacingInvoiceId();
  const std::optional<std::int64_t> expected = args.expectedAccountRevision;
  const CurrencyTest callerTest = args.isCurrent;
  // Captures copies, since the request keeps this test too. A missing expected revision or an
  // empty caller test counts as passed, but the scope itself must be current.
  const CurrencyTest current = [scope, expected, callerTest] {
    return scope.isCurrent() && (!expected || *expected == scope.expectedAccountRevision()) && (!callerTest || callerTest());
  };
  // Checked before a key is made, so a call that is already outdated leaves nothing in the map.
  if (!current()) co_return superseded();

  debugLine("📝 [API] Creating order...");
  debugLine("📝 [API] Pricing ID: " + args.pricingId);
  debugLine("📝 [API] Currency: " + args.currency);
  debugLine("📝 [API] Payment method: " + args.paymentMethod);

  // Built once, outside the loop, so each plain repeat sends the same bytes under the same key.
  // Only the unpaid-order branch changes it, and that branch renews material and key together.
  json::Json body = createOrderBody(args);
  std::string material = checkoutKeyMaterial(scope.expectedAccountRevision(), body);
  std::string key = checkoutKeyFor(material);
  bool transportRetried = false;
  int processingAnswers = 0;
  bool replacementMade = false;
  bool promoDropped = false;

  for (;;) {
    AccountCallerRequest request;
    request.path = ApiEndpoint::current() + "/orders/create";
    request.method = "POST";
    // Copied, not moved: the request is given away below and a later pass needs the body again.
    request.data = body;
    request.headers.set("Idempotency-Key", key);
    request.isCurrent = current;
    request.receiveTimeout = kOrderReceiveTimeout;
    request.acceptHttpStatus = true;

    std::optional<http::Response> response;
    // C++ does not allow co_await inside a catch handler, so the exception is stored and sorted
    // out afterwards. The retryTransport flag carries the wish to pause out of the handlers for
    // the same reason.
    std::exception_ptr error;
    try {
      toolkit::async::Task<http::Response> sending = _callerAccountRequest(&client, scope, std::move(request));
      response = co_await sending;
    } catch (...) {
      error = std::current_exception();
    }
    // Comes before the error is looked at, so a failure that belongs to a former account is not
    // reported as this one's.
    if (!current()) co_return superseded();

    if (error) {
      bool retryTransport = false;
      try {
        std::rethrow_exception(error);
      } catch (const detail::AccountRefreshFailed& e) {
        forgetCheckoutKey(material);
        co_return Result::failure(e.refreshMessage().value_or(MyAPI::tr("unauthorized_please_try_again")), error);
      } catch (const http::HttpException& e) {
        debugLine(std::string("💥 [API] Exception during order creation: ") + redactedForLog(e.what()));
        const std::optional<http::Response>& reply = e.response();
        debugLine("💥 [API] Status code: " + (reply ? std::to_string(reply->statusCode) : std::string("none")));
        debugLine("💥 [API] Response data: " + (reply ? redactedForLog(reply->data.dump()) : std::string("none")));
        if (reply) {
          // A reply carried by the exception is handled below just like one that was returned
          // normally.
          response = *reply;
        } else if (!transportRetried && transportKindRetried(e.kind())) {
          retryTransport = true;
        } else {
          // Reached after the second transport failure or for a kind that is not repeated. The key
          // is kept, because the backend may have received the order.
          co_return outcomeUnknown(args.paymentMethod, "timeout");
        }
      } catch (const std::exception& e) {
        debugLine(std::string("💥 [API] Exception during order creation: ") + redactedForLog(e.what()));
        forgetCheckoutKey(material);
        co_return Result::failure(e.what(), error);
      } catch (...) {
        forgetCheckoutKey(material);
        co_return Result::failure(MyAPI::tr("unexpected_error"), error);
      }
      if (retryTransport) {
        // Set for the whole call, not per body: a replaced order gets no transport repeat of its
        // own if one was already used.
        transportRetried = true;
        toolkit::async::Future<void> pausing = orderTimeSources().pause(kOrderTransportRetryWait);
        co_await pausing;
        if (!current()) co_return superseded();
        continue;
      }
    }

    // response holds a value here: either the request returned it or the exception supplied it,
    // and the other error paths have returned or continued.
    const int status = response->statusCode;
    const json::Json& reply = response->data;
    debugLine("📝 [API] Order response status: " + std::to_string(status));

    if (status >= 200 && status < 300) {
      std::optional<OrderResponse> order;
      if (const json::Json* data = successData(*response, EnvelopeData::object)) {
        order = OrderResponse::fromJson(*data);
        if (!order) {
          forgetCheckoutKey(material);
          co_return Result::failure(MyAPI::tr("unexpected_error"));
        }
      }
      if (order) {
        // If this call began with invoice 12 and 15 was set meanwhile, 15 stays for its own order.
        if (replacing && replacingInvoiceId() == replacing) setReplacingInvoiceId(std::nullopt);
        toolkit::async::Future<void> remembering = PurchasedServiceIntent::instance().remember(order->serviceId, scope.owner());
        co_await remembering;
        debugLine("✅ [API] Order created successfully:");
        debugLine("  - Service ID: " + order->serviceId + " (type: String)");
        debugLine("  - Invoice ID: " + order->invoiceId + " (type: String)");
        order->promoDropped = promoDropped;
        co_return Result::data(std::move(*order));
      }
      // A 2xx answer without usable data is treated as a refusal, with the backend's message when
      // it has one.
      std::string message = nonBlankText(reply, "message");
      debugLine("❌ [API] Failed to create order: " + redactedForLog(message));
      forgetCheckoutKey(material);
      co_return orderFailure(message.empty() ? MyAPI::tr("unexpected_error") : message, reply);
    }

    // A refusal or an error answer.
    debugLine("💥 [API] Status code: " + std::to_string(status));
    debugLine("💥 [API] Response data: " + redactedForLog(reply.dump()));
    const std::optional<std::string> code = orderFailureCode(reply);
    if (status == 409 && code == kCheckoutProcessingCode) {
      // The first three answers are waited out and the fourth ends the call. The count is not
      // reset by a replaced body, and the key stays so that a later press can pick up the same
      // order.
      if (++processingAnswers > kCheckoutProcessingRetries) co_return outcomeUnknown(args.paymentMethod, "processing");
      toolkit::async::Future<void> pausing = orderTimeSources().pause(checkoutRetryAfter(&*response));
      co_await pausing;
      if (!current()) co_return superseded();
      continue;
    }
    // Replacing happens once per call; a second refusal of this kind goes on to the ordinary
    // refusal below, which stops the two sides from looping.
    if (status == 409 && (code == "promo_already_used" || code == "promo_checkout_pending") && reply.is_object() &&
        json::isText(json::presentMember(reply, "reason"), "unpaid_order") && !replacementMade) {
      replacementMade = true;
      forgetCheckoutKey(material);
      std::string pending;
      if (const json::Json* id = json::presentMember(reply, "pending_order_id"); id != nullptr && (id->is_string() || id->is_number())) {
        pending = std::string(text::trim(json::valueText(*id)));
      }
      if (!pending.empty()) {
        // "1042" is sent as the number 1042, while an id such as "a-7" stays text. In both cases
        // the promo code remains in the body.
        if (std::optional<std::uint64_t> whole = text::wholeNumber(pending)) {
          body["replaces_invoice_id"] = static_cast<std::int64_t>(*whole);
        } else {
          body["replaces_invoice_id"] = pending;
        }
      } else {
        // Read before the erasing, since afterwards both members are gone. It stays false when the
        // body had no promo to lose.
        promoDropped = body.contains("promo_code") || body.contains("promo_quote_id");
        body.erase("promo_code");
        body.erase("promo_quote_id");
      }
      // A changed body is another order for the backend: it never goes out under the key of
      // the body it replaces.
      material = checkoutKeyMaterial(scope.expectedAccountRevision(), body);
      key = checkoutKeyFor(material);
      if (!current()) co_return superseded();
      continue;
    }
    // Must come before the key is forgotten: a bare server error does not tell whether the order
    // was made, so a repeat has to go out under the same key.
    if (CheckoutOutcomeUnknown::isBareServerError(status, reply)) co_return outcomeUnknown(args.paymentMethod, "server_error");
    // The answer is final, so pressing again starts a new order attempt under a new key.
    forgetCheckoutKey(material);
    co_return refusal(args, status, reply);
  }
}

}  // namespace korvel::app
