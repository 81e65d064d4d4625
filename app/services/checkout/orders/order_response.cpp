/*
 * Reads reply bodies into the values the checkout works with and writes an order back to JSON. The
 * two readers of failure details compare bodyFailureCode with the one code they handle and return
 * none on a mismatch, so a caller can try them on the same body in turn. Once the code matches,
 * missing details get fallbacks instead of failing the read.
 */
#include "app/services/checkout/orders/order_response.h"

#include <utility>

#include "lib/json/lenient_members.h"
#include "lib/json/members.h"
#include "lib/text/number_text.h"
#include "lib/text/trim.h"

namespace korvel::app {

namespace {

// A text or absent (null counts as absent); false for any other value.
bool readOptionalText(const json::Json& object, std::string_view key, std::optional<std::string>& out) {
  const json::Json* value = json::presentMember(object, key);
  // Leaves out untouched, so the caller's field keeps its none.
  if (value == nullptr) return true;
  if (!value->is_string()) return false;
  out = value->get<std::string>();
  return true;
}

}  // namespace

std::string bodyFailureCode(const json::Json& body) {
  if (!body.is_object()) return {};
  // Presence decides here, not content: {"error_code": "", "code": "entry_exists"} gives an empty
  // code, because "code" is read only when "error_code" is absent or null.
  if (json::presentMember(body, "error_code") != nullptr) return json::memberTextForm(body, "error_code").value_or("");
  return json::memberTextForm(body, "code").value_or("");
}

std::optional<OrderResponse> OrderResponse::fromJson(const json::Json& value) {
  if (!value.is_object()) return std::nullopt;
  OrderResponse order;
  order.paid = json::booleanMember(value, "paid") == true;
  order.bonusAmount = json::lenientReal(value, "bonus_amount").value_or(0);
  order.cashAmount = json::lenientReal(value, "cash_amount").value_or(0);
  order.clientId = json::memberTextForm(value, "client_id").value_or("");
  order.invoiceId = json::memberTextForm(value, "invoice_id").value_or("");
  order.serviceId = json::memberTextForm(value, "service_id").value_or("");
  if (!readOptionalText(value, "payment_url", order.paymentUrl)) return std::nullopt;
  if (!readOptionalText(value, "store_account_token", order.storeAccountToken)) return std::nullopt;
  if (const json::Json* quote = json::objectMember(value, "store_quote")) order.storeQuote = SharedStoreQuote::fromJson(*quote);
  if (const json::Json* recurring = json::presentMember(value, "recurring_subscription_id")) {
    // A JSON integer is tried first, then a text such as "42". Anything else leaves the id at none
    // and does not reject the order.
    if (std::optional<std::int64_t> whole = json::integerValue(*recurring)) {
      order.recurringSubscriptionId = whole;
    } else if (recurring->is_string()) {
      order.recurringSubscriptionId = text::integerText(recurring->get_ref<const std::string&>());
    }
  }
  return order;
}

// Not a full inverse of fromJson: an order with a recurring subscription id or promoDropped set
// compares unequal after a round trip.
json::Json OrderResponse::toJson() const {
  json::Json out = json::Json::object();
  out["paid"] = paid;
  out["bonus_amount"] = bonusAmount;
  out["cash_amount"] = cashAmount;
  out["client_id"] = clientId;
  out["invoice_id"] = invoiceId;
  out["service_id"] = serviceId;
  // None becomes an explicit null, which readOptionalText takes as absent, so this field and the
  // next come back as none.
  out["payment_url"] = paymentUrl ? json::Json(*paymentUrl) : json::Json();
  out["store_account_token"] = storeAccountToken ? json::Json(*storeAccountToken) : json::Json();
  if (storeQuote) out["store_quote"] = storeQuote->toJson();
  return out;
}

bool CheckoutOutcomeUnknown::isBareServerError(std::optional<int> status, const json::Json& body) {
  // No status gives false, so callers must handle a missing reply themselves. 502 with {} is true;
  // 502 with {"code": "x"} and 404 with {} are false.
  return status && *status >= 500 && bodyFailureCode(body).empty();
}

std::vector<GatewayAlternative> GatewayAlternative::parseAll(const json::Json& value) {
  std::vector<GatewayAlternative> alternatives;
  if (!value.is_array()) return alternatives;
  for (const json::Json& item : value) {
    if (item.is_string()) {
      std::string method(text::trim(item.get_ref<const std::string&>()));
      if (!method.empty()) alternatives.push_back({.method = std::move(method)});
    } else if (item.is_object()) {
      std::string method = json::trimmedScalarText(item, "payment_method");
      if (method.empty()) method = json::trimmedScalarText(item, "method");
      // Skips just this item, which keeps the rule that method is never empty. Order and
      // duplicates stay as sent.
      if (method.empty()) continue;
      alternatives.push_back({.method = std::move(method), .mode = json::textMember(item, "mode")});
    }
  }
  return alternatives;
}

std::optional<GatewayUnavailable> GatewayUnavailable::fromResponse(const json::Json& body, std::string_view paymentMethod,
                                                                   bool subscribe) {
  if (bodyFailureCode(body) != kGatewayUnavailableCode) return std::nullopt;
  // Static, so the reference below stays valid, and empty, so a body without a "data" object runs
  // through the same reads and ends with the caller's method and subscribe flag.
  static const json::Json kEmpty = json::Json::object();
  const json::Json* found = json::objectMember(body, "data");
  const json::Json& data = found != nullptr ? *found : kEmpty;
  GatewayUnavailable answer;
  answer.method = json::trimmedScalarText(data, "method");
  if (answer.method.empty()) answer.method = json::trimmedScalarText(data, "failed_method");
  if (answer.method.empty()) answer.method = std::string(paymentMethod);
  if (const json::Json* list = json::presentMember(data, "alternatives")) answer.alternatives = GatewayAlternative::parseAll(*list);
  // Once the member is found it decides alone, whatever its type: "subscription_failed": "yes"
  // gives false even if the caller passed subscribe as true. The caller's flag counts only when
  // the member is missing.
  if (const json::Json* failed = json::anyMember(data, "subscription_failed")) {
    answer.subscribe = failed->is_boolean() && failed->get<bool>();
  } else {
    answer.subscribe = subscribe;
  }
  // Kept optional, so "not said" stays distinct from false; promoReleased below folds the two
  // together.
  answer.oneTimeAvailable = json::booleanMember(data, "one_time_available");
  if (std::string method = json::trimmedScalarText(data, "one_time_method"); !method.empty()) answer.oneTimeMethod = std::move(method);
  answer.promoReleased = json::booleanMember(data, "promo_released") == true;
  return answer;
}

std::optional<EntryExistsAnswer> EntryExistsAnswer::fromResponse(const json::Json& body) {
  if (!body.is_object() || bodyFailureCode(body) != kEntryExistsCode) return std::nullopt;
  // Either text may be empty here; reopensOrder checks both before the answer is used to reopen an
  // order.
  return EntryExistsAnswer{.reason = json::trimmedScalarText(body, "reason"), .invoiceId = json::trimmedScalarText(body, "invoice_id")};
}

}  // namespace korvel::app
