#pragma once

// A fixture for frame-driven tests: a virtual clock, an executor on it and a frame
// scheduler with a 10 ms frame interval (round numbers in expectations), plus a recorder of
// the unhandled-error handler.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/unhandled_error.h"
#include "platform/toolkit/async/virtual_executor.h"
#include "platform/toolkit/ui/scheduler/frame_scheduler.h"
#include "platform/toolkit/ui/scheduler/ticker_provider.h"

namespace korvel::toolkit::ui::testing {

using namespace std::chrono_literals;

class FrameTest : public ::testing::Test {
 protected:
  static constexpr Duration kFrame = 10ms;

  // Time since the scheduler was made.
  Duration sinceStart() const { return clock.now() - start; }
  // Runs what is ready now (a frame due now included) without moving time.
  void idle() { executor.runUntilIdle(); }
  void advance(Duration d) { executor.advance(d); }

  // Declared so that the scheduler goes before the executor, the executor before the
  // clock, and the recorder outlives all three.
  std::vector<std::string> unhandled;
  async::ScopedUnhandledErrorHandler recorder{
      [this](std::exception_ptr e, const std::string& where) { unhandled.push_back(async::typeNameOf(e) + " in " + where); }};
  time::VirtualClock clock;
  async::VirtualExecutor executor{clock};
  MonoTime start = clock.now();
  FrameScheduler frames{executor, kFrame};
  SchedulerTickerProvider vsync{frames};
};

}  // namespace korvel::toolkit::ui::testing
