#pragma once

// A fixture for app tests on virtual time: a fresh connection controller, a clock, the app's
// executor on it, a recorder of unhandled failures, a log capture, and a preferences facility
// over memory of its own.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/services/preferences/preferences.h"
#include "app/utils/testing/scoped_connection_state.h"
#include "lib/log/capture.h"
#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/unhandled_error.h"
#include "platform/toolkit/async/virtual_executor.h"

namespace korvel::app::testing {

class AppLoopTest : public ::testing::Test {
 protected:
  AppLoopTest() { Preferences::setStorage(nullptr); }
  ~AppLoopTest() override { Preferences::setStorage(nullptr); }

  // Runs the loop, moving virtual time, until the future is ready (at most `limit`).
  template <class T>
  toolkit::async::Future<T> settle(toolkit::async::Future<T> f,
                                          time::Duration limit = std::chrono::hours(1)) {
    executor.advanceUntil([&] { return f.isReady(); }, limit);
    EXPECT_TRUE(f.isReady()) << "still pending after the limit";
    return f;
  }
  template <class T>
  T await(const toolkit::async::Future<T>& f) {
    return settle(f).value();
  }

  // Declared so that the executor goes before its clock, the recorders outlive both, and a
  // controller outlives the coroutines the executor drops at its end (a fixture that resets
  // the controller's companions adds a ScopedConnectionState of its own).
  ScopedConnectionState loopController{ScopedConnectionState::Companions::keep};
  std::vector<std::string> unhandled;
  toolkit::async::ScopedUnhandledErrorHandler recorder{
      [this](std::exception_ptr e, const std::string&) { unhandled.push_back(toolkit::async::describe(e)); }};
  log::ScopedLogCapture logs;
  time::VirtualClock clock;
  toolkit::async::VirtualExecutor executor{clock};
};

}  // namespace korvel::app::testing
