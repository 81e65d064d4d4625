#pragma once

// ResolvedCheckout: the unfinished checkout the app reminds about, as the pending checkout
// resolver found it: when it started, its price (none for a trial or when unknown), whether
// it starts a free trial, and the location of the matching pending order (empty: none).
//
//   if (auto checkout = co_await PendingCheckoutResolver::resolve(services)) {
//     input.pendingCheckout = checkout->forPlanner();
//     label(checkout->displayPrice().value_or(""));
//   }

#include <optional>
#include <string>

#include "app/services/notifications/reminders/reminder_plan.h"
#include "lib/time/clock.h"

namespace korvel::app {

struct ResolvedCheckout {
  time::WallTime startedAt;
  std::optional<std::string> price;
  bool freeTrial = false;
  std::string location;

  // The trimmed price, tidied, when not empty.
  std::optional<std::string> displayPrice() const;
  // What the reminder plan reads: a trial checkout carries no price.
  PendingCheckout forPlanner() const;

  friend bool operator==(const ResolvedCheckout&, const ResolvedCheckout&) = default;
};

}  // namespace korvel::app
