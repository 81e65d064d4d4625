// The bridge's shutdown with an owned Draxo operation, over the simulated host and the fake
// core: a start blocked in the core is stopped before the workers are waited for, a running
// tunnel is taken down by its operation's own clean-up, an unconfirmed core stop keeps the
// operation with a warning, a second shutdown finds nothing to do, and a worker that never
// ends holds the window up for a bounded time only.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <sstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "native/draxo/capi/exports/draxo_core.h"
#include "platform/win/files/path_text.h"
#include "windows/vpn_bridge/draxo/owned_operation/operation_registry.h"
#include "windows/vpn_bridge/draxo/tests/draxo_tunnel_world.h"

namespace korvel::runner {
namespace {

using namespace draxo_testing;
using namespace std::chrono_literals;

class DraxoShutdownTest : public DraxoTunnelWorld {
 protected:
  // The bridge log opens in the vpn folder with the first connect.
  DraxoShutdownTest() { files.addFolder(*VpnFolderPath(*bridge)); }

  // Runs `step` as the UI thread would. Until it returns, the test's thread delivers the
  // channel's answers, calls `onTurn` and moves virtual time on: by 50 ms whenever a thread
  // waits on it, or by `drift` each turn (the time a worker that never ends lets pass).
  void runWhile(const std::function<void()>& step, const std::function<void()>& onTurn = {},
                std::chrono::milliseconds drift = 0ms) {
    auto done = std::async(std::launch::async, [&] {
      platform::win::sim::SimWaits::WaitScope scope(waits);
      step();
    });
    const auto limit = std::chrono::steady_clock::now() + 30s;
    while (done.wait_for(0ms) != std::future_status::ready && std::chrono::steady_clock::now() < limit) {
      executor.pumpIo(1ms);
      if (onTurn) onTurn();
      if (drift > 0ms) {
        clock.advance(drift);
      } else if (waits.awaitParked(1, 2ms)) {
        clock.advance(50ms);
      }
    }
    ASSERT_EQ(done.wait_for(0ms), std::future_status::ready) << "the step never returned";
    done.get();
  }

  // The lines of the bridge log in the vpn folder beside the test's program.
  std::vector<std::string> bridgeLogLines() {
    std::vector<std::string> lines;
    const auto bytes = files.read(logPath);
    if (!bytes) return lines;
    std::istringstream in(std::string(bytes->begin(), bytes->end()));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  bool logHas(const std::string& line) {
    const auto lines = bridgeLogLines();
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(line) != std::string::npos; });
  }

