#pragma once

// PastDueEntry: one past-due service that the past-due prompt can help with, paired with its
// gateway subscription, and what can be done about it.

#include <optional>
#include <string>

#include "app/models/active_service.h"
#include "app/services/checkout/recurring/recurring_subscription.h"
#include "lib/time/micro_time.h"

namespace korvel::app {

struct PastDueEntry {
  ActiveServicePtr service;
  RecurringSubscription subscription;
  // The subscription needs (or waits for) a payment confirmation at the gateway.
  bool canRebind = false;
  // The renewal may be paid once.
  bool canPayOnce = false;
  // Until when the service still works.
  std::optional<time::MicroTime> accessUntil;
  // A rebind charges at once; otherwise at chargeAt (when known).
  bool chargeNow = false;
  std::optional<time::MicroTime> chargeAt;

  // The service whose renewal a single payment pays: the subscription's renewal service
  // when it names one (at least 1), else the service itself.
  std::string renewalServiceId() const;
};

}  // namespace korvel::app
