#pragma once

// The order that turns a free seat of one of the account's subscriptions into a new service,
// POST "<base>/orders/create" with "use_subscription_slot" as the caller's account request.
//
//   toolkit::async::Task<SlotOrderResult> ordering = createSubscriptionSlotOrder({
//       .accountScope = scope, .cityId = city, .groupId = country, .isCurrent = alive,
//       .pricingId = price.id});
//   SlotOrderResult result = co_await ordering;
//   if (result.ordered()) ... result.serviceId ...
//
// Never fails: every refusal or failure is a result with a message (and an error code where
// the backend sent one); an answer that arrives once the scope or test is no longer current
// gives the translated "promo_account_changed".

#include <optional>
#include <string>

#include "app/models/shared_capacity.h"
#include "app/services/call_results/account_request_scope.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

// The backend's answer that shared capacity is short for the order: its error code
// ("shared_capacity_limited" or "shared_capacity_preparing") and what it said of the pool.
struct SharedCapacityAnswer {
  std::string errorCode;
  SharedCapacity capacity;
  // The capacity request the backend keeps for the account, when it named one.
  std::optional<SharedCapacityRequest> request;

  bool preparing() const { return errorCode == "shared_capacity_preparing"; }
  // From the refusal's body: "error_code", "data" (the capacity) and "data"."request".
  static std::optional<SharedCapacityAnswer> fromBody(const json::Json& body);

  friend bool operator==(const SharedCapacityAnswer&, const SharedCapacityAnswer&) = default;
};

struct SlotOrderResult {
  std::optional<std::string> invoiceId;
  std::optional<std::string> serviceId;
  // The backend found no free subscription slot.
  bool noSlot = false;
  std::optional<std::string> message;
  std::optional<std::string> errorCode;
  std::optional<SharedCapacityAnswer> sharedCapacity;

  // Both an invoice id and a service id.
  bool ordered() const { return invoiceId.has_value() && serviceId.has_value(); }
};

struct SubscriptionSlotOrderArgs {
  AccountRequestScope accountScope;
  std::string cityId;
  // The catalogue country id.
  std::string groupId;
  // Empty counts as current.
  CurrencyTest isCurrent;
  std::string pricingId;
  // "personal" or "shared".
  std::string vpnTier = "personal";
  std::optional<std::string> protocolId;
};

// The body: "pricing_id"; "group_id" and "city_id" when not empty; "use_subscription_slot"
// true; "vpn_tier" "shared" only for the shared tier; "protocol_id" trimmed and lower-cased
// when not blank; "replaces_invoice_id" while one is remembered for this account and is a
// whole number.
json::Json subscriptionSlotOrderBody(const SubscriptionSlotOrderArgs& args);

toolkit::async::Task<SlotOrderResult> createSubscriptionSlotOrder(SubscriptionSlotOrderArgs args);

}  // namespace korvel::app
