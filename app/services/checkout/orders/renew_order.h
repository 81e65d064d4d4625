#pragma once

// The billing calls beside createOrder that share its answers but not its retries and keys:
// paying another term of a service, turning a service into a recurring subscription (web
// gateway or store) and the store quote for shared seats. Each call is bound to its account
// scope and the caller's current test; a result that arrives when either no longer holds is
// the failure "account_superseded".
//
//   DataOrFailure<OrderResponse> renewal = co_await renewServiceCheckout({
//       .serviceId = id, .paymentMethod = "paypal", .accountScope = scope, .isCurrent = alive});
//   if (renewal.code() == "renewal_changed") reloadOptions();

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "app/services/call_results/account_request_scope.h"
#include "app/services/call_results/data_or_failure.h"
#include "app/services/checkout/orders/order_response.h"
#include "app/services/checkout/orders/shared_store_quote.h"
#include "app/services/checkout/promo/promo_quote.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

// The bound of the renewal's reply.
inline constexpr std::chrono::seconds kRenewalReceiveTimeout{45};
// The longest Apple app transaction a shared store quote sends.
inline constexpr std::size_t kAppleAppTransactionMaxChars = 24576;

struct RenewServiceCheckoutArgs {
  std::string serviceId;
  std::string paymentMethod;
  AccountRequestScope accountScope;
  std::optional<double> expectedTotal;
  // Empty counts as current.
  CurrencyTest isCurrent;
  std::string pricingId;
  double referralAmount = 0;
  double referralTotal = 0;
  std::optional<PromoQuote> promoQuote;
};

struct SubscribeServiceCheckoutArgs {
  std::string serviceId;
  std::string paymentMethod;
  AccountRequestScope accountScope;
  std::optional<double> expectedTotal;
  CurrencyTest isCurrent;
  std::string pricingId;
};

struct SubscribeServiceStoreArgs {
  std::string serviceId;
  std::string storeProductId;
  AccountRequestScope accountScope;
  CurrencyTest isCurrent;
  std::optional<std::string> quoteId;
  std::optional<std::string> territory;
};

struct SharedStoreQuoteArgs {
  AccountRequestScope accountScope;
  std::optional<std::string> appleAppTransaction;
  CurrencyTest isCurrent;
  std::optional<std::string> offerId;
  std::string pricingId;
  std::string productId;
  // "apple" or "google_play".
  std::string provider;
  std::optional<std::string> storePrice;
  std::string territory;
  std::optional<std::string> promoCode;
  int quantity = 1;
  int otherLocations = 0;
};

// POST "/orders/renew" (45 s, no idempotency key).
toolkit::async::Task<DataOrFailure<OrderResponse>> renewServiceCheckout(RenewServiceCheckoutArgs args);
json::Json renewServiceCheckoutBody(const RenewServiceCheckoutArgs& args);

// POST "/services/<id>/subscribe" with the web gateway's payment method.
toolkit::async::Task<DataOrFailure<OrderResponse>> subscribeServiceCheckout(SubscribeServiceCheckoutArgs args);

// POST "/services/<id>/subscribe" for the store; the data is the store account token (a UUID).
toolkit::async::Task<DataOrFailure<std::string>> subscribeServiceStore(SubscribeServiceStoreArgs args);

// "/shared-vpn/store-quotes": POST with the promo code when one is given, else GET.
toolkit::async::Task<DataOrFailure<SharedStoreQuote>> sharedStoreQuote(SharedStoreQuoteArgs args);

// A 409 that says the renewal terms changed under the user (by code or by its message).
bool isRenewalChangedConflict(std::optional<int> status, const json::Json& body);

}  // namespace korvel::app
