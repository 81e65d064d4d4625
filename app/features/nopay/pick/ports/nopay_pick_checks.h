#pragma once

// NopayPickChecks: one pass of the route checks through a tunnel that just came up (or
// after an exit switch), answered as a check run; never fails on network trouble.
// NopayRouteChecksForPick is the production form over the test drive's route checks.

#include <chrono>

#include "app/features/nopay/checks/nopay_check_category.h"
#include "app/features/nopay/checks/nopay_check_run.h"
#include "app/features/nopay/checks/nopay_checks.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

class NopayPickChecks {
 public:
  virtual ~NopayPickChecks() = default;
  virtual toolkit::async::Future<NopayCheckRun> run(NopayCheckRunKind kind, std::chrono::milliseconds timeout) = 0;
};

// Over the process's route checks, which outlive it.
class NopayRouteChecksForPick final : public NopayPickChecks {
 public:
  explicit NopayRouteChecksForPick(NopayChecks& checks) : _checks(checks) {}
  toolkit::async::Future<NopayCheckRun> run(NopayCheckRunKind kind, std::chrono::milliseconds timeout) override {
    return _checks.run(kind, timeout).future();
  }

 private:
  NopayChecks& _checks;
};

}  // namespace korvel::app
