#pragma once

// gateOrCancel: the reconnect hold's gate for a request that carries a cancel signal: it
// ends when the gate opens or the signal fires, whichever comes first.

#include <string>

#include "platform/toolkit/async/cancel_token.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

toolkit::async::Future<void> gateOrCancel(std::string url, toolkit::async::CancelToken cancel);

}  // namespace korvel::app
