// A Draxo stop gets a worker even when every tunnel worker is taken: a start blocked in the
// core holds the engine lock, status calls fill the other tunnel workers and queue behind
// them waiting for that lock, and only the stop, which sends the core's stop first, can let
// the start return. Over the simulated host and the fake core.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "native/draxo/capi/exports/draxo_core.h"
#include "windows/vpn_bridge/draxo/tests/draxo_tunnel_world.h"

namespace korvel::runner {
namespace {

using namespace draxo_testing;

class DraxoStopLaneTest : public DraxoTunnelWorld {};

TEST_F(DraxoStopLaneTest, AStopRunsWhileEveryTunnelWorkerWaitsBehindAStartBlockedInTheCore) {
  fake->holdStarts(true);
  auto connecting = send(kDraxoChannelName, "connect", connectArgs());
  ASSERT_TRUE(settleUntil([&] { return fake->heldStarts() == 1; }));

  // Every other tunnel worker waits for the engine lock, and one status more waits for a
  // worker.
  std::vector<toolkit::async::Future<MethodOutcome>> statuses;
  for (std::size_t i = 0; i < bridge->workers.size(); ++i) statuses.push_back(send(kVpnChannelName, "status"));
  ASSERT_TRUE(settleUntil([&] { return bridge->workers.workersInFlight() == bridge->workers.size() + 1; }));
  EXPECT_EQ(bridge->workers.threadCount(WorkerLane::tunnel), bridge->workers.size());

  auto stopping = send(kDraxoChannelName, "disconnect", EncodableMap{{"operation_id", kId}});
  const bool coreStopped = settleUntil([&] { return fake->calls("DraxoStopOwned") == 1; });
  // The core lets the start go once it is stopped (and here, in any case, so that the
  // workers can end).
  fake->setReply("DraxoStartPrepared", std::string(DRAXO_REPLY_CANCELLED) + "draxo: stopped");
  fake->holdStarts(false);
  EXPECT_TRUE(coreStopped) << "the stop waited for a worker behind the tasks that wait for the engine lock";

  EXPECT_EQ(await(connecting), MethodOutcome::error("CONNECT_CANCELLED", "OPERATION_CANCELLED: draxo: stopped"));
  EXPECT_EQ(await(stopping), MethodOutcome::success(true));
  for (auto& status : statuses) EXPECT_EQ(await(status), MethodOutcome::success("disconnected"));
  expectNothingLeft();
  EXPECT_EQ(bridge->draxoOperations.current, nullptr);
  EXPECT_EQ(draxo("status"), MethodOutcome::success("disconnected"));
}

}  // namespace
}  // namespace korvel::runner
