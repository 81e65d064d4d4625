/*
 * Turns a slot order into one POST and sorts whatever comes back into a SlotOrderResult. The
 * checks run in a fixed order: whether the account and caller still want the answer, a failed
 * send, the HTTP status, the service envelope, then the invoice id. An answer for an account that
 * has gone is therefore dropped before its content is read. The remembered replacement invoice is
 * shared state: it is read before sending and cleared only after an order has an invoice.
 */
#include "app/services/checkout/subscription_slot_order.h"

#include <string_view>
#include <utility>

#include "app/services/api/frame/caller_account_call.h"
#include "app/services/api/frame/log_redaction.h"
#include "app/services/api/frame/service_envelope.h"
#include "app/services/api/my_api.h"
#include "app/services/checkout/replacing_invoice.h"
#include "app/services/checkout/slots/shared_vpn_failure.h"
#include "app/services/local_stores/purchased_service_intent.h"
#include "lib/json/members.h"
#include "lib/log/log.h"
#include "lib/text/ascii_case.h"
#include "lib/text/number_text.h"
#include "lib/text/trim.h"

namespace korvel::app {

namespace {

constexpr const char* kTag = "API";

// An id of the answer: a non-empty text, or an integer in decimal; none for anything else
// (an empty text, a real number, a boolean, null).
std::optional<std::string> idOf(const json::Json& object, std::string_view key) {
  // Ids are accepted in both spellings, so 812 and "812" both give "812".
  const json::Json* value = json::presentMember(object, key);
  if (value == nullptr) return std::nullopt;
  if (value->is_string()) {
    const std::string& id = value->get_ref<const std::string&>();
    // The blank test only decides whether there is an id; the text itself is returned as sent,
    // untrimmed.
    if (text::isBlank(id)) return std::nullopt;
    return id;
  }
  if (std::optional<std::int64_t> number = json::integerValue(*value)) return std::to_string(*number);
  return std::nullopt;
}

// An HTTP error status: no slot left, a shared-seat refusal, another shared refusal, else
// the status's text.
SlotOrderResult refused(const toolkit::http::Response& response) {
  const json::Json& body = response.data;
  // Tested first, because this refusal is told through noSlots alone and carries no message.
  if (envelopeFailureCode(body, FailureCodeFrom::errorCode) == "no_subscription_slots_available") {
    return SlotOrderResult{.noSlots = true};
  }
  const std::optional<SharedVpnFailure> shared = sharedVpnFailure(body);
  // A capacity answer wins over a plain shared refusal, as it opens its own sheet. Its message is
  // an empty text, not an absent one, when the body names no shared failure.
  if (std::optional<SharedCapacityAnswer> capacity = SharedCapacityAnswer::fromResponse(body)) {
    return SlotOrderResult{.message = shared ? shared->message : std::string(), .capacity = std::move(capacity)};
  }
  if (shared) return SlotOrderResult{.message = shared->message};
  // Nothing in the body was recognised, so the status code alone picks the text.
  return SlotOrderResult{.message = MyAPI::_getErrorMessage(response.statusCode)};
}

}  // namespace

json::Json subscriptionSlotOrderBody(const SubscriptionSlotOrderArgs& args) {
  json::Json body = json::Json::object();
  body["pricing_id"] = args.pricingId;
  // Empty ids are left out of the body instead of being sent as empty texts.
  if (!args.groupId.empty()) body["group_id"] = args.groupId;
  if (!args.cityId.empty()) body["city_id"] = args.cityId;
  body["use_subscription_slot"] = true;
  // Any tier other than "shared" leaves the key out, so a personal order names no tier.
  if (args.vpnTier == "shared") body["vpn_tier"] = "shared";
  if (args.protocolId) {
    // Trimming comes before the emptiness test, so "  " sends no protocol while " Korvel-Draxo "
    // sends "korvel-draxo".
    std::string protocol = text::asciiLower(text::trim(*args.protocolId));
    if (!protocol.empty()) body["protocol_id"] = std::move(protocol);
  }
  if (std::optional<std::string> replaced = replacingInvoiceId()) {
    // The id is remembered as text but sent as a number: "812" goes out as 812. A text that is no
    // integer leaves the key out and the order is still sent.
    if (std::optional<std::int64_t> invoice = text::integerText(*replaced)) body["replaces_invoice_id"] = *invoice;
  }
  return body;
}

toolkit::async::Task<SlotOrderResult> createSubscriptionSlotOrder(SubscriptionSlotOrderArgs args) {
  // Taken before the request goes out, because another page can change the remembered invoice
  // while this coroutine is suspended. The clearing step at the end compares against this copy.
  const std::optional<std::string> sentReplacement = replacingInvoiceId();
  const AccountRequestScope scope = args.accountScope;
  const CurrencyTest wanted = args.isCurrent;
  log::debug(kTag, "📝 [API] subscription slot order: " + redactedForLog(args.pricingId));
  // With acceptHttpStatus an error status comes back as a response and not as a failure, which is
  // what lets refused() read the error body.
  toolkit::async::Task<DataOrFailure<toolkit::http::Response>> sending = callerAccountSend({
      .name = "subscription slot order",
      .path = "/orders/create",
      .method = "POST",
      .data = subscriptionSlotOrderBody(args),
      .acceptHttpStatus = true,
      .accountScope = args.accountScope,
      .isCurrent = args.isCurrent,
      // An error without an answer (the statuses are all answered): its text for the user.
      .mapError = [](const std::exception_ptr& error) -> std::optional<CallFailure> {
        return CallFailure{.message = MyAPI::formatErrorForUser(error)};
      },
  });
  DataOrFailure<toolkit::http::Response> sent = co_await sending;
  // Asked after the wait, since the account or the page may have changed during it. An empty test
  // must not be called, hence the check of wanted first.
  const bool current = scope.isCurrent() && (!wanted || wanted());
  if (!current || sent.code() == "account_superseded") {
    co_return SlotOrderResult{.message = MyAPI::tr("promo_account_changed")};
  }
  // No response exists here, so the text is the one mapError made, or the general one when there
  // is none.
  if (!sent.isSuccess()) {
    log::debug(kTag, "💥 [API] subscription slot order: " + redactedForLog(sent.message().value_or("")));
    co_return SlotOrderResult{.message = sent.message().value_or(MyAPI::tr("unexpected_error"))};
  }
  // A reference into sent, which lives in the coroutine's frame until the function returns.
  const toolkit::http::Response& response = *sent.data();
  if (response.statusCode < 200 || response.statusCode > 299) {
    const std::optional<std::string> code = envelopeFailureCode(response.data, FailureCodeFrom::errorCode);
    log::debug(kTag, "❌ [API] subscription slot order: " + std::to_string(response.statusCode) + " " +
                         redactedForLog(code.value_or("")));
    co_return refused(response);
  }
  // A 2xx status is not yet a success: the envelope inside may still report a failure.
  DataOrFailure<json::Json> envelope = readServiceEnvelope(response);
  if (!envelope.isSuccess()) {
    log::debug(kTag, "❌ [API] subscription slot order: no success");
    co_return SlotOrderResult{.message = envelope.message().value_or(MyAPI::tr("unexpected_error"))};
  }
  const json::Json& data = *envelope.data();
  // A missing service id is no failure: the result then has succeeded() true but ordered() false.
  SlotOrderResult result{.invoiceId = idOf(data, "invoice_id"), .serviceId = idOf(data, "service_id")};
  if (!result.invoiceId) {
    // A success without an invoice ordered nothing: a failure the user is told of.
    log::debug(kTag, "❌ [API] subscription slot order: no invoice");
    co_return SlotOrderResult{.message = MyAPI::tr("unexpected_error")};
  }
  // Cleared only if it is still the invoice read before sending. If 812 was remembered then and
  // 900 is now, 900 stays for its own order. The failure exits above never get here, so a retry
  // still names the invoice to replace.
  if (sentReplacement && replacingInvoiceId() == sentReplacement) setReplacingInvoiceId(std::nullopt);
  if (result.serviceId) {
    // Remembered in the background: the order's answer does not wait for the store.
    PurchasedServiceIntent::instance().remember(*result.serviceId, scope.owner()).ignore();
  }
  log::debug(kTag, "✅ [API] subscription slot order");
  co_return result;
}

}  // namespace korvel::app
