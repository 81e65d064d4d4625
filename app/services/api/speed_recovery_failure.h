#pragma once

// SpeedRecoveryFailure: why a speed-test lease operation (reserve, release, recovery, the
// server clock it depends on) did not go through, as one code text:
//
//   "account_changed"       the owner's guard failed (account changed, caller gave up, cancelled)
//   "release_pending"       a lease or recovery record is still out; also a 403 of a speed call
//   "busy"                  409 from a speed call
//   "rate_limited"          429 from a speed call
//   "unavailable"           any other status, no answer, any other error of a speed call
//   "clock_unavailable"     no trusted reading of the server's clock
//   "invalid_request", "recovery_unavailable", "journal_unavailable"
//                           the journal's own checks (arguments, lease answer, secure storage)
//
//   try { co_await reserve; } catch (const SpeedRecoveryFailure& f) { if (f.code() == "busy") ... }

#include <string>
#include <utility>

#include "platform/toolkit/async/exceptions.h"

namespace korvel::app {

class SpeedRecoveryFailure : public toolkit::async::AppException {
 public:
  explicit SpeedRecoveryFailure(std::string code)
      : AppException("SpeedRecoveryFailure", code), _code(std::move(code)) {}

  const std::string& code() const { return _code; }

 private:
  std::string _code;
};

}  // namespace korvel::app
