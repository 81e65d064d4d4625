#pragma once

// RenewalRoutes: paying another term of a service, turning a service into a recurring
// subscription, and the store quotes for shared seats. Renewal and web subscribe orders go
// into the OrderBook, so they are pending until paid on the payment page like any order.
//
//   POST /orders/renew  {"service_id", "payment_method", ...}: a pending renewal order,
//        {"paid": false, "invoice_id", "service_id", "payment_url"}; 404 "service_not_found"
//        for a service the account does not have
//   POST /services/<id>/subscribe  {"payment_method", "pricing_id", "expected_total"}: a web
//        subscription order as above; with "payment_method" "applepay" and
//        "store_product_id": {"store_account_token": <UUID>}
//   GET  /shared-vpn/store-quotes?provider&territory&pricing_id&product_id[&offer_id]
//        [&store_price][&quantity][&other_locations]; POST with {"promo_code"}: a quote
//        {"provider", "territory", "pricing_id", "product_id", "price", "currency", "quote_id",
//        "available", "purchase_kind", "quantity", "promo_code", "amount_minor", ...}; for
//        "apple" the header "X-Apple-App-Transaction" is required (400 otherwise)
//
// A queued answer (test control, per route family) answers the next request of that family
// before anything else. Every route wants a bearer token.

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "testing/backend/service_api/route_script.h"
#include "testing/backend/service_api/service_api_module.h"

namespace korvel::testing::backend {

class RenewalRoutes final : public ServiceApiModule {
 public:
  std::optional<BackendAnswer> answer(const ReceivedRequest& request, ServiceApiState& state) override;

  enum class Family { renew, subscribe, storeQuote };
  // Test controls.
  void queueAnswer(Family family, BackendAnswer answer);
  // The requests of a family received: {"method", "body", "query": [[name, value]...],
  // "headers": {"X-Apple-App-Transaction"}}.
  json::Json received(Family family);

 private:
  std::optional<BackendAnswer> queued(Family family, const ReceivedRequest& request);
  BackendAnswer renew(const ReceivedRequest& request, ServiceApiState& state);
  BackendAnswer subscribe(const ReceivedRequest& request, const std::string& id, ServiceApiState& state);
  BackendAnswer storeQuote(const ReceivedRequest& request);

  std::mutex _mutex;
  RouteScript _script;
};

}  // namespace korvel::testing::backend
