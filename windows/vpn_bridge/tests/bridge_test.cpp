#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>

#include "platform/toolkit/async/virtual_executor.h"
#include "platform/toolkit/channels/binary_messenger.h"
#include "platform/toolkit/channels/method_channel.h"
#include "windows/vpn_bridge/bridge_worker.h"
#include "windows/vpn_bridge/draxo_channel.h"
#include "windows/vpn_bridge/reconnect_hold.h"
#include "windows/vpn_bridge/vpn_bridge.h"
#include "windows/vpn_bridge/vpn_channel.h"

namespace korvel::runner {
namespace {

using toolkit::channels::EncodableList;
using toolkit::channels::EncodableMap;
using toolkit::channels::EncodableValue;
using toolkit::channels::MethodCall;
using toolkit::channels::MethodChannel;
using toolkit::channels::MethodOutcome;
using toolkit::channels::MethodResult;

std::uint64_t inFlight(VpnBridge& bridge) {
  std::lock_guard lock(bridge.workers->workerLock);
  return bridge.workers->workersInFlight;
}

// One side of a process: the runner's handlers on a messenger, the app calling them.
class BridgeFixture : public ::testing::Test {
 protected:
  BridgeFixture() : executor(clock), messenger(executor), bridge(InitVpnBridge()) {
    bridge->vpnChannel = std::make_unique<MethodChannel>(kVpnChannelName, messenger);
    bridge->vpnChannel->setMethodCallHandler(
        [this](MethodCall call, MethodResult result) { HandleVpnMethodCall(*bridge, call, std::move(result)); });
    bridge->draxoChannel = std::make_unique<MethodChannel>(kDraxoChannelName, messenger);
    bridge->draxoChannel->setMethodCallHandler(
        [this](MethodCall call, MethodResult result) { HandleDraxoMethodCall(*bridge, call, std::move(result)); });
  }
  ~BridgeFixture() override { DestroyVpnBridge(bridge); }

  MethodOutcome call(const std::string& channel, const std::string& method, EncodableValue args = {}) {
    MethodChannel app(channel, messenger);
    auto future = app.invokeMethod(method, std::move(args));
    // Worker answers arrive from other threads: wait for them in real time.
    executor.pumpUntil([&] { return future.isReady(); }, std::chrono::seconds(20));
    EXPECT_TRUE(future.isReady());
    return future.value();
  }

  time::VirtualClock clock;
  toolkit::async::VirtualExecutor executor;
  toolkit::channels::BinaryMessenger messenger;
  std::unique_ptr<VpnBridge> bridge;
};

TEST_F(BridgeFixture, DisconnectRunsOnAWorkerAndAnswersTrue) {
  bridge->engineState = 2;
  bridge->activeProtocol = "wireguard";
  const auto outcome = call(kVpnChannelName, "disconnect");
  EXPECT_EQ(outcome, MethodOutcome::success(true));
  EXPECT_EQ(bridge->engineState, 0);
  EXPECT_EQ(bridge->activeProtocol, "");
  // The worker counts itself out just after answering; the shutdown waits for that.
  ShutdownVpnBridge(*bridge);
  EXPECT_EQ(inFlight(*bridge), 0u);
}

TEST_F(BridgeFixture, StatusAnswersTheTunnelStateFromAWorker) {
  EXPECT_EQ(call(kVpnChannelName, "status"), MethodOutcome::success("disconnected"));
  bridge->engineState = 2;
  EXPECT_EQ(call(kVpnChannelName, "status"), MethodOutcome::success("connected"));
}

TEST_F(BridgeFixture, DisconnectDuringShutdownIsRefused) {
  ShutdownVpnBridge(*bridge);
  EXPECT_EQ(call(kVpnChannelName, "disconnect"),
            MethodOutcome::error("SHUTTING_DOWN", std::string("The VPN bridge is shutting down")));
}

TEST_F(BridgeFixture, OtherVpnMethodsAreNotImplementedAndNamesAreCaseSensitive) {
  for (const char* method : {"Disconnect", "Status", "wireguardConnect", "setupVPN", ""}) {
    EXPECT_TRUE(call(kVpnChannelName, method).isNotImplemented()) << method;
  }
}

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

TEST(BridgeWorkerTest, ShutdownWaitsForTheWorkerInFlightThenRefuses) {
  auto bridge = InitVpnBridge();
  std::promise<void> release;
  auto released = release.get_future().share();
  std::atomic<bool> taskEnded{false};
  RunOnBridgeWorker(*bridge, MethodResult(), [released, &taskEnded](MethodResult) {
    released.wait();
    taskEnded = true;
  });
  EXPECT_EQ(inFlight(*bridge), 1u);

  std::atomic<bool> shutdownReturned{false};
  std::thread closer([&] {
    ShutdownVpnBridge(*bridge);
    shutdownReturned = true;
  });
  // The shutdown flag goes up before the wait; a new call is refused from then on.
  while (true) {
    std::lock_guard lock(bridge->workers->workerLock);
    if (bridge->workers->shuttingDown) break;
  }
  EXPECT_FALSE(shutdownReturned.load());
  bool refusedRan = false;
  RunOnBridgeWorker(*bridge, MethodResult(), [](MethodResult) { FAIL() << "ran after shutdown began"; },
                    [&] { refusedRan = true; });
  EXPECT_TRUE(refusedRan);

  release.set_value();
  closer.join();
  EXPECT_TRUE(taskEnded.load());
  EXPECT_EQ(inFlight(*bridge), 0u);
  ShutdownVpnBridge(*bridge);  // a second run returns at once
  DestroyVpnBridge(bridge);
  EXPECT_EQ(bridge, nullptr);
}

TEST_F(BridgeFixture, AThrowingTaskAnswersWorkerFailedAndCountsOut) {
  MethodChannel app("test.worker", messenger);
  MethodChannel runner("test.worker", messenger);
  runner.setMethodCallHandler([this](MethodCall call, MethodResult result) {
    RunOnBridgeWorker(*bridge, std::move(result), [method = call.method](MethodResult) {
      if (method == "std") throw std::runtime_error("boom");
      throw 7;
    });
  });
  for (const auto& [method, message] : {std::pair{"std", "boom"}, std::pair{"other", "Unknown native VPN worker error"}}) {
    auto future = app.invokeMethod(method);
    executor.pumpUntil([&] { return future.isReady(); }, std::chrono::seconds(20));
    ASSERT_TRUE(future.isReady());
    EXPECT_EQ(future.value(), MethodOutcome::error("WORKER_FAILED", std::string(message)));
  }
  ShutdownVpnBridge(*bridge);
  EXPECT_EQ(inFlight(*bridge), 0u);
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
