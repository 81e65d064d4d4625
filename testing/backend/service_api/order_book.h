#pragma once

// OrderBook: the test backend's paid orders of the account, kept in the shared state (the
// module record "order_book") so that every route that makes or reads orders sees the same
// book: the order call, the renewal and subscribe calls, the pending list, paying again,
// dismissing, and the loopback payment page that settles an order.
//
//   auto lock = lockState(state);
//   OrderBook book(state, lock);
//   OrderBook::Created made = book.create(key, body, "personal");   // same key, same body: same order
//   book.markPaid(made.order["invoice_id"]);                          // the account gains the service
//   json::Json pending = book.pendingList();                          // the "/orders/pending" data
//
// An order: {"invoice_id" (decimal text), "service_id" (decimal text), "status" ("pending",
// "paid", "failed", "dismissed"), "idempotency_key", "body" (the order body as received),
// "pricing_id", "payment_method", "amount", "currency", "location", "group_id",
// "subscription", "quantity", "vpn_tier", "date_billed", "kind" ("order", "renewal",
// "subscribe")}. Invoice and service ids come from the state's id counter.

#include <optional>
#include <string>

#include "lib/json/json.h"
#include "testing/backend/service_api/service_api_state.h"

namespace korvel::testing::backend {

class OrderBook {
 public:
  OrderBook(ServiceApiState& state, const ServiceApiState::Lock& lock);

  struct Created {
    // The order (a copy of the book's record).
    json::Json order;
    // An earlier order with the same key and body was answered again.
    bool reused = false;
    // The key was used before with another body: no order was made.
    bool keyConflict = false;
  };

  // A new pending order for the body, or the one an earlier request with the same
  // idempotency key and the same body made. An empty key never matches.
  Created create(const std::string& idempotencyKey, const json::Json& body, const std::string& kind);
  // The order of the invoice id, or null.
  json::Json* find(const std::string& invoiceId);
  // Marks a pending order paid and gives the account its service (an active service with the
  // order's service id, location and term); false when there is no pending order of that id.
  // A renewal or subscribe order of a service the account has moves that service's paid-until
  // date on by the order's "term_months" (1 when absent) and makes it active; a subscribe
  // order also marks the service as renewed by a subscription ("auto_renew" true).
  bool markPaid(const std::string& invoiceId);
  // Marks a pending order's payment as failed (it stays payable, with "last_failure").
  bool markFailed(const std::string& invoiceId, const std::string& reason);
  // Takes a pending order off the pending list; false when there is none of that id.
  bool dismiss(const std::string& invoiceId);
  // The unpaid orders in the pending-order form, oldest first.
  json::Json pendingList() const;
  // Every order, in the order made.
  const json::Json& all() const;
  // The payment URL of an order on the backend's own loopback payment page:
  // "https://<host>/pay/<invoice_id>".
  static std::string paymentUrl(const std::string& host, const std::string& invoiceId);
  // The service record's paid-until text: its "paid_until", else its "date_renews"; empty
  // when it has neither.
  static std::string paidUntilOf(const json::Json& service);
  // The paid-until date-time (ISO 8601, UTC) after paying `months` more: counted from the
  // present paid-until date, or from `now` when that lies in the past or does not read as a
  // date; a day past the end of the target month becomes its last day.
  static std::string paidUntilAfter(const std::string& paidUntil, int months, time::WallTime now);

 private:
  ServiceApiState& _state;
  const ServiceApiState::Lock& _lock;
  json::Json& _record;
};

}  // namespace korvel::testing::backend
