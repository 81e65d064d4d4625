#pragma once

// Who is told when the company policy watch stopped a tunnel and why. The app's wiring sets
// it once; it outlives the connection state that holds the watch.
//
//   setCorporateStopListener(&CorporateTunnelStopNotice::show);   // the app's wiring

#include "app/services/business/corporate_policy_watch.h"

namespace korvel::app {

// None tells nobody.
void setCorporateStopListener(CorporatePolicyWatch::StopListener listener);
// The listener set last; empty when none.
const CorporatePolicyWatch::StopListener& corporateStopListener();

}  // namespace korvel::app
