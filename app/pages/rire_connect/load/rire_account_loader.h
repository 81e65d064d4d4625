#pragma once

// rireAccountLoader: what the page hands RireConnectPolicy::refreshGatewayAccess while
// signed in: the account info for checkout, waited for at most 6 s, given only while the
// account revision is still `revision`. Signed out: none (the refresh then asks nothing).

#include "app/services/client_link/rire_connect_policy.h"

namespace korvel::app {

RireConnectPolicy::AccountLoader rireAccountLoader(int revision);

}  // namespace korvel::app
