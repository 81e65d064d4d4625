#include "app/services/checkout/subscription_slot_order.h"

#include <charconv>
#include <map>
#include <string_view>
#include <utility>

#include "app/services/api/frame/caller_account_call.h"
#include "app/services/api/my_api.h"
#include "app/services/checkout/replacing_invoice.h"
#include "app/services/local_stores/purchased_service_intent.h"
#include "lib/json/members.h"
#include "lib/log/log.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"

namespace korvel::app {

namespace {

constexpr const char* kTag = "CHECKOUT";

// The translation key of each shared refusal the backend names by its code.
const std::map<std::string, std::string, std::less<>>& sharedRefusalTexts() {
  static const auto* texts = new std::map<std::string, std::string, std::less<>>{
      {"shared_personal_unavailable", "shared_error_sold_out"},
      {"shared_store_unavailable", "shared_error_store"},
      {"shared_store_quote_unavailable", "shared_error_store"},
      {"shared_store_tariff_mismatch", "shared_error_store"},
      {"shared_location_mismatch", "shared_error_location"},
      {"shared_promo_unavailable", "shared_error_option"},
      {"shared_trial_unavailable", "shared_error_option"},
      {"shared_quantity_unavailable", "shared_error_option"},
      {"shared_quantity_locked", "shared_error_option"},
      {"shared_relay_unavailable", "shared_error_option"},
      {"shared_subscription_slot_unavailable", "shared_error_option"},
      {"shared_guest_unavailable", "shared_error_guest"},
      {"shared_offer_expired", "shared_error_offer_expired"},
      {"shared_personal_operation_unsupported", "shared_error_operation"},
  };
  return *texts;
}

// An id the backend sends as text or as a whole number; none when absent or empty.
std::optional<std::string> idText(const json::Json& object, std::string_view key) {
  const json::Json* value = json::presentMember(object, key);
  if (value == nullptr) return std::nullopt;
  std::string text;
  if (value->is_string()) {
    text = value->get<std::string>();
  } else if (value->is_number_integer()) {
    text = std::to_string(value->get<std::int64_t>());
  }
  if (text.empty()) return std::nullopt;
  return text;
}

std::optional<std::int64_t> wholeNumber(std::string_view text) {
  text = text::trim(text);
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

SlotOrderResult refusal(const toolkit::http::Response& response) {
  const json::Json& body = response.data;
  SlotOrderResult result;
  std::optional<std::string> code = json::textMember(body, "error_code");
  if (code && !code->empty()) result.errorCode = code;
  if (code == "no_subscription_slots_available") {
    result.noSlot = true;
    return result;
  }
  if (code == "shared_capacity_limited" || code == "shared_capacity_preparing") {
    result.sharedCapacity = SharedCapacityAnswer::fromBody(body);
    result.message = MyAPI::tr("shared_error_capacity");
    return result;
  }
  if (code) {
    if (auto it = sharedRefusalTexts().find(*code); it != sharedRefusalTexts().end()) {
      result.message = MyAPI::tr(it->second);
      return result;
    }
  }
  if (std::optional<std::string> message = json::textMember(body, "message"); message && !message->empty()) {
    result.message = std::move(message);
  } else if (response.statusCode >= 200 && response.statusCode < 300) {
    result.message = MyAPI::tr("unexpected_error");
  } else {
    result.message = MyAPI::_getErrorMessage(response.statusCode);
  }
  return result;
}

}  // namespace

std::optional<SharedCapacityAnswer> SharedCapacityAnswer::fromBody(const json::Json& body) {
  std::optional<std::string> code = json::textMember(body, "error_code");
  if (!code || (*code != "shared_capacity_limited" && *code != "shared_capacity_preparing")) return std::nullopt;
  SharedCapacityAnswer answer{.errorCode = *code};
  if (const json::Json* data = json::objectMember(body, "data")) {
    answer.capacity = SharedCapacity::fromJson(*data);
    if (const json::Json* request = json::objectMember(*data, "request")) {
      answer.request = SharedCapacityRequest::fromJson(*request);
    }
  }
  return answer;
}

json::Json subscriptionSlotOrderBody(const SubscriptionSlotOrderArgs& args) {
  json::Json body = json::Json::object();
  body["pricing_id"] = args.pricingId;
  if (!args.groupId.empty()) body["group_id"] = args.groupId;
  if (!args.cityId.empty()) body["city_id"] = args.cityId;
  body["use_subscription_slot"] = true;
  if (args.vpnTier == "shared") body["vpn_tier"] = "shared";
  if (args.protocolId) {
    std::string protocol = text::asciiLower(text::trim(*args.protocolId));
    if (!protocol.empty()) body["protocol_id"] = std::move(protocol);
  }
  if (std::optional<std::string> replaced = replacingInvoiceId()) {
    if (std::optional<std::int64_t> invoice = wholeNumber(*replaced)) body["replaces_invoice_id"] = *invoice;
  }
  return body;
}

toolkit::async::Task<SlotOrderResult> createSubscriptionSlotOrder(SubscriptionSlotOrderArgs args) {
  const std::optional<std::string> sentReplacement = replacingInvoiceId();
  const std::string owner = args.accountScope.owner();
  const AccountRequestScope scope = args.accountScope;
  const CurrencyTest isCurrent = args.isCurrent;
  toolkit::async::Task<DataOrFailure<toolkit::http::Response>> sending = callerAccountSend({
      .name = "subscription slot order",
      .path = "/orders/create",
      .method = "POST",
      .data = subscriptionSlotOrderBody(args),
      .acceptHttpStatus = true,
      .accountScope = args.accountScope,
      .isCurrent = args.isCurrent,
  });
  DataOrFailure<toolkit::http::Response> sent = co_await sending;
  const bool current = scope.isCurrent() && (!isCurrent || isCurrent());
  if (!current || sent.code() == "account_superseded") {
    co_return SlotOrderResult{.message = MyAPI::tr("promo_account_changed")};
  }
  if (!sent.isSuccess()) {
    co_return SlotOrderResult{.message = sent.message().value_or(MyAPI::tr("unexpected_error")), .errorCode = sent.code()};
  }
  const toolkit::http::Response& response = *sent.data();
  const json::Json* data = json::objectMember(response.data, "data");
  if (response.statusCode == 200 && json::isText(json::presentMember(response.data, "status"), "success") &&
      data != nullptr) {
    SlotOrderResult result{.invoiceId = idText(*data, "invoice_id"), .serviceId = idText(*data, "service_id")};
    if (result.serviceId) {
      toolkit::async::Future<void> remembering = PurchasedServiceIntent::instance().remember(*result.serviceId, owner);
      co_await remembering;
    }
    if (sentReplacement && replacingInvoiceId() == sentReplacement) setReplacingInvoiceId(std::nullopt);
    co_return result;
  }
  SlotOrderResult result = refusal(response);
  log::debug(kTag, "subscription slot order refused: status " + std::to_string(response.statusCode) +
                       (result.errorCode ? " code " + *result.errorCode : std::string()));
  co_return result;
}

}  // namespace korvel::app
