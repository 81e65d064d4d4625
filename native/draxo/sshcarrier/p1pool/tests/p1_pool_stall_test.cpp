// Carrier health of the protocol-1 pool over scripted carriers on virtual time: stalls from
// ping state and kernel statistics, the choice around stalled carriers, replacement after
// 4 s / 2.5 s / 1.5 s, the end of a stall, idle clearing and the attempt guard.

#include "native/draxo/sshcarrier/p1pool/p1_pool.h"

#include "native/draxo/sshcarrier/p1pool/tests/scripted_carriers.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace korvel::core::pools {
namespace {

using namespace std::chrono_literals;
using runtime::Error;

class PoolStallTest : public testing::ScriptedPoolTest {
 protected:
  // Two carriers, each carrying one flow, so the health pass is active.
  void startTwoBusy() {
    startPool(2);
    clock.advance(200ms);
    ASSERT_EQ(pool->Count(), 2u);
    ASSERT_TRUE(openKept());
    ASSERT_TRUE(openKept());
  }
  bool stalled(int slot) { return pool->isStalled(script->sessions[slot]); }
  int opens(int slot) { return script->node(slot)->state->opens; }
  json::Json row(int slot) {
    const json::Json snap = pool->healthSnapshot();
    for (const auto& r : snap["carriers"]) {
      if (r["slot"] == slot) return r;
    }
    return {};
  }
  // Waits for slot's stall and answers when it began.
  time::MonoTime awaitStall(int slot, time::Duration limit) {
    EXPECT_TRUE(advanceUntil([&] { return stalled(slot); }, limit)) << "slot " << slot << " never stalled";
    return rt.now();
  }
};

TEST_F(PoolStallTest, AnOverdueCarrierBesideALiveOneStallsIsAvoidedAndReplacedAfterFourSeconds) {
  startTwoBusy();
  const time::MonoTime quiet = rt.now();
  script->node(0)->silence();
  const time::MonoTime began = awaitStall(0, 2s);
  // Quiet for 250 ms, probed within 500 ms of the last probe, then overdue once the ping
  // waited 400 ms.
  EXPECT_LE(began - quiet, 1500ms);
  EXPECT_FALSE(stalled(1));

  for (int i = 0; i < 3; ++i) ASSERT_TRUE(openKept());
  EXPECT_EQ(opens(0), 1);
  EXPECT_EQ(opens(1), 4);

  const json::Json snap = pool->healthSnapshot();
  EXPECT_EQ(snap["stall_count"], 1);
  EXPECT_EQ(snap["rehomed_flows"], 0);
  EXPECT_EQ(row(0)["stalled"], true);
  EXPECT_EQ(row(0)["stalls"], 1);
  EXPECT_EQ(row(1)["stalled"], false);
  EXPECT_NE(pool->StatusWithStalls().find("2/2 stalls=1 stall_max=0ms rehomed=0 stalled_now=0"), std::string::npos)
      << pool->StatusWithStalls();

  clock.advance(began + 3800ms - rt.now());
  EXPECT_EQ(script->carriers[0], 1);
  EXPECT_TRUE(advanceUntil([&] { return script->carriers[0] == 2; }, 400ms));
  EXPECT_EQ(script->carriers[1], 1);
  clock.advance(10ms);
  EXPECT_EQ(pool->Count(), 2u);
  EXPECT_FALSE(stalled(0));  // the new carrier of slot 0
}

TEST_F(PoolStallTest, APongAfterTheStallBeganEndsItAndItsLengthIsRecorded) {
  startTwoBusy();
  script->node(0)->silence();
  awaitStall(0, 2s);
  clock.advance(1s);
  script->node(0)->speak();
  EXPECT_TRUE(advanceUntil([&] { return !stalled(0); }, 300ms));
  const json::Json snap = pool->healthSnapshot();
  EXPECT_EQ(snap["stall_count"], 1);
  EXPECT_GE(snap["stall_total_ms"].get<int>(), 1000);
  EXPECT_LE(snap["stall_total_ms"].get<int>(), 1300);
  EXPECT_EQ(snap["stall_max_ms"], snap["stall_total_ms"]);
  EXPECT_EQ(script->carriers[0], 1);
  EXPECT_EQ(pool->StatusWithStalls().find("stalled_now"), std::string::npos);
}

TEST_F(PoolStallTest, ACarrierThatStalledTwiceIsReplacedAfterOneAndAHalfSeconds) {
  startTwoBusy();
  // Each late pong raises the smoothed round trip, and with it the time a ping may wait.
  for (int round = 0; round < 2; ++round) {
    script->node(0)->silence();
    awaitStall(0, 10s);
    clock.advance(500ms);
    script->node(0)->speak();
    ASSERT_TRUE(advanceUntil([&] { return !stalled(0); }, 300ms));
    clock.advance(1s);
  }
  script->node(0)->silence();
  const time::MonoTime began = awaitStall(0, 10s);
  EXPECT_EQ(row(0)["stalls"], 3);
  clock.advance(began + 1400ms - rt.now());
  EXPECT_EQ(script->carriers[0], 1);
  EXPECT_TRUE(advanceUntil([&] { return script->carriers[0] == 2; }, 300ms));
}

TEST_F(PoolStallTest, WhenEveryCarrierIsSilentEachStallsAfterTwoAndAHalfSecondsAndAllGoTogether) {
  startTwoBusy();
  const time::MonoTime quiet = rt.now();
  script->node(0)->silence();
  script->node(1)->silence();
  // No sibling proves the path: nothing stalls on an overdue ping alone.
  clock.advance(2s);
  EXPECT_FALSE(stalled(0));
  EXPECT_FALSE(stalled(1));
  ASSERT_TRUE(advanceUntil([&] { return stalled(0) && stalled(1); }, 2s));
  const time::MonoTime began = rt.now();
  EXPECT_GE(began - quiet, 2500ms);
  clock.advance(began + 2300ms - rt.now());
  EXPECT_EQ(script->carriers[0] + script->carriers[1], 2);
  ASSERT_TRUE(advanceUntil([&] { return script->carriers[0] == 2 && script->carriers[1] == 2; }, 500ms));
  // Both in the same pass.
  const auto n = script->dialTimes.size();
  EXPECT_EQ(script->dialTimes[n - 1], script->dialTimes[n - 2]);
}

// The kernel's statistics stall a carrier whose session still answers; the verdict holds
// for every session of that carrier, and they go together.
TEST_F(PoolStallTest, AKernelStallOnOneSessionOfACarrierHoldsForAllOfItsSessions) {
  std::map<const runtime::Conn*, tcpSample> samples;
  sampler = [&samples](runtime::Conn& conn) -> std::optional<tcpSample> {
    auto it = samples.find(&conn);
    if (it == samples.end()) return std::nullopt;
    return it->second;
  };
  script->sessionsPerCarrier = 2;
  startPool(2);
  clock.advance(200ms);
  ASSERT_EQ(pool->Count(), 4u);
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(openKept());
  // An idle pool looks once a second; with flows, every 150 ms.
  clock.advance(1s);
  const runtime::Conn* lossy = script->raws[0][1].get();
  tcpSample s;
  s.inflight = 4000;
  samples[lossy] = s;
  clock.advance(300ms);
  EXPECT_FALSE(stalled(0));
  s.backoff = 2;
  samples[lossy] = s;
  const time::MonoTime began = awaitStall(0, 300ms);
  const json::Json snap = pool->healthSnapshot();
  int slot0Stalled = 0;
  for (const auto& r : snap["carriers"]) {
    if (r["slot"] == 0 && r["stalled"] == true) slot0Stalled++;
    if (r["slot"] == 1) {
      EXPECT_EQ(r["stalled"], false);
    }
  }
  EXPECT_EQ(slot0Stalled, 2);
  EXPECT_EQ(snap["carriers"][0]["slot"], 0);
  EXPECT_EQ(snap["carriers"][3]["slot"], 1);
  clock.advance(began + 3800ms - rt.now());
  EXPECT_EQ(script->carriers[0], 1);
  ASSERT_TRUE(advanceUntil([&] { return script->carriers[0] == 2; }, 400ms));
  clock.advance(10ms);
  EXPECT_EQ(pool->Count(), 4u);
}

struct guardCase {
  std::string name;
  int slots;
  // The first-tried carrier stays silent (else it answers pings and opens after a delay).
  bool silent;
  time::Duration openDelay;
  // When the open answers, and whether it opened.
  time::Duration answeredAt;
  bool opened;
};

class PoolGuardTest : public PoolStallTest, public ::testing::WithParamInterface<guardCase> {};

TEST_P(PoolGuardTest, AnOpenOnASilentCarrierIsCancelledAfterTheBudgetAndOneUnansweredProbe) {
  const auto& c = GetParam();
  startPool(c.slots);
  clock.advance(200ms);
  // The first flow tries the last slot first.
  const int first = c.slots - 1;
  if (c.silent) script->node(first)->silence();
  script->node(first)->state->openDelay = c.openDelay;
  const time::MonoTime asked = rt.now();
  auto got = dial("tcp", "192.0.2.30:443");
  ASSERT_TRUE(advanceUntil([&] { return got.ready(); }, 6s));
  EXPECT_GE(rt.now() - asked, c.answeredAt - 20ms);
  EXPECT_LE(rt.now() - asked, c.answeredAt + 200ms);
  ASSERT_TRUE(got.value());
  EXPECT_EQ(static_cast<bool>(*got.value()), c.opened) << (*got.value() ? Error() : got.value()->error());
  if (*got.value()) kept.push_back(**got.value());
  EXPECT_EQ(stalled(first), c.silent);
}

// No round trip measured yet: the budget is 3 s, then a probe and 1 s more.
INSTANTIATE_TEST_SUITE_P(
    Carriers, PoolGuardTest,
    ::testing::Values(guardCase{"silent_and_alone", 1, true, 0ms, 4s, false},
                      guardCase{"silent_then_the_next_carrier", 2, true, 0ms, 4s, true},
                      guardCase{"slow_but_answering", 1, false, 4500ms, 4500ms, true}),
    [](const auto& info) { return info.param.name; });

// A stall of a carrier that carries nothing says nothing about the path: an idle pass
// clears it without adding to the stall time, and the next pass comes a second later.
TEST_F(PoolStallTest, AnIdlePassClearsStallsWithoutRecordingThem) {
  startPool(1);
  poolHealth health(rt, {});
  auto state = std::make_shared<carrierState>(0, script->sessions[0]);
  health.enterStall(*state, rt.now());
  clock.advance(2s);
  EXPECT_EQ(health.pass({state}, rt.now()), healthIdleTick);
  EXPECT_FALSE(state->flag.load());
  EXPECT_EQ(health.stall().count.load(), 1u);
  EXPECT_EQ(health.stall().totalMS.load(), 0u);
  EXPECT_EQ(health.stall().maxMS.load(), 0u);
  EXPECT_EQ(state->stallTotal, time::Duration::zero());
  EXPECT_EQ(health.pass({}, rt.now()), healthIdleTick);
}

TEST_F(PoolStallTest, APoolThatNeverStalledHasNoStallSummary) {
  startTwoBusy();
  clock.advance(5s);
  EXPECT_EQ(pool->StatusWithStalls(), "2/2");
  const json::Json snap = pool->healthSnapshot();
  const std::string head = R"({"stall_count":0,"stall_total_ms":0,"stall_max_ms":0,"rehomed_flows":0,)"
                           R"("hedged_dns":0,"hedge_wins":0,"carriers":[{"slot":0,)";
  EXPECT_EQ(snap.dump().rfind(head, 0), 0u) << snap.dump();
  const json::Json r = row(0);
  std::vector<std::string> keys;
  for (auto it = r.begin(); it != r.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"slot", "stalled", "stalls", "stall_ms", "stall_max_ms", "rtt_ms",
                                            "srtt_ms", "ping_wait_ms", "kernel_retrans", "kernel_rto_episodes",
                                            "kernel_backoff", "kernel_inflight", "kernel_rtt_ms", "kernel_rto_ms"}));
}

}  // namespace
}  // namespace korvel::core::pools
