#include "native/draxo/stages/dials/dial_failure_reason.h"

#include <optional>

#include "native/draxo/core/wire/code.h"
#include "native/draxo/stages/dials/carrier_retry_error.h"

namespace korvel::core::stages {
namespace {

std::optional<DialFailureReason> reasonOfCode(draxo::Code code) {
  switch (code.value()) {
    case 1:
    case 2:
    case 3: return DialFailureReason::Protocol;
    case 4: return DialFailureReason::Policy;
    case 5: return DialFailureReason::Expired;
    case 6: return DialFailureReason::Revoked;
    case 7: return DialFailureReason::Limit;
    case 8: return DialFailureReason::Timeout;
    case 9: return DialFailureReason::Refused;
    case 10: return DialFailureReason::Unreachable;
    case 11: return DialFailureReason::DNS;
    case 12: return DialFailureReason::Timeout;
    case 13: return DialFailureReason::Canceled;
    case 14: return DialFailureReason::Carrier;
    case 15: return DialFailureReason::Internal;
    default: return std::nullopt;
  }
}

}  // namespace

DialFailureReason dialFailureReason(const runtime::Error& err) {
  using runtime::ErrorKind;
  if (runtime::is(err, ErrorKind::cancelled)) return DialFailureReason::Canceled;
  if (runtime::is(err, ErrorKind::deadlineExceeded)) return DialFailureReason::Timeout;
  if (const auto code = draxo::codeOf(err)) {
    if (const auto reason = reasonOfCode(*code)) return *reason;
  }
  if (runtime::is(err, ErrorKind::ioTimeout)) return DialFailureReason::Timeout;
  if (runtime::is(err, ErrorKind::refused)) return DialFailureReason::Refused;
  if (runtime::is(err, ErrorKind::unreachable)) return DialFailureReason::Unreachable;
  if (retryableCarrierFailure(err) || runtime::is(err, ErrorKind::closed) || runtime::is(err, ErrorKind::endOfStream) ||
      runtime::is(err, ErrorKind::unexpectedEnd) || runtime::is(err, ErrorKind::reset)) {
    return DialFailureReason::Carrier;
  }
  return DialFailureReason::Other;
}

}  // namespace korvel::core::stages
