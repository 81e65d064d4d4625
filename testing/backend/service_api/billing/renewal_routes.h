#pragma once

// RenewalRoutes: the renewal offer of a service, paying another term of it, turning it into
// a recurring subscription, and the store quotes for shared seats. Renewal and web subscribe
// orders go into the OrderBook, so they are pending until paid on the payment page like any
// order; paying one moves the service's paid-until date on by the order's term (OrderBook).
//
//   GET  /services/<id>/renewal-info  for a service of the account: its offer made from the
//        service record ("label", "location_name", "ipv4", "status", "paid_until" (the
//        record's "paid_until", else its "date_renews"), "renewal_action" ("gateway" once a
//        subscription renews it, else "pay"), the current term, and "renewal_choices" with
//        "can_pay", "current_pricing_id", the one-time "options" (renewal_terms()) with the
//        paid-until each would give, and a "subscribe_offer"), with what a test set for the
//        service merged over it (setRenewalInfo, a JSON merge patch); a service the account
//        does not have is left to the next module
//   POST /orders/renew  {"service_id", "payment_method", ...}: a pending renewal order,
//        {"paid": false, "invoice_id", "service_id", "payment_url"}; 404 "service_not_found"
//        for a service the account does not have; the order's term is that of its
//        "pricing_id" (the current term for a pricing the offer does not know); with
//        "use_referral_balance" and an
//        "expected_referral_amount" that covers the term's price, the order is paid at once
//        ({"paid": true, "invoice_id", "service_id"}, no payment URL)
//   POST /services/<id>/subscribe  {"payment_method", "pricing_id", "expected_total"}: a web
//        subscription order as above (its term chosen the same way among the subscription
//        terms); with "payment_method" "applepay" and "store_product_id": {"store_account_token": <UUID>}
//   GET  /shared-vpn/store-quotes?provider&territory&pricing_id&product_id[&offer_id]
//        [&store_price][&quantity][&other_locations]; POST with {"promo_code"}: a quote
//        {"provider", "territory", "pricing_id", "product_id", "price", "currency", "quote_id",
//        "available", "purchase_kind", "quantity", "trial", "offer_id", "promo_code",
//        "price_policy", "basis_price", "basis_currency", "expires_at", "amount_minor",
//        "currency_minor_digits"}: every seat at 4.99 USD (a seat tier's product is that many
//        seats per unit), "exact_third" for the play store and "store_floor" for "apple",
//        valid for ten minutes; for "apple" the header "X-Apple-App-Transaction" is required
//        (400 otherwise)
//
// A suspended service (ServicesRoutes, when given) has its offer and renewal orders too; paying
// its renewal makes it an active service of the account again, paid for the term from then.
//
// A queued answer (test control, per route family) answers the next request of that family
// before anything else. Every route wants a bearer token.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "lib/time/clock.h"
#include "testing/backend/service_api/route_script.h"
#include "testing/backend/service_api/service_api_module.h"

namespace korvel::testing::backend {

class ServicesRoutes;

class RenewalRoutes final : public ServiceApiModule {
 public:
  explicit RenewalRoutes(const ServicesRoutes* services = nullptr) : _services(services) {}
  std::optional<BackendAnswer> answer(const ReceivedRequest& request, ServiceApiState& state) override;

  enum class Family { renew, subscribe, storeQuote, renewalInfo };

  // One term of the offer: its pricing id, number of periods, period and price (USD).
  struct Term {
    std::string pricingId;
    int term = 1;
    std::string period = "month";
    std::string price;
    int months() const { return period == "year" ? term * 12 : term; }
  };
  // The one-time terms ("renew-1m" 1 month 4.99, "renew-12m" 1 year 49.99; the first is the
  // current one) and the subscription terms, which renew the same plan at the same prices
  // ("sub-1m" 4.99, "sub-12m" 49.99).
  static const std::vector<Term>& renewalTerms();
  static const std::vector<Term>& subscriptionTerms();
  // Test controls.
  void queueAnswer(Family family, BackendAnswer answer);
  // Merged (JSON merge patch) over the computed renewal offer of the service.
  void setRenewalInfo(const std::string& serviceId, json::Json patch);
  // The requests of a family received: {"method", "body", "query": [[name, value]...],
  // "headers": {"X-Apple-App-Transaction"}}.
  json::Json received(Family family);

 private:
  std::optional<BackendAnswer> queued(Family family, const ReceivedRequest& request);
  BackendAnswer renew(const ReceivedRequest& request, ServiceApiState& state);
  BackendAnswer subscribe(const ReceivedRequest& request, const std::string& id, ServiceApiState& state);
  BackendAnswer storeQuote(const ReceivedRequest& request, ServiceApiState& state);
  json::Json renewalInfo(const std::string& id, const json::Json& service, const json::Json& patch,
                        time::WallTime now) const;
  // The suspended service `id` as an active service record would name it, or none.
  std::optional<json::Json> suspended(const std::string& id) const;

  const ServicesRoutes* _services;

  std::mutex _mutex;
  RouteScript _script;
  std::map<std::string, json::Json> _patches;
};

}  // namespace korvel::testing::backend
