#pragma once

// SubscriptionSlots: the seats of the account's subscriptions of one tier that a new service
// may take instead of a new purchase, and getSubscriptionSlots, the backend read of them,
// GET "<base>/subscriptions/slots?vpn_tier=<tier>" as the caller's account request.
//
//   toolkit::async::Task<SubscriptionSlots> reading =
//       getSubscriptionSlots({.accountScope = scope, .isCurrent = mounted, .tier = "personal"});
//   SubscriptionSlots slots = co_await reading;
//   if (slots.available > 0) ...
//
// The read never fails: any other status, a reply without an object, a failure or a scope or
// test that is no longer current answer zero slots (quantity 0, available 0, no sources).

#include <optional>
#include <string>
#include <vector>

#include "app/services/call_results/account_request_scope.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

struct SubscriptionSlotSource {
  // "managed_by": "gateway" when absent.
  std::string managedBy = "gateway";
  std::string recurringId;
  int quantity = 0;
  int available = 0;
  std::string vpnTier;

  friend bool operator==(const SubscriptionSlotSource&, const SubscriptionSlotSource&) = default;
};

struct SubscriptionSlots {
  int quantity = 0;
  int available = 0;
  std::vector<SubscriptionSlotSource> sources;

  // "quantity", "available" and "sources" ({"managed_by", "recurring_id", "quantity",
  // "available", "vpn_tier"}); integers from numbers or text, absent ones 0.
  static SubscriptionSlots fromJson(const json::Json& value);
  // Only the sources of `tier` ("shared": the shared ones; "personal": all others); when that
  // removed any, quantity and available become the sums of the kept sources. A reading
  // without sources stands as sent.
  SubscriptionSlots narrowedTo(const std::string& tier) const;

  friend bool operator==(const SubscriptionSlots&, const SubscriptionSlots&) = default;
};

struct GetSubscriptionSlotsArgs {
  AccountRequestScope accountScope;
  // Empty counts as current.
  CurrencyTest isCurrent;
  // "personal" or "shared".
  std::string tier = "personal";
};

toolkit::async::Task<SubscriptionSlots> getSubscriptionSlots(GetSubscriptionSlotsArgs args);

}  // namespace korvel::app
