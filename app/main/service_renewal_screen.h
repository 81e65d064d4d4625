#pragma once

// Where the app shows renewals asked for from outside a page: the root navigator of the app
// (zelNavigatorKey) and the renewal page built from ServiceRenewalAction's request.
//
//   ServiceRenewalAction::setScreen(serviceRenewalScreen());   // once, while wiring the app

#include "app/services/pending_actions/service_renewal_action.h"

namespace korvel::app {

ServiceRenewalScreen serviceRenewalScreen();

}  // namespace korvel::app
