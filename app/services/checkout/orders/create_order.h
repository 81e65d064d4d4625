#pragma once

// createOrder: turns a chosen tariff, term, quantity, payment method and options into an order
// on the backend, POST "<base>/orders/create" as the caller's account request with an
// Idempotency-Key that stays the same for the same order body (and account revision) for
// 120 s, so a repeated press or a retry after an unknown outcome never makes a second order.
//
//   DataOrFailure<OrderResponse> order = co_await createOrder({
//       .pricingId = price.id, .currency = "USD", .paymentMethod = "stripe_card",
//       .groupId = country, .cityId = city, .expectedAccountRevision = revision,
//       .promoCode = code, .promoQuoteId = quote.quoteId()});
//   if (order.isSuccess() && order.data()->promoDropped) tellPromoDropped();
//   if (order.isSuccess() && order.data()->paymentUrl) openCheckout(*order.data()->paymentUrl);
//
// Inside the call: a transport failure without reply is tried once more after 1 s; an answer
// "checkout_processing" up to three more times after the backend's retry-after (1..10 s); a
// refusal for an unpaid older order once more, replacing that order or without the promo
// code. A changed body is never sent under the key of another body: it gets its own key, and
// a success after the promo code was taken out says so in OrderResponse::promoDropped.
//
// Failures: "checkout_processing" (unknown outcome, CheckoutOutcomeUnknown), "gateway_unavailable"
// (GatewayUnavailable), "location_not_open_from_russia" (RuClosedAnswer), "entry_exists"
// (EntryExistsAnswer), the shared-capacity codes (SharedCapacityAnswer), "account_superseded"
// (the account changed during the call: drop it silently), and plain refusals with the
// backend's code and a PromoBlock as details where the body holds one.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/services/call_results/account_request_scope.h"
#include "app/services/call_results/data_or_failure.h"
#include "app/services/checkout/orders/order_response.h"
#include "lib/json/json.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/http/response.h"

namespace korvel::app {

// The bound of one order attempt's reply.
inline constexpr std::chrono::seconds kOrderReceiveTimeout{45};
// How long the same order body keeps its Idempotency-Key.
inline constexpr std::chrono::seconds kCheckoutKeyLifetime{120};
// The pause before the one repeat after a transport failure.
inline constexpr std::chrono::seconds kOrderTransportRetryWait{1};
// How many "checkout_processing" answers one call waits out before it reports the unknown outcome.
inline constexpr int kCheckoutProcessingRetries = 3;

struct OrderLocation {
  std::optional<std::string> cityId;
  std::string groupId;
};

struct CreateOrderArgs {
  std::string pricingId;
  std::string currency;
  // "googlepay", "applepay" or a web gateway method ("stripe_card", "paypal", ...).
  std::string paymentMethod;
  // The single location (may be empty).
  std::string groupId;
  std::string cityId;
  // None: whatever the account revision is while the call runs.
  std::optional<std::int64_t> expectedAccountRevision;

  bool acceptClosed = false;
  // None: captured when the call starts.
  std::optional<AccountRequestScope> accountScope;
  std::optional<std::string> appleAppTransaction;
  std::optional<std::int64_t> entryForExit;
  // Empty counts as current.
  CurrencyTest isCurrent;
  std::vector<OrderLocation> locations;
  std::optional<std::string> promoCode;
  std::optional<std::string> promoQuoteId;
  std::optional<std::string> protocolId;
  int quantity = 1;
  double referralAmount = 0;
  double referralTotal = 0;
  bool ruOpenCheck = false;
  std::optional<std::string> storeOfferId;
  std::optional<std::string> storeProductId;
  std::optional<std::string> storeQuoteId;
  std::optional<std::string> storeTerritory;
  bool storeTrial = false;
  bool subscribe = false;
  bool trial = false;
  // "personal" or "shared".
  std::string vpnTier = "personal";
};

toolkit::async::Task<DataOrFailure<OrderResponse>> createOrder(CreateOrderArgs args);

// The order body in the backend's key order, with "replaces_invoice_id" (a whole number)
// while replacingInvoiceId() holds one and, with ruOpenCheck, the location-closed check flags.
json::Json createOrderBody(const CreateOrderArgs& args);

// The clock the checkout keys age on and the pause between attempts of one call: the
// current executor's clock and timers unless a test puts its virtual time here.
struct OrderTimeSources {
  std::function<time::MonoTime()> now;
  std::function<toolkit::async::Future<void>(time::Duration)> pause;
};
OrderTimeSources& orderTimeSources();

// The checkout keys: a process-wide map from key material ("<revision>|<body JSON>") to a
// random version-4 UUID and the time it was made on the app's clock. Entries older than
// kCheckoutKeyLifetime are swept whenever a key is asked for.
std::string checkoutKeyFor(std::string_view material);
void forgetCheckoutKey(std::string_view material);
// Whether the material has a live key now (for tests and diagnostics).
bool hasCheckoutKey(std::string_view material);
// Forgets every key (the tests' fresh start).
void clearCheckoutKeys();
std::string checkoutKeyMaterial(std::int64_t accountRevision, const json::Json& body);

// The wait a "checkout_processing" answer asks for: its "retry-after" header as whole
// seconds (3 when absent or not a number), clamped to 1..10.
std::chrono::seconds checkoutRetryAfter(const toolkit::http::Response* response);

// The failure code of an order refusal: "error_code", else "code", when it is text matching
// [a-zA-Z0-9_.-]{1,100}; none otherwise.
std::optional<std::string> orderFailureCode(const json::Json& body);

// "applepay" and "googlepay".
bool isStoreCheckoutMethod(std::string_view method);

// The translated "trial_quantity_limit" when the body's "error_code" is "trial_quantity_limit".
std::optional<std::string> trialQuantityLimitFailure(const json::Json& body);

}  // namespace korvel::app
