#pragma once

// The automatic renewal of the renewal page: showing the subscribe section (`_openSubscribe`:
// the full page switches to it, the sheet pushes the full page in subscribe mode) and the
// subscription order (`_subscribe`: POST "/services/<id>/subscribe", its payment page through
// CheckoutWindow, then the payment watch until the subscription is active).
//
//   _openSubscribe(page.self());      // the offer card's button
//   _subscribe(page.self());          // the subscribe button of the checkout bar

#include <memory>

#include "app/pages/service_renewal/state/service_renewal_state.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

toolkit::async::Task<void> _openSubscribe(std::shared_ptr<ServiceRenewalState> page);
toolkit::async::Task<void> _subscribe(std::shared_ptr<ServiceRenewalState> page);

}  // namespace korvel::app
