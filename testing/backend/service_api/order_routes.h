#pragma once

// OrderRoutes: the seats of the account's subscriptions and the orders that take them, in the
// test backend's shared state.
//
//   GET  /subscriptions/slots?vpn_tier=personal|shared
//        {"quantity", "available", "sources": [{"managed_by", "recurring_id", "quantity",
//        "available", "vpn_tier"}]}: the sources of both tiers as the test set them (the client
//        narrows them to the tier it asked for); at start no seat at all
//   POST /orders/create  with "use_subscription_slot": true, "pricing_id", "group_id",
//        "city_id", "vpn_tier", "protocol_id", "replaces_invoice_id": takes one free seat of
//        the tier's first source with one and answers {"invoice_id", "service_id"}; 409
//        "no_subscription_slots_available" when the tier has none free
//   GET  /orders/pending  the account's unpaid orders ("data": [{"invoice_id", "service_id",
//        "amount", "currency", "location", "date_billed"}]): orders_pending.json at start
//
// Refusals: 400 "invalid_order" for a body without "pricing_id" or "use_subscription_slot";
// a queued refusal (test control) answers the next orders before anything else. Every route
// wants a bearer token.

#include <deque>
#include <mutex>
#include <optional>

#include "lib/json/json.h"
#include "testing/backend/service_api/service_api_module.h"

namespace korvel::testing::backend {

class OrderRoutes final : public ServiceApiModule {
 public:
  explicit OrderRoutes(const BackendSettings& settings);

  std::optional<BackendAnswer> answer(const ReceivedRequest& request, ServiceApiState& state) override;

  // Test controls. The slot sources the account has (each {"managed_by", "recurring_id",
  // "quantity", "available", "vpn_tier"}), replacing the earlier ones.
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

 private:
  std::optional<BackendAnswer> seats(const ReceivedRequest& request);
  std::optional<BackendAnswer> create(const ReceivedRequest& request, ServiceApiState& state);

  std::mutex _mutex;
  json::Json _sources = json::Json::array();
  json::Json _orders = json::Json::array();
  std::deque<BackendAnswer> _queued;
  int _slotReads = 0;
  json::Json _pending = json::Json::array();
  int _pendingReads = 0;
};

}  // namespace korvel::testing::backend
