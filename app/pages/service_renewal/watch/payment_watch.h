#pragma once

// The payment watch of the renewal page: after an order, a periodic timer on the event loop
// reloads the page every 5 s, at most 24 times, until the renewal is seen with the service
// active, another order action or watch starts, a load replaces actions, or the page closes.
//
//   _watchPayment(page);     // after the payment page was handed to the browser

#include "app/pages/service_renewal/state/service_renewal_state.h"

namespace korvel::app {

// Starts a new watch while `_consumerCurrent` (the running one, if any, is cancelled).
void _watchPayment(ServiceRenewalState& page);

// Cancels the running watch, if any, and forgets its timer.
void stopPaymentWatch(ServiceRenewalState& page);

}  // namespace korvel::app
