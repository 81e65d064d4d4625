// The tunnel network check on virtual time over the fake runner's Draxo channel: the link
// drops read when a change is seen, the snapshot taken at the verdict, the one
// "tunnel_network_check" record with its properties in order, and what a slow or missing
// quality reading leaves out.

#include "app/services/quality/tunnel/tunnel_network_check.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/services/protocols/draxo_vpn_protocol.h"
#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/virtual_executor.h"
#include "testing/fakes/channels/fake_runner.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace async = toolkit::async;
using json::Json;
using testing::fakes::FakeRunner;
using testing::fakes::Reply;

// The core's quality reply as the runner passes it on.
std::string coreReply(std::int64_t linkDrops, std::int64_t carriers) {
  // The metrics travel as JSON text inside the JSON reply, so they are dumped separately. The link
  // drops and carriers that the check records stand beside them at the top level.
  const Json metrics{{"sessions", Json::array()}, {"transport", Json{{"tcp_retransmits", 0}}}};
  return Json{{"live", true}, {"metrics", metrics.dump()}, {"link_drops", linkDrops}, {"carriers", carriers}}.dump();
}

// Lets a check run against the fake runner and collects its records. A check reads the quality in
// begin(), may read it again in takeSnapshot(), and writes its record in finish(). Each step sees
// the reply set last, so a test replaces the reply between steps to tell which reading was used.
class TunnelNetworkCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The check takes no channel of its own; it reaches the runner through this static
    // configuration, which therefore has to be in place before begin().
    DraxoVPNProtocol::configure({&runner.appMessenger(), &clock});
    TunnelNetworkCheck::hooks().record = [this](Json props) { recorded.push_back(std::move(props)); };
  }
  // The hooks are static and the record hook captures this fixture, so they must be emptied before
  // the fixture goes away.
  void TearDown() override { TunnelNetworkCheck::hooks() = {}; }

  template <class T>
  T settle(const async::Future<T>& f) {
    // Stops as soon as the future is ready, so waiting adds no more virtual time than the reply
    // takes. That keeps check_after_s exact.
    executor.advanceUntil([&] { return f.isReady(); }, 10s);
    EXPECT_TRUE(f.isReady());
    return f.value();
  }
  void settle(const async::Future<void>& f) {
    executor.advanceUntil([&] { return f.isReady(); }, 10s);
    EXPECT_TRUE(f.isReady());
    // Has no result to return, but rethrows an error held by the future.
    f.value();
  }
  // Returns after the first quality reading has ended, so linkDropsAtStart() already holds its
  // final value.
  std::shared_ptr<TunnelNetworkCheck> begin(NetworkWakeReason reason, time::Duration asleep = 0s) {
    return settle(TunnelNetworkCheck::begin(NetworkWakeEvent{.reason = reason, .asleep = asleep}));
  }

  time::VirtualClock clock;
  async::VirtualExecutor executor{clock};
  async::Executor::Scope scope{executor};
  FakeRunner runner{executor};
  std::vector<Json> recorded;
};

TEST_F(TunnelNetworkCheckTest, AWakeIsRecordedOnceWithWhatTheVerdictSaw) {
  runner.draxo.setDefault("qualityMetrics", Reply::value(coreReply(4, 2)));
  const std::shared_ptr<TunnelNetworkCheck> check = begin(NetworkWakeReason::woke, 600s);
  EXPECT_EQ(check->trigger(), "wake");
  EXPECT_EQ(check->linkDropsAtStart(), 4);

  executor.advance(20s);
  check->noteStatus(true);
  // A status that was seen connected and then lost is what turns ne_status_changed true in the
  // record.
  check->noteStatus(false);  // the status left "connected" meanwhile
  // Drops went from 4 at the start to 9 here, which gives the delta of 5. Had finish() used the
  // later reply, it would have been 46 with one carrier.
  runner.draxo.setDefault("qualityMetrics", Reply::value(coreReply(9, 3)));
  settle(check->takeSnapshot());
  // The tunnel the verdict saw counts, not a later reading.
  runner.draxo.setDefault("qualityMetrics", Reply::value(coreReply(50, 1)));
  // The check time runs until finish(), not until the snapshot: 20 s + 2 s = 22 s.
  executor.advance(2s);
  settle(check->finish("reconnect", "korvel-draxo", "dead"));
  // A second finish() completes normally but adds no record and leaves the first result in place.
  settle(check->finish("none", "korvel-draxo", "alive"));

  ASSERT_EQ(recorded.size(), 1u) << "finished once";
  EXPECT_EQ(recorded[0], (Json{{"trigger", "wake"}, {"asleep_s", 600}, {"result", "dead"}, {"action", "reconnect"},
                               {"protocol", "korvel-draxo"}, {"platform", "windows"}, {"check_after_s", 22},
                               {"link_drops_delta", 5}, {"carriers", 3}, {"ne_status_changed", true}}));
  EXPECT_TRUE(check->finished());
  EXPECT_EQ(check->result(), "dead");
}

