#pragma once

// Why a flow dial failed: thirteen reasons, each a number (its index) and a name.

#include <array>
#include <cstddef>
#include <string_view>

#include "lib/runtime/error.h"

namespace korvel::core::stages {

enum class DialFailureReason : std::size_t {
  Timeout = 0,
  Canceled = 1,
  Refused = 2,
  Policy = 3,
  Expired = 4,
  Revoked = 5,
  Limit = 6,
  DNS = 7,
  Carrier = 8,
  Unreachable = 9,
  Protocol = 10,
  Internal = 11,
  Other = 12,
};

inline constexpr std::size_t kDialReasonCount = 13;

// The names by index.
inline constexpr std::array<std::string_view, kDialReasonCount> dialReasonNames = {
    "timeout", "canceled", "refused", "policy",      "expired",  "revoked", "limit",
    "dns",     "carrier",  "unreachable", "protocol", "internal", "other"};

constexpr std::string_view dialReasonName(DialFailureReason reason) {
  return dialReasonNames[static_cast<std::size_t>(reason)];
}

// The reason of a failed dial; the first rule that holds decides:
//  1. a cancellation anywhere in the error: canceled;
//  2. an exceeded deadline: timeout;
//  3. the first protocol error code it carries: 1-3 protocol, 4 policy, 5 expired,
//     6 revoked, 7 limit, 8 timeout, 9 refused, 10 unreachable, 11 dns, 12 timeout,
//     13 canceled, 14 carrier, 15 internal (any other code goes on);
//  4. an I/O time-out: timeout;
//  5. a refused connection: refused;
//  6. an unreachable network or host: unreachable;
//  7. a retryable carrier failure, a closed connection, the end of a stream (expected or
//     not), a reset or a broken pipe: carrier;
//  8. anything else: other.
// The forwarders take timeout and unreachable as a failure of the flow's address family.
DialFailureReason dialFailureReason(const runtime::Error& err);

}  // namespace korvel::core::stages
