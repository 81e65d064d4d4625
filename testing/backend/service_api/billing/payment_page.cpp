/*
 * Settles a pending order when its payment page is loaded, with the query's outcome or else the
 * test's default. The module's mutex guards the default and the load count, the state lock guards
 * the order book, and the two are never held together.
 */
#include "testing/backend/service_api/billing/payment_page.h"

#include <utility>

#include "testing/backend/service_api/order_book.h"

namespace korvel::testing::backend {

std::optional<BackendAnswer> PaymentPage::answer(const ReceivedRequest& request, ServiceApiState& state) {
  auto id = matchRoute("/pay/{}", request.route);
  if (!id || request.method != "GET") return std::nullopt;
  std::string outcome;
  {
    std::lock_guard lock(_mutex);
    // Counted before the order is looked up, so loads for an unknown invoice count as well.
    ++_loads;
    outcome = request.hasQuery("outcome") ? request.queryValue("outcome") : _outcome;
  }
  const std::string& invoice = (*id)[0];
  auto stateLock = lockState(state);
  OrderBook book(state, stateLock);
  json::Json* order = book.find(invoice);
  if (order == nullptr || (*order)["status"] != "pending") return refusal(404, "order_not_found", "No such pending order");
  if (outcome == "hang") return BackendAnswer{202, json::Json{{"status", "waiting"}}};
  if (outcome == "failed") {
    book.markFailed(invoice, "gateway_declined");
    return refusal(402, "payment_failed", "The payment was declined");
  }
  // Any outcome other than "hang" and "failed" arrives here and pays the order.
  book.markPaid(invoice);
  return success(json::Json{{"invoice_id", invoice}, {"status", "paid"}});
}

void PaymentPage::setOutcome(std::string outcome) {
  std::lock_guard lock(_mutex);
  _outcome = std::move(outcome);
}

int PaymentPage::loads() {
  std::lock_guard lock(_mutex);
  return _loads;
}

}  // namespace korvel::testing::backend
