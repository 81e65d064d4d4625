#pragma once

// PaymentPage: the backend's own loopback payment page, where the payment URLs of its orders
// point ("https://<host>/pay/<invoice_id>"), so that a checkout can be completed in tests.
// Loading the page settles the order as a gateway would:
//
//   GET /pay/<invoice_id>[?outcome=paid|failed|hang]
//     paid (the default): the order is paid, leaves the pending list and the account gains
//       its service; 200 {"status": "success", "data": {"invoice_id", "status": "paid"}}
//     failed: the gateway refused; the order stays pending with "last_failure"; 402
//       "payment_failed"
//     hang: the gateway never answers; the order stays pending as it was; 202 {"status":
//       "waiting"}
//   404 "order_not_found" for an invoice the book has no pending order of.
//
// The query's outcome wins over the test's default (setOutcome). No bearer token: a browser
// opens the page.

#include <mutex>
#include <optional>
#include <string>

#include "testing/backend/service_api/service_api_module.h"

namespace korvel::testing::backend {

class PaymentPage final : public ServiceApiModule {
 public:
  std::optional<BackendAnswer> answer(const ReceivedRequest& request, ServiceApiState& state) override;

  // Test controls. The outcome of a page load without an outcome in its query.
  void setOutcome(std::string outcome);
  // How many times the page was loaded.
  int loads();

 private:
  std::mutex _mutex;
  std::string _outcome = "paid";
  int _loads = 0;
};

}  // namespace korvel::testing::backend
