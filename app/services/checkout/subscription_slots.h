#pragma once

// SubscriptionSlots: the slots of the account's subscriptions of one tier (every location a
// subscription may carry is a slot; a slot without a location is free), which a new location
// may take instead of a new purchase; and getSubscriptionSlots, the backend read of them,
// GET "<base>/subscriptions/slots?vpn_tier=<tier>" as the caller's account request.
//
//   toolkit::async::Task<SubscriptionSlots> reading =
//       getSubscriptionSlots({.accountScope = scope, .isCurrent = mounted, .tier = "personal"});
//   SubscriptionSlots slots = co_await reading;
//   if (slots.withoutStore().available > 0) ... offer a free slot ...
//
// The read never fails: any other status, a reply without an object, a failure or a scope or
// test that is no longer current answer noSubscriptionSlots() (quantity 0, available 0, no
// sources).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/services/call_results/account_request_scope.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/l10n/localizations.h"

namespace korvel::app {

// One subscription that provides slots. Integers read leniently: an integer as it stands,
// anything else from its text, 0 when that is no integer.
struct SubscriptionSlotSource {
  // "vpn_tier" as text; "" when absent.
  std::string vpnTier;
  // "managed_by" as text: "apple" and "google" are the app stores, anything else ("gateway"
  // when absent) a web payment gateway.
  std::string managedBy = "gateway";
  // "recurring_id".
  std::int64_t recurringId = 0;
  // "quantity": the slots the subscription holds.
  std::int64_t quantity = 0;
  // "free": the slots of it that carry no location.
  std::int64_t free = 0;

  static SubscriptionSlotSource fromJson(const json::Json& value);
  // The translated name of the source: "slot_source_apple", "slot_source_google", else
  // "slot_source_gateway" with its recurring id.
  std::string label(const toolkit::l10n::Localizations& texts) const;

  friend bool operator==(const SubscriptionSlotSource&, const SubscriptionSlotSource&) = default;
};

struct SubscriptionSlots {
  // "quantity": all slots.
  std::int64_t quantity = 0;
  // "available": the free slots.
  std::int64_t available = 0;
  // "sources", in the order sent; elements that are not objects are skipped.
  std::vector<SubscriptionSlotSource> sources;

  // quantity and available exactly as sent.
  static SubscriptionSlots fromJson(const json::Json& value);

  // The sources of `tier` only ("shared": the shared ones; any other tier: the others, so an
  // empty or unknown tier counts as personal), with the totals summed from them. The very
  // same slots when nothing is left out (also without sources): the backend's totals stand.
  SubscriptionSlots forTier(const std::string& tier) const;
  // Without the store-billed sources ("apple", "google"); the same slots when none is.
  SubscriptionSlots withoutStore() const;
  // The first source billed by `store` that holds any slot.
  std::optional<SubscriptionSlotSource> storeSource(const std::string& store) const;
  // The sources with a free slot, in order.
  std::vector<SubscriptionSlotSource> withFreeSlots() const;
  // One line per source with free slots ("slot_source_free" with its label and free count),
  // joined by line feeds; "" when none has one.
  std::string describeFreeSlots(const toolkit::l10n::Localizations& texts) const;

  friend bool operator==(const SubscriptionSlots&, const SubscriptionSlots&) = default;
};

// The one value that means no slots are known.
const SubscriptionSlots& noSubscriptionSlots();

struct GetSubscriptionSlotsArgs {
  AccountRequestScope accountScope;
  // The caller's own test that its screen still wants the answer; empty counts as wanted.
  CurrencyTest isCurrent;
  // "personal" or "shared".
  std::string tier = "personal";
};

toolkit::async::Task<SubscriptionSlots> getSubscriptionSlots(GetSubscriptionSlotsArgs args);

}  // namespace korvel::app
