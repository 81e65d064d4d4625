#pragma once

// OrderRoutes: the account's orders in the test backend's shared state: the seats of its
// subscriptions and the orders that take them, paid orders with their idempotency keys (in
// the OrderBook every billing route shares), and the pending list with paying again and
// dismissing.
//
//   GET  /subscriptions/slots?vpn_tier=personal|shared
//        {"quantity", "available", "sources": [{"managed_by", "recurring_id", "quantity",
//        "free", "vpn_tier"}]}: the sources of both tiers as the test set them (the client
//        narrows them to the tier it asked for); at start no seat at all
//   POST /orders/create  with "use_subscription_slot": true, "pricing_id", "group_id",
//        "city_id", "vpn_tier", "protocol_id", "replaces_invoice_id": takes one free seat of
//        the tier's first source with one and answers {"invoice_id", "service_id"}; 409
//        "no_subscription_slots_available" when the tier has none free
//   POST /orders/create  without "use_subscription_slot": a paid order ("pricing_id",
//        "payment_method", ...) under the request's Idempotency-Key: the same key and body
//        answer the same order again, the same key with another body is refused (422
//        "idempotency_key_reused"); answers {"paid": false, "invoice_id", "service_id",
//        "client_id", "bonus_amount", "cash_amount", "payment_url"} where the payment URL is the
//        backend's own payment page "https://<Host>/pay/<invoice_id>"; an order with a
//        "store_product_id" (an app store pays it) adds "store_account_token", a UUID fixed
//        for the order
//   GET  /orders/pending  the account's unpaid orders ("data": [{"invoice_id", "service_id",
//        "amount", "currency", "location", "date_billed", ...}]): orders_pending.json's list
//        (or what the test set) followed by the book's pending orders
//   POST /orders/<id>/pay  {"payment_method"}: {"payment_url"} for a pending order of the
//        book; 404 "order_not_found" otherwise
//   POST /orders/<id>/dismiss  takes the order off the pending list; 404 "order_not_found"
//
// Refusals: 400 "invalid_order" for a body without "pricing_id" (or, for a paid order, without
// "payment_method"); a queued answer (test control) answers the next orders before anything
// else, so every refusal the client tells apart can be played; "checkout_processing" after
// the order was made (processingAfterCreate) plays an order whose outcome the client cannot
// know. A dropped connection is the server's route fault {.dropConnection = true}. Every
// route wants a bearer token.

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "lib/json/json.h"
#include "testing/backend/service_api/service_api_module.h"

namespace korvel::testing::backend {

class OrderRoutes final : public ServiceApiModule {
 public:
  explicit OrderRoutes(const BackendSettings& settings);

  std::optional<BackendAnswer> answer(const ReceivedRequest& request, ServiceApiState& state) override;

  // Test controls. The slot sources the account has (each {"managed_by", "recurring_id",
  // "quantity", "free", "vpn_tier"}), replacing the earlier ones.
  void setSources(json::Json sources);
  // The next order is answered with this instead (in the order queued).
  void queueOrderAnswer(BackendAnswer answer);
  // The order bodies received, in order.
  json::Json orders();
  // The number of slot reads received.
  int slotReads();
  // Replaces the pending orders (the "data" list).
  void setPendingOrders(json::Json orders);
  // The number of pending-order reads received.
  int pendingReads();
  // The next `times` paid orders are made (or found again) but answered 409
  // "checkout_processing" with the header "Retry-After" (none when empty).
  void processingAfterCreate(int times, std::string retryAfter = "1");
  // The Idempotency-Key of each order request received, in order ("" when absent).
  std::vector<std::string> idempotencyKeys();
  // The next payment of a pending order is answered with this instead.
  void queuePayAnswer(BackendAnswer answer);

 private:
  std::optional<BackendAnswer> seats(const ReceivedRequest& request);
  std::optional<BackendAnswer> create(const ReceivedRequest& request, ServiceApiState& state);
  BackendAnswer paidOrder(const ReceivedRequest& request, const json::Json& body, ServiceApiState& state);
  std::optional<BackendAnswer> pay(const ReceivedRequest& request, const std::string& id, ServiceApiState& state);
  std::optional<BackendAnswer> dismiss(const ReceivedRequest& request, const std::string& id, ServiceApiState& state);

  std::mutex _mutex;
  json::Json _sources = json::Json::array();
  json::Json _orders = json::Json::array();
  std::deque<BackendAnswer> _queued;
  int _slotReads = 0;
  json::Json _pending = json::Json::array();
  int _pendingReads = 0;
  int _processingLeft = 0;
  std::string _processingRetryAfter;
  std::vector<std::string> _keys;
  std::deque<BackendAnswer> _queuedPay;
};

}  // namespace korvel::testing::backend
