#pragma once

// PromoRoutes: the test backend's promo codes: quotes for a cart, the offers it suggests,
// the plans a code applies to and a code's store offer.
//
//   POST /orders/quote  {"promo_code", "pricing_id", "payment_method", "quantity",
//        "subscribe", ...}: for a known code {"quote_id", "code", "currency",
//        "original_minor" (the pricing's price times the quantity), "discount_minor" (its
//        percent, rounded), "total_minor", "next_minor" (the full price for a subscription,
//        else 0), "term_months" (the digits of the pricing id: "m12" is 12), "gift" false,
//        "expires_at" (15 minutes on the backend's clock)}, plus "checkout_currency",
//        "checkout_total_minor" and "checkout_next_minor" for a method with a checkout
//        currency; 409 "promo_not_found" for an unknown code; a reserved code 409
//        "promo_checkout_pending" with "pending_order_id", "reservation_expires_at" and
//        "reason" as reserved; a code that an unpaid order of the order book carries (its
//        body's "promo_code") 409 "promo_already_used" with that order's "pending_order_id",
//        "reason" "unpaid_order" and a reservation of 30 minutes
//   POST /promocodes/offers  {"pricing_id", "payment_method", "subscribe", "quantity"}: the
//        offers as set (at start one: {"code": "SPRING20", "name": "Spring sale", "percent": 20})
//   POST /promocodes/plans  {"code", "pricing_id" (a number), "platform", "method"}: for a known
//        code [{"pricing_id", "platform", "code", "percent"}]; 409 "promo_not_found" otherwise
//   POST /promocodes/store-offer  {"code", "product_id", "pricing_id" (a number), "platform",
//        "environment", "promo_mode"?}: for a known code {"code", "product_id", "percent",
//        "offer_id"}; 409 "promo_not_found" otherwise
//
// Known codes at start: "SPRING20" (20 %), "START20" (20 %), "YEAR25" (25 %), "FREEMONTH"
// (100 %). Prices at start: "m1" 999, "m6" 4999, "m12" 7999, any other 1999 (USD cents).
// Every route wants a bearer token; 400 "invalid_request" for a body that is not an object.
// Queued answers (test controls) are given for the next requests of their route before
// anything else.

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "lib/json/json.h"
#include "testing/backend/service_api/route_script.h"
#include "testing/backend/service_api/service_api_module.h"

namespace korvel::testing::backend {

class PromoRoutes final : public ServiceApiModule {
 public:
  static constexpr const char* kQuoteRoute = "/orders/quote";
  static constexpr const char* kOffersRoute = "/promocodes/offers";
  static constexpr const char* kPlansRoute = "/promocodes/plans";
  static constexpr const char* kStoreOfferRoute = "/promocodes/store-offer";

  PromoRoutes();

  std::optional<BackendAnswer> answer(const ReceivedRequest& request, ServiceApiState& state) override;

  // Test controls. A code the backend knows, with its discount in percent (0 to 100).
  void addCode(const std::string& code, int percent);
  void removeCode(const std::string& code);
  // The price of a pricing id in minor units.
  void setPrice(const std::string& pricingId, long long minor);
  // Quotes for the payment method also carry this checkout currency, the amounts converted
  // at `rate` (minor units of the checkout currency per USD cent).
  void setCheckoutCurrency(const std::string& method, const std::string& currency, double rate);
  // The code is held by an unpaid order: quotes of it are refused with the block.
  void reserve(const std::string& code, std::optional<std::string> pendingOrderId,
               std::optional<std::string> reservationEnd, std::optional<std::string> reason);
  void release(const std::string& code);
  // The offers the next offer requests answer (the "data" list).
  void setOffers(json::Json offers);
  // The next request of the route is answered with this instead (in the order queued).
  void queueAnswer(const std::string& route, BackendAnswer answer);
  // The bodies of the route's requests received, in order.
  json::Json received(const std::string& route);

 private:
  std::optional<BackendAnswer> quote(const json::Json& body, ServiceApiState& state);
  std::optional<BackendAnswer> plans(const json::Json& body);
  std::optional<BackendAnswer> storeOffer(const json::Json& body);
  std::optional<int> percentOf(const json::Json& code) const;

  struct CheckoutCurrency {
    std::string currency;
    double rate = 1;
  };

  std::mutex _mutex;
  std::map<std::string, int> _codes;
  std::map<std::string, long long> _prices;
  std::map<std::string, CheckoutCurrency> _checkoutCurrencies;
  std::map<std::string, json::Json> _reservations;
  json::Json _offers = json::Json::array();
  RouteScript _script;
  long long _quotes = 0;
};

}  // namespace korvel::testing::backend