TEST_F(TunnelNetworkCheckTest, ASkippedCheckReadsTheQualityItselfAndLeavesOutWhatItLacks) {
  // No tunnel quality when the change is seen: the delta cannot be known.
  runner.draxo.setDefault("qualityMetrics", Reply::value(nullptr));
  const std::shared_ptr<TunnelNetworkCheck> check = begin(NetworkWakeReason::networkChanged);
  EXPECT_FALSE(check->linkDropsAtStart());
  runner.draxo.setDefault("qualityMetrics", Reply::value(coreReply(7, 2)));
  // There was no snapshot, so finish() reads the quality now. Carriers need just this reading and
  // are recorded; the drops delta also needs a starting value and is left out.
  settle(check->finish("none", "wireguard", "unknown", "connecting"));
  ASSERT_EQ(recorded.size(), 1u);
  // A change without sleep has no asleep_s, and the fourth argument of finish() appears as
  // skipped.
  EXPECT_EQ(recorded[0], (Json{{"trigger", "network_change"}, {"result", "unknown"}, {"action", "none"},
                               {"skipped", "connecting"}, {"protocol", "wireguard"}, {"platform", "windows"},
                               {"check_after_s", 0}, {"carriers", 2}, {"ne_status_changed", false}}));
}

TEST_F(TunnelNetworkCheckTest, ASlowSnapshotCountsOnlyWhenTheActionIsNoReconnect) {
  runner.draxo.setDefault("qualityMetrics", Reply::value(coreReply(1, 2)));
  // Both checks begin while the core still answers at once, so each has a starting value of 1 link
  // drop.
  const std::shared_ptr<TunnelNetworkCheck> reconnect = begin(NetworkWakeReason::networkChanged);
  const std::shared_ptr<TunnelNetworkCheck> none = begin(NetworkWakeReason::networkChanged);

  // The core answers after 1.5 s: past the snapshot's bound.
  runner.draxo.setDefault("qualityMetrics", Reply::after(1500ms, Reply::value(coreReply(3, 2))));
  // The snapshot gives up waiting before the 1.5 s reply and still completes, marked incomplete.
  // It does not fail, so the caller can go on to its action.
  settle(reconnect->takeSnapshot());
  ASSERT_TRUE(reconnect->snapshot());
  EXPECT_FALSE(reconnect->snapshot()->complete);
  settle(reconnect->finish("reconnect", "korvel-draxo", "dead"));
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_FALSE(recorded[0].contains("carriers")) << "a late reading may show the new tunnel";
  EXPECT_FALSE(recorded[0].contains("link_drops_delta"));

  // This snapshot is incomplete too, but without a reconnect the tunnel is still the same one.
  // finish() may therefore read again, and the delta is 6 - 1 = 5.
  settle(none->takeSnapshot());
  runner.draxo.setDefault("qualityMetrics", Reply::value(coreReply(6, 4)));
  settle(none->finish("none", "korvel-draxo", "alive"));
  ASSERT_EQ(recorded.size(), 2u);
  EXPECT_EQ(recorded[1]["carriers"], 4) << "read again";
  EXPECT_EQ(recorded[1]["link_drops_delta"], 5);

  // A runner without the method: nothing of the quality, and the check still records.
  runner.draxo.setDefault("qualityMetrics", Reply::notImplemented());
  // begin() also has to survive the missing method: it returns a usable check that has no starting
  // value.
  const std::shared_ptr<TunnelNetworkCheck> bare = begin(NetworkWakeReason::woke, 90s);
  settle(bare->finish("give_up", "korvel-draxo", "dead"));
  ASSERT_EQ(recorded.size(), 3u);
  EXPECT_EQ(recorded[2]["asleep_s"], 90);
  EXPECT_FALSE(recorded[2].contains("carriers"));
}

// Both calls return futures that are ready at once, with no executor run, and neither touches the
// channel.
TEST_F(TunnelNetworkCheckTest, TheNudgeStatisticsHaveNothingToDoHere) {
  EXPECT_TRUE(TunnelNetworkCheck::noteEvent().isReady());
  EXPECT_TRUE(TunnelNetworkCheck::reportWhileClosed().isReady());
  EXPECT_TRUE(recorded.empty());
  EXPECT_EQ(runner.draxo.callCount("qualityMetrics"), 0u);
}

}  // namespace
}  // namespace korvel::app
