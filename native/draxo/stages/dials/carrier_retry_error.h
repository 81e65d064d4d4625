#pragma once

// The retryable carrier failure: a carrier error that a later dial may overcome. Its text is
// "DRAXO_RETRY_NETWORK:" and its category ("timeout", "closed", "protocol_8", ...); it
// unwraps to its cause, so kinds, codes and OS errors of the cause are found through it. It
// lives here, below the carrier code that makes it, because the dial-failure classification
// counts it as a carrier failure.

#include <string>

#include "lib/runtime/error.h"

namespace korvel::core::stages {

inline constexpr std::string_view kRetryNetworkPrefix = "DRAXO_RETRY_NETWORK:";

// What marks an error as a retryable carrier failure.
struct RetryableCarrierFailure {
  std::string category;
};

// Wraps `cause` (no error stays no error).
runtime::Error retryableCarrierError(runtime::Error cause, std::string category);
// The mark when the error is or wraps a retryable carrier failure, else nullptr.
const RetryableCarrierFailure* retryableCarrierFailure(const runtime::Error& err);

}  // namespace korvel::core::stages
