/*
 * Groups the error codes into a few words with one stateless switch. Several codes can share a
 * word: timeout and network both give "timeout", ipLimit and attemptsExhausted both give
 * "ip_limit". A code without a case of its own, including one added to the enum later, gives
 * "other".
 */
#include "app/features/nopay/state/controller/nopay_start_err_code.h"

namespace korvel::app {

std::string nopayStartErrCode(NopayErrorCode code) {
  switch (code) {
    case NopayErrorCode::disabled:
    case NopayErrorCode::country:
    case NopayErrorCode::platform:
    case NopayErrorCode::minBuild:
    case NopayErrorCode::hasService:
    case NopayErrorCode::hosting:
    case NopayErrorCode::contractMismatch:
      return "denied";
    case NopayErrorCode::busy:
      return "busy";
    case NopayErrorCode::used:
      return "used";
    case NopayErrorCode::ipLimit:
    case NopayErrorCode::attemptsExhausted:
      return "ip_limit";
    case NopayErrorCode::serverError:
      return "server_5xx";
    case NopayErrorCode::timeout:
    case NopayErrorCode::network:
      return "timeout";
    case NopayErrorCode::offerStale:
      return "offer_stale";
    default:
      return "other";
  }
}

}  // namespace korvel::app
