// The server node watch on virtual time: the node lookups it makes (answered by the test
// backend's Draxo routes), the baseline it saves, the confirmation it waits for, what it does
// for a live and for an idle tunnel, how often it follows and how often it ticks.

#include "app/services/connection/watches/server_node_watch.h"

#include <gtest/gtest.h>

#include "app/services/connection/watches/tests/node_watch_fixture.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using toolkit::async::Future;
using toolkit::http::FakeReply;

class ServerNodeWatchTest : public testing::NodeWatchTest {};

TEST_F(ServerNodeWatchTest, ALookupThatFindsNoServiceQuietensItForHalfAnHourEvenForcedChecks) {
  struct Case {
    std::string name;
    std::string serviceId;
    std::optional<FakeReply> reply;  // none: the backend's own answer
    bool quietened;
  };
  const json::Json refusal = {{"status", "error"}, {"error_code", "bad_request"}};
  const std::vector<Case> cases = {
      {"backend_404", "svc-9", std::nullopt, true},  // not a service id the backend knows
      {"status_400", "43", FakeReply::json(400, refusal), true},
      {"status_500", "44", FakeReply::json(500, refusal), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.reply) routes["/services/" + c.serviceId + "/draxo/revision"] = *c.reply;
    const std::shared_ptr<ServerNodeWatch> watch = makeWatch();
    await(watch->check(c.serviceId, false, true));
    EXPECT_EQ(lookupsOf(c.serviceId), 1u);

    run(29min);
    await(watch->check(c.serviceId, false, true));
    EXPECT_EQ(lookupsOf(c.serviceId), c.quietened ? 1u : 2u);

    run(61s);
    await(watch->check(c.serviceId, false, true));
    EXPECT_EQ(lookupsOf(c.serviceId), c.quietened ? 2u : 3u) << "half an hour later it is asked again";
    EXPECT_FALSE(savedRecord()) << "nothing is a baseline";
  }
}