  const std::string logPath = platform::win::joinPath(*VpnFolderPath(*bridge), kBridgeLogFileName);
  static constexpr const char* kUnconfirmed = "WARNING: original DRAXO shutdown cleanup remains unconfirmed";
  static constexpr const char* kGaveUpWaiting = "WARNING: VPN workers still running at shutdown";
  static constexpr const char* kLeftUndone = "WARNING: a VPN worker still holds the tunnel";
};

TEST_F(DraxoShutdownTest, AStartBlockedInTheCoreIsStoppedBeforeTheWorkersAreWaitedFor) {
  fake->holdStarts(true);
  auto connecting = send(kDraxoChannelName, "connect", connectArgs());
  ASSERT_TRUE(settleUntil([&] { return fake->heldStarts() == 1; }));

  bool stoppedWhileHeld = false;
  runWhile([this] { ShutdownVpnBridge(*bridge); },
           [&] {
             // The core answers a stopped start as the real one does, once its stop came.
             if (fake->calls("DraxoStopOwned") == 1 && fake->heldStarts() == 1) {
               stoppedWhileHeld = true;
               fake->setReply("DraxoStartPrepared", std::string(DRAXO_REPLY_CANCELLED) + "draxo: stopped");
               fake->holdStarts(false);
             }
           });
  EXPECT_TRUE(stoppedWhileHeld) << "the core's owned stop must come before the wait for the start's worker";

  // The start's own task answered its call and cleaned up what it had touched.
  EXPECT_EQ(await(connecting), MethodOutcome::error("CONNECT_CANCELLED", "OPERATION_CANCELLED: draxo: stopped"));
  EXPECT_EQ(fake->calls("DraxoStopOwned"), 1);
  expectNothingLeft();
  EXPECT_EQ(bridge->draxoOperations.current, nullptr);
  EXPECT_FALSE(logHas(kUnconfirmed));
  EXPECT_FALSE(logHas(kGaveUpWaiting));
}

TEST_F(DraxoShutdownTest, ARunningTunnelIsTakenDownAndASecondShutdownFindsNothingToDo) {
  ASSERT_EQ(draxo("connect", connectArgs()), MethodOutcome::success(true));
  ASSERT_EQ(bridge->activeProtocol, "korvel-draxo");

  runWhile([this] { ShutdownVpnBridge(*bridge); });
  EXPECT_EQ(fake->calls("DraxoStopOwned"), 1);
  expectNothingLeft();
  EXPECT_EQ(bridge->draxoOperations.current, nullptr);
  EXPECT_TRUE(owned_draxo::IsDrainedOperationId(bridge->draxoOperations, kId));
  EXPECT_FALSE(logHas(kUnconfirmed));
  EXPECT_EQ(draxo("connect", connectArgs(kOtherId)),
            MethodOutcome::error("SHUTTING_DOWN", "The VPN bridge is shutting down"));
  EXPECT_EQ(draxo("disconnect", EncodableMap{{"operation_id", kId}}), MethodOutcome::success(true))
      << "a drained id answers on the UI thread";

  const auto lines = bridgeLogLines().size();
  runWhile([this] { ShutdownVpnBridge(*bridge); });
  EXPECT_EQ(fake->calls("DraxoStopOwned"), 1);
  EXPECT_EQ(fake->calls("DraxoPrepareStart"), 1) << "the refused connect never reached the core";
  EXPECT_EQ(bridgeLogLines().size(), lines);
  expectNothingLeft();
}

TEST_F(DraxoShutdownTest, ACoreStopThatIsNotConfirmedKeepsTheOperationWithAWarning) {
  ASSERT_EQ(draxo("connect", connectArgs()), MethodOutcome::success(true));
  fake->setReply("DraxoStopOwned", "ERR draxo: busy");

  runWhile([this] { ShutdownVpnBridge(*bridge); });
  EXPECT_TRUE(logHas(kUnconfirmed));
  EXPECT_NE(bridge->draxoOperations.current, nullptr);
  EXPECT_FALSE(owned_draxo::IsDrainedOperationId(bridge->draxoOperations, kId));
  EXPECT_EQ(bridge->engineState, 0);
  EXPECT_EQ(bridge->activeProtocol, "");

  // The next run (the window's destructor) tries the core again and, confirmed, retires it.
  fake->setReply("DraxoStopOwned", "OK");
  runWhile([this] { ShutdownVpnBridge(*bridge); });
  EXPECT_EQ(bridge->draxoOperations.current, nullptr);
  expectNothingLeft();
}

TEST_F(DraxoShutdownTest, AWorkerThatNeverEndsHoldsTheWindowForABoundedTimeOnly) {
  // A start that the core never lets go of, not even when it is stopped.
  fake->setReply("DraxoStopOwned", "ERR draxo: busy");
  fake->holdStarts(true);
  auto connecting = send(kDraxoChannelName, "connect", connectArgs());
  ASSERT_TRUE(settleUntil([&] { return fake->heldStarts() == 1; }));

  const auto before = clock.now();
  runWhile([this] { ShutdownVpnBridge(*bridge); }, {}, 100ms);
  const auto waited = clock.now() - before;
  EXPECT_GE(waited, 10s);
  EXPECT_LT(waited, 20s);
  // After the wait the core's stop was sent once more; the tunnel is left to its worker.
  EXPECT_EQ(fake->calls("DraxoStopOwned"), 2);
  EXPECT_TRUE(logHas(kGaveUpWaiting));
  EXPECT_TRUE(logHas(kLeftUndone));
  EXPECT_EQ(fake->heldStarts(), 1);

  // The destructor's run waits for nothing more (time moves only when a thread waits on it)
  // and leaves the bridge to the worker.
  VpnBridge* stuck = bridge.get();
  const auto destroyAt = clock.now();
  runWhile([this] { DestroyVpnBridge(bridge); });
  EXPECT_LT(clock.now() - destroyAt, 10s);
  EXPECT_EQ(bridge, nullptr);

  // Once the core lets go, the worker answers and cleans up with the bridge it still has.
  fake->setReply("DraxoStopOwned", "OK");
  fake->setReply("DraxoStartPrepared", std::string(DRAXO_REPLY_CANCELLED) + "draxo: stopped");
  fake->holdStarts(false);
  EXPECT_EQ(await(connecting), MethodOutcome::error("CONNECT_CANCELLED", "OPERATION_CANCELLED: draxo: stopped"));
  ASSERT_TRUE(stuck->workers.waitIdleFor(20s));
  EXPECT_EQ(routes(), initialRoutes);
  EXPECT_EQ(simWfp.openSessions(), 0u);
  delete stuck;
}

}  // namespace
}  // namespace korvel::runner
