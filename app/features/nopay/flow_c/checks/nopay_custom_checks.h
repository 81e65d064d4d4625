#pragma once

// NopayCustomChecks: what the custom check sheet uses of the flow B/C live kit: how many
// custom checks the trial has left, and one check of an address. Made over the kit the live
// engine holds; an engine without a kit (the test drive is off) has none, and the sheet then
// allows no check.
//
//   NopayCustomChecks checks = nopayCustomChecksOf(NopayBcLive::of(liveEngine));
//   if (checks && checks.left() > 0) result = co_await checks.check("example.org");

#include <functional>
#include <memory>
#include <string>

#include "app/features/nopay/checks/nopay_check_result.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

class NopayBcLive;

struct NopayCustomChecks {
  // Checks left in the current trial, 0 to 5.
  std::function<int()> left;
  // The kit counts the check, runs it through the tunnel and answers its result; an address
  // it refuses, or one past the limit, comes back failed.
  std::function<toolkit::async::Future<NopayCheckResult>(std::string address)> check;

  explicit operator bool() const { return left && check; }
};

// The kit's checks, held weakly: once the kit is gone no check is left. None for no kit.
NopayCustomChecks nopayCustomChecksOf(const std::shared_ptr<NopayBcLive>& kit);

}  // namespace korvel::app
