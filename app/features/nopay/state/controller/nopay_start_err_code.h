#pragma once

// The error word of the start's analytics: denied, busy, used, ip_limit, server_5xx,
// timeout, offer_stale or other.

#include <string>

#include "app/features/nopay/api/client/nopay_error_code.h"

namespace korvel::app {

std::string nopayStartErrCode(NopayErrorCode code);

}  // namespace korvel::app
