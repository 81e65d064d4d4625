#pragma once

// The load of the renewal page: the service's renewal offer, the checkout access context, the
// referral balance and a promo code that came through a link, applied in one change.
//
//   co_await _load(page.self(), {.replaceActions = true});     // the reload and retry controls
//
// After applying it notices a renewal (the paid-until date moved later while a payment was
// awaited) or a subscription that became active, asks the services cache for a refresh once a
// renewal is seen, stops the payment watch when the renewed service is active, and starts a
// watch while the backend is restoring the service.

#include <memory>

#include "app/pages/service_renewal/state/service_renewal_state.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

struct RenewalLoadOptions {
  // The caller's own test (a watch's); empty counts as true.
  CurrencyTest callerCurrent;
  // Ends a running order action and watch (a fresh start, the reload and retry controls).
  bool replaceActions = true;
};

// Completes when the load has been applied or dropped; never throws.
toolkit::async::Task<void> _load(std::shared_ptr<ServiceRenewalState> page, RenewalLoadOptions options = {});

// The control for a payment that was not completed: a load replacing actions, then, unless the
// renewal was seen, `_awaitingPayment` cleared.
toolkit::async::Task<void> paymentNotCompleted(std::shared_ptr<ServiceRenewalState> page);

}  // namespace korvel::app
