#pragma once

// The renew control of the renewal page (`_act`): by the effective renewal action, the web
// checkout of this renewal ("pay": the order on the backend, its payment page in the browser
// through CheckoutWindow, then the payment watch), the recurring subscriptions page of this
// service ("gateway"), or the store's subscription management page ("apple", "google").
//
//   _act(page.self());      // the main button

#include <memory>

#include "app/pages/service_renewal/state/service_renewal_state.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

// Runs only while `_consumerCurrent` with an info, not `_busy` and no `_subPageOpen`.
toolkit::async::Task<void> _act(std::shared_ptr<ServiceRenewalState> page);

}  // namespace korvel::app