TEST_F(ServerNodeWatchTest, TheFirstCheckAfterAConnectSavesTheBackendsNodeUnlessTheTunnelRunsElsewhere) {
  struct Case {
    std::string name;
    std::optional<std::string> cachedHost;
    std::string cachedOwner = kOwner;
    bool mismatch;
  };
  const std::vector<Case> cases = {
      {"no_cached_profile", std::nullopt, kOwner, false},
      {"same_host", "127.0.0.1", kOwner, false},
      {"another_owners_profile", "198.51.100.9", "2002", false},
      {"other_host", "198.51.100.9", kOwner, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    drivers.controller.renew();
    lookups.clear();
    saveRecord(kService, "stale-node");
    if (c.cachedHost) cacheProfile(kService, *c.cachedHost, c.cachedOwner);
    const std::shared_ptr<ServerNodeWatch> watch = makeWatch();
    watch->noteConnected(kService);
    run(1s);
    EXPECT_EQ(lookupsOf(kService, false), 1u);
    EXPECT_EQ(watch->hostMismatch(kService), c.mismatch);
    if (!c.mismatch) {
      EXPECT_EQ(savedRecord(), record(kService, "node-1")) << "the backend's node is the baseline";
      run(30s);
      EXPECT_EQ(lookupsOf(kService, true), 0u) << "nothing to confirm";
      continue;
    }
    // The tunnel runs on a host that is not the node's: a change, confirmed and taken.
    EXPECT_FALSE(savedRecord()) << "the old baseline went with the connect";
    run(20s);
    EXPECT_EQ(lookupsOf(kService, true), 1u);
    EXPECT_EQ(savedRecord(), record(kService, "node-1"));
    EXPECT_FALSE(profileCached(kService)) << "no tunnel of it is live: the cached profile goes";

    // Later connects skip the comparison: the backend's node is the baseline at once.
    cacheProfile(kService, *c.cachedHost);
    watch->noteConnected(kService);
    run(30s);
    EXPECT_EQ(lookupsOf(kService, false), 2u);
    EXPECT_EQ(lookupsOf(kService, true), 1u);
    EXPECT_EQ(savedRecord(), record(kService, "node-1"));
    EXPECT_TRUE(profileCached(kService));
  }
}

TEST_F(ServerNodeWatchTest, AChangedNodeIsTakenOnlyOnceAFreshLookupTwentySecondsLaterConfirmsIt) {
  struct Case {
    std::string name;
    std::string nodeAtConfirmation;
    bool taken;
  };
  const std::vector<Case> cases = {
      {"confirmed", "node-2", true},
      {"moved_back", "node-1", false},
      {"moved_again", "node-3", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lookups.clear();
    saveRecord(kService, "node-1");
    cacheProfile(kService, "127.0.0.1");
    draxo.setNode(kService, "node-2", "127.0.0.1");
    const std::shared_ptr<ServerNodeWatch> watch = makeWatch();
    const Future<void> checking = watch->check(kService, false, true);
    run(19s);
    EXPECT_FALSE(checking.isReady());
    EXPECT_TRUE(watch->busy());
    EXPECT_EQ(lookupsOf(kService, true), 0u);
    EXPECT_TRUE(profileCached(kService));
    draxo.setNode(kService, c.nodeAtConfirmation, "127.0.0.1");
    run(1s);
    EXPECT_TRUE(checking.isReady());
    EXPECT_FALSE(watch->busy());
    EXPECT_EQ(lookupsOf(kService, true), 1u) << "the confirmation asks for a fresh answer";
    // No tunnel of the service is live: a confirmed change only drops the cached profile.
    EXPECT_EQ(savedRecord(), record(kService, c.taken ? "node-2" : "node-1"));
    EXPECT_EQ(profileCached(kService), !c.taken);
    EXPECT_EQ(tracesWith("server node change on"), 0u) << "nothing live is followed";
  }
}

TEST_F(ServerNodeWatchTest, AChangeWhileAnotherServiceRunsOnlyDropsTheCachedProfile) {
  runDraxoTunnel("7");
  saveRecord(kService, "node-1");
  cacheProfile(kService, "127.0.0.1");
  draxo.setNode(kService, "node-2", "127.0.0.1");
  const std::shared_ptr<ServerNodeWatch> watch = makeWatch();
  await(watch->check(kService, false, true));
  EXPECT_EQ(savedRecord(), record(kService, "node-2"));
  EXPECT_FALSE(profileCached(kService));
  EXPECT_EQ(tracesWith("server node change on"), 0u);
  EXPECT_EQ(runner.draxo.callCount("renew"), 0u);
}

TEST_F(ServerNodeWatchTest, ANodeThatCouldNotBeFollowedThreeTimesWaitsForTheBackendToNameAnother) {
  runDraxoTunnel(kService);
  saveRecord(kService, "node-1");
  draxo.setNode(kService, "node-2", "127.0.0.1");
  const std::shared_ptr<ServerNodeWatch> watch = makeWatch();
  for (int i = 1; i <= 4; ++i) {
    SCOPED_TRACE(i);
    await(watch->check(kService, false, true));
    EXPECT_EQ(watch->pendingNode(), "node-2");
    EXPECT_EQ(watch->pendingFollows(), std::min(i, 3));
  }
  // Each follow tried the in-place switch, which has no running profile to renew here, then
  // the reconnect; neither took the tunnel over, so the baseline stays.
  EXPECT_EQ(tracesWith("server node change on 42: switching in place"), 3u);
  EXPECT_EQ(tracesWith("server node change on 42: reconnecting"), 3u);
  EXPECT_EQ(lookupsOf(kService, true), 3u) << "the fourth check gave up before confirming";
  EXPECT_EQ(savedRecord(), record(kService, "node-1"));

  draxo.setNode(kService, "node-3", "127.0.0.1");
  await(watch->check(kService, false, true));
  EXPECT_EQ(tracesWith("server node change on 42: switching in place"), 4u);
  EXPECT_EQ(watch->pendingNode(), "node-3");
  EXPECT_EQ(watch->pendingFollows(), 1);
}

TEST_F(ServerNodeWatchTest, ChecksStandBackWhileTheReconnectHoldHoldsTheAppsTraffic) {
  const std::shared_ptr<ServerNodeWatch> watch = makeWatch();
  const int gate = ReconnectHold::openAppGate();
  ASSERT_TRUE(ReconnectHold::holdingAppTraffic());
  await(watch->check(kService, false, true));
  EXPECT_EQ(lookupsOf(kService), 0u);
  ReconnectHold::closeAppGate(gate);
  await(watch->check(kService, false, true));
  EXPECT_EQ(lookupsOf(kService), 1u);
}

TEST_F(ServerNodeWatchTest, ChecksThatAreNotForcedAndServicesListsKeepTheirPace) {
  const std::shared_ptr<ServerNodeWatch> watch = makeWatch();
  await(watch->check(kService));
  run(119s);
  await(watch->check(kService));
  watch->observe(kService);
  run(0s);
  EXPECT_EQ(lookupsOf(kService), 1u) << "less than 120 s after the last check";
  run(1s);
  watch->observe(kService);
  run(1s);
  EXPECT_EQ(lookupsOf(kService), 2u);

  // Without an active service, a list looks at the saved record's service every 10 minutes.
  ASSERT_EQ(savedRecord(), record(kService, "node-1"));
  run(300s);
  watch->observe(std::nullopt);
  run(1s);
  EXPECT_EQ(lookupsOf(kService), 2u);
  run(300s);
  watch->observe(std::nullopt);
  run(1s);
  EXPECT_EQ(lookupsOf(kService), 3u);

  // A record saved for another owner is nobody's here.
  saveRecord(kService, "node-1", "2002");
  run(600s);
  watch->observe(std::nullopt);
  run(1s);
  EXPECT_EQ(lookupsOf(kService), 3u);
}

TEST_F(ServerNodeWatchTest, TicksOfALiveTunnelCheckEveryTwoMinutesAndInTheBackgroundEveryTenAtMost) {
  struct Case {
    std::string name;
    toolkit::ui::AppLifecycleState state;
    std::size_t lookups;  // in 20 minutes after the connect's own
  };
  const std::vector<Case> cases = {
      {"foreground", toolkit::ui::AppLifecycleState::resumed, 10},
      {"hidden", toolkit::ui::AppLifecycleState::hidden, 2},
      {"paused", toolkit::ui::AppLifecycleState::paused, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    drivers.controller.renew();
    lookups.clear();
    toolkit::ui::WidgetsBinding binding(executor);
    toolkit::ui::WidgetsBinding::CurrentScope current(binding);
    binding.handleAppLifecycleStateChanged(c.state);
    runDraxoTunnel(kService);
    const std::shared_ptr<ServerNodeWatch> watch = makeWatch();
    watch->noteConnected(kService);
    run(1s);
    ASSERT_EQ(lookupsOf(kService), 1u);
    run(20min);
    EXPECT_EQ(lookupsOf(kService), 1u + c.lookups);
    EXPECT_TRUE(watch->ticking());

    // Without a live tunnel of the service a tick asks nothing.
    MyVPN::state().activeServiceId = "7";
    run(20min);
    EXPECT_EQ(lookupsOf(kService), 1u + c.lookups);
  }
}

TEST_F(ServerNodeWatchTest, AWatchSwitchedOffDoesNothing) {
  ServerNodeWatch::enabled = false;
  const std::shared_ptr<ServerNodeWatch> watch = makeWatch();
  watch->noteConnected(kService);
  watch->observe(kService);
  await(watch->check(kService, true, true));
  run(10min);
  EXPECT_EQ(lookupsOf(kService), 0u);
  EXPECT_FALSE(watch->ticking());
}

}  // namespace
}  // namespace korvel::app
