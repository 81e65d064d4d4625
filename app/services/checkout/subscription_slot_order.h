#pragma once

// The slot order: a new location put into a free slot of one of the account's subscriptions
// instead of a new purchase, POST "<base>/orders/create" with "use_subscription_slot" as the
// caller's account request (one token refresh and replay on a 401, no Idempotency-Key).
//
//   toolkit::async::Task<SlotOrderResult> ordering = createSubscriptionSlotOrder({
//       .accountScope = scope, .cityId = city, .groupId = country, .isCurrent = alive,
//       .pricingId = price.id});
//   SlotOrderResult result = co_await ordering;
//   if (result.ordered()) ... result.serviceId ...
//   else if (result.capacity) ... the shared-capacity sheet ...
//
// Never fails: every refusal or failure is a result with a message (or noSlots); an answer
// that arrives once the scope or test is no longer current gives the translated
// "promo_account_changed".

#include <optional>
#include <string>

#include "app/models/shared_capacity.h"
#include "app/services/call_results/account_request_scope.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

struct SlotOrderResult {
  // The created order's invoice (success).
  std::optional<std::string> invoiceId;
  // The service that got the location (success).
  std::optional<std::string> serviceId;
  // The backend had no free slot any more ("no_subscription_slots_available").
  bool noSlots = false;
  // The translated text to show on failure.
  std::optional<std::string> message;
  // The refusal for lack of shared seats, for the shared-capacity sheet.
  std::optional<SharedCapacityAnswer> capacity;

  // A success is an invoice id; the pages treat the location as taken only with a service id
  // as well.
  bool succeeded() const { return invoiceId.has_value(); }
  bool ordered() const { return invoiceId.has_value() && serviceId.has_value(); }
};

struct SubscriptionSlotOrderArgs {
  AccountRequestScope accountScope;
  std::string cityId;
  // The catalogue country id.
  std::string groupId;
  // The caller's own test that it still wants the answer; empty counts as wanted.
  CurrencyTest isCurrent;
  std::string pricingId;
  // "personal" or "shared".
  std::string vpnTier = "personal";
  // Sent trimmed and lower-cased when not blank; the shared callers send "korvel-draxo".
  std::optional<std::string> protocolId;
};

// The body, keys in this order: "pricing_id"; "group_id" and "city_id" when not empty;
// "use_subscription_slot" true; "vpn_tier" "shared" only for the shared tier; "protocol_id"
// trimmed and lower-cased when not blank; "replaces_invoice_id" while one is remembered for
// this account and is a whole number.
json::Json subscriptionSlotOrderBody(const SubscriptionSlotOrderArgs& args);

toolkit::async::Task<SlotOrderResult> createSubscriptionSlotOrder(SubscriptionSlotOrderArgs args);

}  // namespace korvel::app
