#pragma once

// A fixture for async tests: a virtual clock, an executor on it, and a recorder of the
// unhandled-error handler so that tests can check that failures are reported, not lost.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/unhandled_error.h"
#include "platform/toolkit/async/virtual_executor.h"

namespace korvel::toolkit::async::testing {

class VirtualLoopTest : public ::testing::Test {
 protected:
  struct Reported {
    std::string type;
    std::string where;
  };

  // Declared in this order so that the executor goes before the clock it drives and the
  // recorder outlives both (tearing the executor down may still report).
  std::vector<Reported> unhandled;
  ScopedUnhandledErrorHandler recorder{[this](std::exception_ptr e, const std::string& where) {
    unhandled.push_back({typeNameOf(e), where});
  }};
  time::VirtualClock clock;
  VirtualExecutor executor{clock};
};

}  // namespace korvel::toolkit::async::testing
