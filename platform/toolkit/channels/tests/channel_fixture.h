#pragma once

// A messenger on virtual time, and a thread-safe record of what reaches the unhandled-error
// handler (reply misuse is reported there, possibly from worker threads).

#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/unhandled_error.h"
#include "platform/toolkit/async/virtual_executor.h"
#include "platform/toolkit/channels/binary_messenger.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace korvel::toolkit::channels::testing {

class ChannelTest : public ::testing::Test {
 protected:
  // describe() of every report so far.
  std::vector<std::string> reports() {
    std::lock_guard lock(_reportsMutex);
    return _reports;
  }

  // Declared so that the recorder outlives everything that may report, and the messenger
  // goes before the executor it posts to.
  std::mutex _reportsMutex;
  std::vector<std::string> _reports;
  async::ScopedUnhandledErrorHandler recorder{[this](std::exception_ptr e, const std::string&) {
    std::lock_guard lock(_reportsMutex);
    _reports.push_back(async::describe(e));
  }};
  time::VirtualClock clock;
  async::VirtualExecutor executor{clock};
  BinaryMessenger messenger{executor};
};

}  // namespace korvel::toolkit::channels::testing
