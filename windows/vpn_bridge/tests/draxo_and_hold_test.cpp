#include <gtest/gtest.h>

#include "windows/vpn_bridge/reconnect_hold.h"
#include "windows/vpn_bridge/tests/bridge_fixture.h"

namespace korvel::runner {
namespace {

using toolkit::channels::EncodableList;
using toolkit::channels::EncodableMap;
using toolkit::channels::EncodableValue;
using toolkit::channels::MethodChannel;
using toolkit::channels::MethodOutcome;
using bridge_testing::BridgeFixture;

TEST_F(BridgeFixture, DraxoAnswersItsDefaultsWhileNoCoreIsLoaded) {
  struct Case {
    const char* method;
    EncodableValue value;
  };
  const Case cases[] = {
      {"capabilities", EncodableMap{{"wire_major", std::int32_t{1}}, {"packet_adapter", true},
                                    {"owned_operations", std::int32_t{1}}}},
      {"status", "disconnected"},
      {"routeCheck", EncodableMap{{"known", false}, {"captured", false}, {"tunnel_if", std::int64_t{0}},
                                  {"best_if", std::int64_t{0}}}},
      {"adapterState", EncodableMap{{"known", false}, {"ipv4", false}, {"dns", false}}},
      {"diagnostics", EncodableList{}},
      {"qualityMetrics", EncodableValue()},
      {"clearDiagnostics", true},
      {"blockedEvents", "[]"},
      {"appRoutesStatus", "off"},
      {"clearBlockedEvents", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(call(kDraxoChannelName, c.method, EncodableMap{{"ignored", 1}}), MethodOutcome::success(c.value))
        << c.method;
  }
  for (const char* method : {"connect", "disconnect", "renew", "blockNotice", "cancelNativeStart", "Status"}) {
    EXPECT_TRUE(call(kDraxoChannelName, method).isNotImplemented()) << method;
  }
}

TEST(ReconnectHoldTest, ReleasesOnlyAnArmedHoldWithTheShutdownReason) {
  ReconnectHoldState state;
  std::vector<std::string> releases;
  state.onRelease = [&](const std::string& reason) { releases.push_back(reason); };
  ShutdownReconnectHold(state);
  EXPECT_TRUE(releases.empty());

  struct CountingQueue : HoldTimerQueue {
    explicit CountingQueue(int& deleted) : deleted(deleted) {}
    ~CountingQueue() override { ++deleted; }
    int& deleted;
  };
  int queuesDeleted = 0;
  state.armed = true;
  state.tokenKnown = true;
  state.deadline = 75000;
  state.timerQueue = std::make_unique<CountingQueue>(queuesDeleted);
  ShutdownReconnectHold(state);
  EXPECT_EQ(releases, (std::vector<std::string>{"shutdown"}));
  EXPECT_FALSE(state.armed);
  EXPECT_EQ(state.deadline, 0u);
  EXPECT_EQ(queuesDeleted, 0);  // the queue stays until the window's destructor

  CloseReconnectHold(state);
  EXPECT_EQ(queuesDeleted, 1);
  EXPECT_EQ(releases.size(), 1u);
}

TEST(ReconnectHoldTest, TheChannelIsRegisteredAndAnswersNotImplemented) {
  time::VirtualClock clock;
  toolkit::async::VirtualExecutor executor(clock);
  toolkit::channels::BinaryMessenger messenger(executor);
  ReconnectHoldState state;
  std::unique_ptr<MethodChannel> slot;
  RegisterReconnectHoldChannel(slot, messenger, state);
  RegisterReconnectHoldChannel(slot, messenger, state);  // replaces the first
  ASSERT_NE(slot, nullptr);
  MethodChannel app(kReconnectHoldChannelName, messenger);
  auto future = app.invokeMethod("arm", EncodableMap{{"token", 1}});
  executor.runUntilIdle();
  ASSERT_TRUE(future.isReady());
  EXPECT_TRUE(future.value().isNotImplemented());
  slot.reset();
  EXPECT_FALSE(messenger.hasMessageHandler(kReconnectHoldChannelName));
}

}  // namespace
}  // namespace korvel::runner
