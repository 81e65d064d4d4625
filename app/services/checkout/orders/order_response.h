#pragma once

// The backend's answers to the order, renewal and subscribe calls as the checkout reads them:
// the order itself (OrderResponse) and the details a failed call carries so that the purchase
// screen can react (an unknown outcome, an unavailable gateway with its alternatives, an open
// paired-entry order). The location-closed answer is RuClosedAnswer (app/models).
//
//   DataOrFailure<OrderResponse> order = co_await createOrder(args);
//   if (order.code() == kCheckoutProcessingCode)
//     hold(std::any_cast<CheckoutOutcomeUnknown>(order.details()));
//   if (auto gateway = GatewayUnavailable::fromResponse(body, "paypal", false)) offer(*gateway);
//
// Every reader is strict about the code it recognises and lenient about everything else: a
// missing or mistyped field becomes an empty value (the two text-or-none fields of the order
// answer excepted, see OrderResponse::fromJson).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/services/checkout/orders/shared_store_quote.h"
#include "lib/json/json.h"

namespace korvel::app {

// The failure codes of the order calls.
inline constexpr const char* kCheckoutProcessingCode = "checkout_processing";
inline constexpr const char* kGatewayUnavailableCode = "gateway_unavailable";
inline constexpr const char* kLocationClosedCode = "location_not_open_from_russia";
inline constexpr const char* kEntryExistsCode = "entry_exists";
inline constexpr const char* kAccountSupersededCode = "account_superseded";

// The failure code of an error body: its "error_code", else its "code", as text (numbers in
// decimal); empty when both are absent or the body is not an object.
std::string bodyFailureCode(const json::Json& body);

struct OrderResponse {
  bool paid = false;
  double bonusAmount = 0;
  double cashAmount = 0;
  std::string clientId;
  std::string invoiceId;
  std::string serviceId;
  std::optional<std::string> paymentUrl;
  std::optional<std::string> storeAccountToken;
  std::optional<SharedStoreQuote> storeQuote;
  std::optional<std::int64_t> recurringSubscriptionId;
  // Not of the backend's answer: createOrder sets it when it had to send the order without
  // the promo code the caller gave, so the screen tells the user before the payment opens.
  // Neither read nor written by the JSON forms.
  bool promoDropped = false;

  // The "data" object of a successful reply. "paid" true only for JSON true; amounts as text
  // read as real numbers (0 when not a number); ids as text (empty when absent);
  // "recurring_subscription_id" an integer, or text parsed as one (none otherwise). None when
  // the value is not an object or "payment_url" / "store_account_token" is present as anything
  // but text or null.
  static std::optional<OrderResponse> fromJson(const json::Json& value);
  // paid, bonus_amount, cash_amount, client_id, invoice_id, service_id, payment_url,
  // store_account_token (none as null), then store_quote when present; never the recurring
  // subscription id.
  json::Json toJson() const;

  friend bool operator==(const OrderResponse&, const OrderResponse&) = default;
};

// Details of the failure "checkout_processing": the order may or may not have been made.
struct CheckoutOutcomeUnknown {
  std::string paymentMethod;
  // "timeout", "processing" or "server_error".
  std::string reason;

  // A status of 500 or above with no failure code in the body: the order's outcome is open.
  static bool isBareServerError(std::optional<int> status, const json::Json& body);

  friend bool operator==(const CheckoutOutcomeUnknown&, const CheckoutOutcomeUnknown&) = default;
};

struct GatewayAlternative {
  // Never empty.
  std::string method;
  // "one_time" for an alternative that takes only one-time payments.
  std::optional<std::string> mode;

  // A list of non-blank texts (no mode) and objects ("payment_method", else "method";
  // "mode" when text); everything else is skipped. Not a list: empty.
  static std::vector<GatewayAlternative> parseAll(const json::Json& value);

  friend bool operator==(const GatewayAlternative&, const GatewayAlternative&) = default;
};

// Details of the failure "gateway_unavailable".
struct GatewayUnavailable {
  std::string method;
  std::string code = kGatewayUnavailableCode;
  std::vector<GatewayAlternative> alternatives;
  bool subscribe = false;
  std::optional<bool> oneTimeAvailable;
  std::optional<std::string> oneTimeMethod;
  bool promoReleased = false;

  // None unless the body's failure code is "gateway_unavailable"; the details come from its
  // "data" object, the order's payment method and subscribe flag fill what it leaves out.
  static std::optional<GatewayUnavailable> fromResponse(const json::Json& body, std::string_view paymentMethod,
                                                        bool subscribe);

  friend bool operator==(const GatewayUnavailable&, const GatewayUnavailable&) = default;
};

// Details of the failure "entry_exists": the paired entry already has an order.
struct EntryExistsAnswer {
  std::string reason;
  std::string invoiceId;

  // An open order the screen can reopen: reason "open_order" with an invoice id.
  bool reopensOrder() const { return reason == "open_order" && !invoiceId.empty(); }
  // None unless the body's failure code is "entry_exists".
  static std::optional<EntryExistsAnswer> fromResponse(const json::Json& body);

  friend bool operator==(const EntryExistsAnswer&, const EntryExistsAnswer&) = default;
};

}  // namespace korvel::app
