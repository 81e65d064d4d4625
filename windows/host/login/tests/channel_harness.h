#pragma once

// A runner channel on virtual time, served by a handler under test and called as the app
// calls it; one simulated machine for the test; a thread-safe record of what reaches the
// unhandled-error handler (replies dropped on worker threads are reported there).

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/unhandled_error.h"
#include "platform/toolkit/async/virtual_executor.h"
#include "platform/toolkit/channels/binary_messenger.h"
#include "platform/toolkit/channels/method_channel.h"
#include "platform/win/sim/sim_host.h"

namespace korvel::runner::testing {

class RunnerChannelTest : public ::testing::Test {
 protected:
  using MethodOutcome = toolkit::channels::MethodOutcome;
  using EncodableValue = toolkit::channels::EncodableValue;

  explicit RunnerChannelTest(std::string channel) : client(channel, messenger), server(channel, messenger) {}

  void serve(toolkit::channels::MethodChannel::MethodCallHandler handler) {
    server.setMethodCallHandler(std::move(handler));
  }

  toolkit::async::Future<MethodOutcome> invoke(const std::string& method, EncodableValue arguments = {}) {
    auto outcome = client.invokeMethod(method, std::move(arguments));
    executor.runUntilIdle();
    return outcome;
  }

  // Calls and runs the UI thread until idle; the reply must have come.
  MethodOutcome call(const std::string& method, EncodableValue arguments = {}) {
    auto outcome = invoke(method, std::move(arguments));
    EXPECT_TRUE(outcome.isReady()) << method << " did not answer";
    return outcome.isReady() ? outcome.value() : MethodOutcome::noHandler();
  }

  std::vector<std::string> reports() {
    std::lock_guard lock(_reportsMutex);
    return _reports;
  }

  std::mutex _reportsMutex;
  std::vector<std::string> _reports;
  toolkit::async::ScopedUnhandledErrorHandler recorder{[this](std::exception_ptr e, const std::string&) {
    std::lock_guard lock(_reportsMutex);
    _reports.push_back(toolkit::async::describe(e));
  }};
  time::VirtualClock clock;
  platform::win::sim::SimHost host{clock};
  toolkit::async::VirtualExecutor executor{clock};
  toolkit::channels::BinaryMessenger messenger{executor};
  toolkit::channels::MethodChannel client;
  toolkit::channels::MethodChannel server;
};


}  // namespace korvel::runner::testing
