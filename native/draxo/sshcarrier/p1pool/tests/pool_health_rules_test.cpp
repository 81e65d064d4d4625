// The pure rules under the pool's health and carrier choice: the kernel judge over sample
// sequences, the attempt budget, the carrier order and the jitter of waits.

#include "native/draxo/sshcarrier/p1pool/carrier_order.h"
#include "native/draxo/pools/health/kernel_judge.h"
#include "native/draxo/pools/health/pool_health.h"
#include "native/draxo/pools/jitter.h"
#include "native/draxo/sshcarrier/p1pool/tests/scripted_carriers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvel::core::pools {
namespace {

using namespace std::chrono_literals;

struct judgeStep {
  // Milliseconds after the start of the sequence, not after the previous step.
  int atMs;
  tcpSample sample;
  // The verdict expected from the update with this very sample.
  bool stalled;
};

struct judgeCase {
  std::string name;
  std::vector<judgeStep> steps;
};

// Byte, loss and episode figures are running totals, so a step that repeats a number means nothing
// happened since the one before. The defaults describe a 200 ms path without back-off or
// time-outs.
tcpSample sample(std::uint64_t rx, std::uint64_t acked, std::uint64_t retrans, std::uint64_t inflight,
                 std::uint32_t rttMS = 200, std::uint32_t backoff = 0, std::uint64_t rtoEpisodes = 0) {
  tcpSample s;
  s.rxBytes = rx;
  s.ackedBytes = acked;
  s.retrans = retrans;
  s.inflight = inflight;
  s.rttMS = rttMS;
  s.backoff = backoff;
  s.rtoEpisodes = rtoEpisodes;
  return s;
}

class KernelJudgeTest : public ::testing::TestWithParam<judgeCase> {};

TEST_P(KernelJudgeTest, VerdictAfterEachSample) {
  // One judge sees the whole sequence, because each verdict depends on the samples before it.
  kernelJudge judge;
  const time::MonoTime origin{std::chrono::seconds(100)};
  for (const auto& step : GetParam().steps) {
    EXPECT_EQ(judge.update(step.sample, origin + std::chrono::milliseconds(step.atMs)), step.stalled)
        << "at " << step.atMs << " ms";
  }
  // The judge keeps the newest sample whatever the verdict was.
  EXPECT_EQ(judge.last, GetParam().steps.back().sample);
}

// In the last case the back-off stalls at 100 ms. At 500 ms the back-off is gone, but no byte has
// moved and 10 are still in flight, so the stall stays; at 900 ms nothing is in flight and it
// clears. In the case where bytes move, every rise in losses comes with a rise in received bytes,
// so the hold never runs out.
INSTANTIATE_TEST_SUITE_P(
    Sequences, KernelJudgeTest,
    ::testing::Values(
        // Hold is twice the 200 ms round trip: the stall needs 400 ms since the last progress;
        // it clears 300 ms after the last assertion once bytes move again.
        judgeCase{"losses_without_progress_stall_after_the_hold",
                  {{0, sample(100, 100, 0, 0), false},
                   {100, sample(100, 100, 10, 50), false},
                   {300, sample(100, 100, 20, 50), false},
                   {400, sample(100, 100, 20, 50), true},
                   {500, sample(200, 100, 20, 50), true},
                   {700, sample(300, 100, 20, 50), false}}},
        judgeCase{"a_back_off_of_two_stalls_at_once",
                  {{0, sample(100, 100, 0, 10), false}, {100, sample(100, 100, 0, 10, 200, 2), true}}},
        judgeCase{"time_out_episodes_count_as_losses",
                  {{0, sample(100, 100, 0, 10, 50), false},
                   {100, sample(100, 100, 0, 10, 50, 0, 1), false},
                   {300, sample(100, 100, 0, 10, 50, 0, 1), true}}},
        judgeCase{"losses_with_nothing_in_flight_never_stall",
                  {{0, sample(100, 100, 0, 0), false},
                   {200, sample(100, 100, 10, 0), false},
                   {900, sample(100, 100, 20, 0), false}}},
        judgeCase{"losses_while_bytes_move_never_stall",
                  {{0, sample(100, 100, 0, 10), false},
                   {300, sample(200, 100, 10, 10), false},
                   {600, sample(300, 200, 20, 10), false},
                   {900, sample(400, 300, 30, 10), false}}},
        judgeCase{"a_stall_holds_while_nothing_moves",
                  {{0, sample(100, 100, 0, 10), false},
                   {100, sample(100, 100, 0, 10, 200, 3), true},
                   {500, sample(100, 100, 0, 10), true},
                   {900, sample(100, 100, 0, 0), false}}}),
    [](const auto& info) { return info.param.name; });

struct budgetCase {
  std::string name;
  // Zero stands for a path not measured yet.
  time::Duration srtt;
  time::Duration budget;
};

class AttemptBudgetTest : public ::testing::TestWithParam<budgetCase> {};

TEST_P(AttemptBudgetTest, FourSmoothedRoundTripsAndAMarginWithinFloorAndCeiling) {
  // Only the smoothed round trip is set, so the expected budgets follow from it alone.
  carrierState state(0, nullptr);
  state.srtt = GetParam().srtt;
  EXPECT_EQ(poolHealth::attemptBudget(&state), GetParam().budget);
}

// The margin is 250 ms: 300 ms gives 4 × 300 + 250 = 1450 ms. 100 ms gives 650 ms and is raised to
// 750 ms; 800 ms gives 3450 ms and is cut to 3 s. An unmeasured path gets the full 3 s and not the
// floor that the formula would lead to.
INSTANTIATE_TEST_SUITE_P(Budgets, AttemptBudgetTest,
                         ::testing::Values(budgetCase{"no_round_trip_yet", 0ms, 3s},
                                           budgetCase{"fast_path_takes_the_floor", 50ms, 750ms},
                                           budgetCase{"below_the_floor_is_raised", 100ms, 750ms},
                                           budgetCase{"between", 300ms, 1450ms},
                                           budgetCase{"slow_path_takes_the_ceiling", 800ms, 3s}),
                         [](const auto& info) { return info.param.name; });

// A missing state is treated like a path without a measurement.
TEST(AttemptBudget, NoStateTakesTheCeiling) { EXPECT_EQ(poolHealth::attemptBudget(nullptr), 3s); }

struct orderCase {
  std::string name;
  std::vector<orderFacts> facts;
  // Where the rotation starts; it is reduced by the size of each group and may be negative.
  std::int64_t offset;
  // Drained carriers are set apart only when this is on.
  bool parking;
  // Turns the grouping off, so stalled and detached carriers keep their place in the rotation.
  bool noSteer;
  // Positions in facts, first choice first. Every carrier appears exactly once; a bad one is moved
  // back, not dropped.
  std::vector<std::size_t> order;
};

// The flags are, in order: attached, stalled, drained.
constexpr orderFacts healthy{true, false, false};
constexpr orderFacts stalled{true, true, false};
constexpr orderFacts detached{false, false, false};
constexpr orderFacts drained{true, false, true};
constexpr orderFacts drainedStalled{true, true, true};

class CarrierOrderTest : public ::testing::TestWithParam<orderCase> {};

TEST_P(CarrierOrderTest, Order) {
  const auto& c = GetParam();
  EXPECT_EQ(carrierOrder(c.facts, c.offset, c.parking, c.noSteer), c.order);
}

// Each group turns by the offset modulo its own size. With healthy carriers 0, 2, 4, stalled 1, 3
// and offset 4, the healthy group turns by 4 mod 3 = 1 to 2, 4, 0 and the stalled one by 4 mod 2 =
// 0 to 1, 3. Under parking the drained group 0, 3 turns by 1 to 3, 0, with its stalled flag
// ignored.
INSTANTIATE_TEST_SUITE_P(
    Orders, CarrierOrderTest,
    ::testing::Values(
        orderCase{"none", {}, 1, false, false, {}},
        orderCase{"one_stalled_session_is_still_the_choice", {stalled}, 5, false, false, {0}},
        // A healthy, B stalled, C healthy, D detached at offset 1: C, A, B, D.
        orderCase{"healthy_then_stalled_then_detached", {healthy, stalled, healthy, detached}, 1, false, false,
                  {2, 0, 1, 3}},
        orderCase{"each_group_rotates", {healthy, stalled, healthy, stalled, healthy}, 4, false, false,
                  {2, 4, 0, 1, 3}},
        orderCase{"no_steering_is_a_plain_rotation", {healthy, stalled, healthy, detached}, 1, false, true,
                  {1, 2, 3, 0}},
        orderCase{"a_negative_offset_counts_by_its_size", {healthy, healthy, healthy}, -1, false, false, {1, 2, 0}},
        orderCase{"parking_puts_drained_carriers_last", {drained, stalled, healthy, drainedStalled}, 1, true, false,
                  {2, 1, 3, 0}},
        orderCase{"only_drained_carriers_rotate", {drained, drainedStalled, drained}, 2, true, false, {2, 0, 1}},
        orderCase{"drained_flags_without_parking_are_ignored", {drained, healthy}, 0, false, false, {0, 1}}),
    [](const auto& info) { return info.param.name; });

TEST(Jitter, StaysWithinAQuarterEitherWayAndSpansIt) {
  // A source of zero bytes gives the lowest factor, 0.75, so 8 s becomes exactly 6 s.
  testing::FixedRandom low(0x00);
  EXPECT_EQ(jittered(8s, low), 6s);
  // Zero and negative waits come back unchanged; scaling -1 s would have given -750 ms.
  EXPECT_EQ(jittered(0s, low), 0s);
  EXPECT_EQ(jittered(-1s, low), -1s);
  // Both start outside the possible range, so the first draw replaces them.
  time::Duration least = 8s, most = 0s;
  // The two ends checked after the loop are each 25 ms of a 250 ms span, so 2000 evenly spread
  // draws miss one with practically no chance, although the source is truly random.
  for (int i = 0; i < 2000; ++i) {
    const time::Duration d = jittered(500ms, crypto::defaultRandomSource());
    ASSERT_GE(d, 375ms);
    ASSERT_LE(d, 625ms);
    least = std::min(least, d);
    most = std::max(most, d);
  }
  EXPECT_LT(least, 400ms);
  EXPECT_GT(most, 600ms);
}

}  // namespace
}  // namespace korvel::core::pools
