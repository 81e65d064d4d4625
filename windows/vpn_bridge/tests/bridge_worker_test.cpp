#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>

#include "windows/vpn_bridge/bridge_worker.h"
#include "windows/vpn_bridge/tests/bridge_fixture.h"

namespace korvel::runner {
namespace {

using bridge_testing::BridgeFixture;
using toolkit::channels::EncodableMap;
using toolkit::channels::MethodCall;
using toolkit::channels::MethodChannel;
using toolkit::channels::MethodOutcome;
using toolkit::channels::MethodResult;

const MethodOutcome kShuttingDown = MethodOutcome::error("SHUTTING_DOWN", std::string("The VPN bridge is shutting down"));

// A test channel whose every call runs the given task on the bridge's workers.
class WorkerFixture : public BridgeFixture {
 protected:
  explicit WorkerFixture(std::size_t threads = 4) : BridgeFixture(threads) {
    runner.setMethodCallHandler([this](MethodCall call, MethodResult result) {
      RunOnBridgeWorker(*bridge, BridgeResult(std::move(result), bridge->log, call.method), task);
    });
    OpenBridgeLog(*bridge);
  }
  MethodOutcome callTask(const std::string& method) { return call("test.worker", method); }

  MethodChannel runner{"test.worker", messenger};
  BridgeTask task;
};

TEST_F(WorkerFixture, AThrowingTaskIsAnsweredWorkerFailedAfterItsLogLine) {
  struct Case {
    const char* method;
    std::function<void()> fail;
    const char* message;
    const char* line;
  };
  const Case cases[] = {
      {"std", [] { throw std::runtime_error("boom"); }, "boom", "[     0 ms] ERROR: uncaught VPN worker exception: boom"},
      {"other", [] { throw 7; }, "Unknown native VPN worker error",
       "[     0 ms] ERROR: uncaught unknown VPN worker exception"},
  };
  for (const auto& c : cases) {
    task = [fail = c.fail](BridgeResult) { fail(); };
    EXPECT_EQ(callTask(c.method), MethodOutcome::error("WORKER_FAILED", std::string(c.message))) << c.method;
    EXPECT_EQ(logLines().back(), c.line);
  }
  ShutdownVpnBridge(*bridge);
  EXPECT_EQ(bridge->workers.workersInFlight(), 0u);
}

TEST_F(WorkerFixture, ASecondAnswerIsIgnoredAndLogged) {
  // A task that answered and then failed: the caller keeps the first answer.
  task = [](BridgeResult r) {
    r.success(true);
    throw std::runtime_error("late failure");
  };
  EXPECT_EQ(callTask("answersThenThrows"), MethodOutcome::success(true));
  ASSERT_TRUE(settleUntil([&] { return bridge->workers.workersInFlight() == 0; }));
  // A body that answers twice.
  task = [](BridgeResult r) {
    EXPECT_TRUE(r.success("first"));
    EXPECT_FALSE(r.error(channel_error::kConfigRequired));
    EXPECT_FALSE(r.notImplemented());
  };
  EXPECT_EQ(callTask("answersTwice"), MethodOutcome::success("first"));
  ShutdownVpnBridge(*bridge);  // every task has ended and logged
  EXPECT_EQ(logLines(), (std::vector<std::string>{
                            "[     0 ms] ERROR: uncaught VPN worker exception: late failure",
                            "[     0 ms] WARNING: ignored a second answer to answersThenThrows",
                            "[     0 ms] WARNING: ignored a second answer to answersTwice",
                            "[     0 ms] WARNING: ignored a second answer to answersTwice",
                        }));
}

TEST_F(WorkerFixture, ShutdownWaitsForTheTaskInFlightThenRefusesAfterOnRefused) {
  std::promise<void> release;
  auto released = release.get_future().share();
  task = [released](BridgeResult r) {
    released.wait();
    r.success(true);
  };
  auto first = send("test.worker", "slow");
  ASSERT_TRUE(settleUntil([&] { return bridge->workers.workersInFlight() == 1; }));

  std::atomic<bool> shutdownReturned{false};
  std::thread closer([&] {
    ShutdownVpnBridge(*bridge);
    shutdownReturned = true;
  });
  while (!bridge->workers.shuttingDown()) std::this_thread::yield();
  EXPECT_FALSE(shutdownReturned.load());

  // Refused at once, onRefused first, while the first task still runs.
  std::vector<std::string> order;
  MethodChannel refusing("test.refused", messenger);
  refusing.setMethodCallHandler([&](MethodCall call, MethodResult result) {
    RunOnBridgeWorker(
        *bridge, BridgeResult(std::move(result), bridge->log, call.method),
        [](BridgeResult) { ADD_FAILURE() << "ran after the shutdown began"; }, [&] { order.push_back("onRefused"); });
    order.push_back("handler returned");
  });
  EXPECT_EQ(call("test.refused", "late"), kShuttingDown);
  EXPECT_EQ(order, (std::vector<std::string>{"onRefused", "handler returned"}));
  EXPECT_EQ(call(kVpnChannelName, "status"), kShuttingDown);

  release.set_value();
  closer.join();
  EXPECT_EQ(await(first), MethodOutcome::success(true));
  EXPECT_EQ(bridge->workers.workersInFlight(), 0u);
  ShutdownVpnBridge(*bridge);  // a second run returns at once
}

class FullPoolTest : public WorkerFixture {
 protected:
  FullPoolTest() : WorkerFixture(3) {}
};

// How a Draxo stop meets a start blocked in the core: the start holds the engine lock until
// the core is stopped, the other tunnel workers wait for that lock, and the stop, which
// stops the core first, runs in the stop lane.
TEST_F(FullPoolTest, AStopRunsWhileEveryTunnelWorkerWaitsForTheLockAStartHoldsUntilThatStop) {
  std::promise<void> coreStop;
  auto coreStopped = coreStop.get_future().share();
  std::atomic<bool> coreStopSent{false};
  const auto stopCore = [&] {
    if (!coreStopSent.exchange(true)) coreStop.set_value();
  };
  std::atomic<bool> startHoldsTheLock{false};
  task = [&, coreStopped](BridgeResult r) {
    std::lock_guard engine(bridge->engineLock);
    startHoldsTheLock = true;
    coreStopped.wait();
    r.error(channel_error::kStartCancelled);
  };
  auto start = send("test.worker", "start");
  ASSERT_TRUE(settleUntil([&] { return startHoldsTheLock.load(); }));
  std::vector<toolkit::async::Future<MethodOutcome>> statuses;
  for (int i = 0; i < 3; ++i) statuses.push_back(send(kVpnChannelName, "status"));
  ASSERT_TRUE(settleUntil([&] { return bridge->workers.workersInFlight() == 4; }));
  EXPECT_EQ(bridge->workers.threadCount(WorkerLane::tunnel), 3u);

  std::atomic<bool> stopRan{false};
  MethodChannel stops("test.stop", messenger);
  stops.setMethodCallHandler([&](MethodCall call, MethodResult result) {
    RunOnBridgeStopWorker(*bridge, BridgeResult(std::move(result), bridge->log, call.method),
                          [&](BridgeResult r) {
                            stopRan = true;
                            stopCore();
                            std::lock_guard engine(bridge->engineLock);
                            r.success(true);
                          });
  });
  auto stop = send("test.stop", "disconnect");
  const bool ran = settleUntil([&] { return stopRan.load(); });
  if (!ran) stopCore();  // lets the workers end
  EXPECT_TRUE(ran) << "the stop waited for a tunnel worker";

  EXPECT_EQ(await(start), MethodOutcome::error("CONNECT_CANCELLED", std::string("Original Windows operation was canceled")));
  EXPECT_EQ(await(stop), MethodOutcome::success(true));
  for (auto& status : statuses) EXPECT_EQ(await(status), MethodOutcome::success("disconnected"));
  EXPECT_EQ(bridge->workers.threadCount(WorkerLane::tunnel), 3u);
  EXPECT_EQ(bridge->workers.threadCount(WorkerLane::stop), kStopLaneThreads);
}

TEST_F(FullPoolTest, ATaskWaitsForASideTaskWhileEveryWorkerIsTaken) {
  std::promise<void> release;
  auto released = release.get_future().share();
  std::atomic<int> blocked{0};
  task = [&, released](BridgeResult r) {
    if (r.method() == "block") {
      ++blocked;
      released.wait();
      r.success(true);
      return;
    }
    // As the DNS restore waits for the hardening task: beside the pool, so it runs even
    // though no worker is free.
    std::atomic<bool> ran{false};
    SideTask side = RunBesideBridgeWorkers(bridge->log, [&] { ran = true; });
    ASSERT_TRUE(side.started());
    side.wait();
    r.success(ran.load());
  };
  auto first = send("test.worker", "block");
  auto second = send("test.worker", "block");
  ASSERT_TRUE(settleUntil([&] { return blocked == 2; }));
  EXPECT_EQ(callTask("waitsForSide"), MethodOutcome::success(true));
  release.set_value();
  EXPECT_EQ(await(first), MethodOutcome::success(true));
  EXPECT_EQ(await(second), MethodOutcome::success(true));
}

TEST_F(WorkerFixture, ASideTaskThatThrowsIsLoggedAndJoined) {
  SideTask side = RunBesideBridgeWorkers(bridge->log, [] { throw std::runtime_error("hardening failed"); });
  side.wait();
  side.wait();  // once is enough
  EXPECT_EQ(logLines(), (std::vector<std::string>{"[     0 ms] ERROR: uncaught VPN side task exception: hardening failed"}));
  SideTask empty;
  EXPECT_FALSE(empty.started());
  empty.wait();
}

}  // namespace
}  // namespace korvel::runner
