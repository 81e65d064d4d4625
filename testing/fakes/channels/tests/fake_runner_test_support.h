#pragma once

// The fixture of the fake channels' own tests: virtual time, the fake runner, and the app's
// end of each channel to call it with.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/unhandled_error.h"
#include "platform/toolkit/async/virtual_executor.h"
#include "platform/toolkit/channels/method_channel.h"
#include "testing/fakes/channels/fake_runner.h"

namespace korvel::testing::fakes {

class FakeRunnerTest : public ::testing::Test {
 protected:
  using Outcome = toolkit::channels::MethodOutcome;
  using Map = toolkit::channels::EncodableMap;
  using Value = toolkit::channels::EncodableValue;

  toolkit::async::Future<Outcome> send(const toolkit::channels::MethodChannel& channel, std::string method,
                                       Value arguments = {}) {
    return channel.invokeMethod(std::move(method), std::move(arguments));
  }
  // Runs the loop without moving time; the outcome when it came.
  std::optional<Outcome> answered(const toolkit::async::Future<Outcome>& f) {
    executor.runUntilIdle();
    if (!f.isReady()) return std::nullopt;
    return f.value();
  }
  Outcome call(const toolkit::channels::MethodChannel& channel, std::string method, Value arguments = {}) {
    auto f = send(channel, std::move(method), std::move(arguments));
    std::optional<Outcome> o = answered(f);
    EXPECT_TRUE(o.has_value()) << "no answer";
    return o.value_or(Outcome::noHandler());
  }

  // Declared so that the recorder outlives the executor and the fakes.
  std::vector<std::string> unhandled;
  toolkit::async::ScopedUnhandledErrorHandler recorder{
      [this](std::exception_ptr e, const std::string&) { unhandled.push_back(toolkit::async::describe(e)); }};
  time::VirtualClock clock;
  toolkit::async::VirtualExecutor executor{clock};
  FakeRunner runner{executor};
  toolkit::channels::MethodChannel vpn{FakeVpnChannel::kChannel, runner.appMessenger()};
  toolkit::channels::MethodChannel draxo{FakeDraxoChannel::kChannel, runner.appMessenger()};
  toolkit::channels::MethodChannel hold{FakeReconnectHoldChannel::kChannel, runner.appMessenger()};
};

}  // namespace korvel::testing::fakes
