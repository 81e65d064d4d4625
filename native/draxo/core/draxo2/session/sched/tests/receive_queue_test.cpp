#include "native/draxo/core/draxo2/session/receive_queue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <vector>

namespace korvel::core::draxo2 {
namespace {

using namespace std::chrono_literals;

constexpr std::int64_t kDataBudget = 8126464;  // an 8 MiB connection window less the control reserve
const time::MonoTime kStart{std::chrono::hours(1)};

struct step {
  time::Duration at;                    // since the first advertisement
  std::uint64_t received;               // session bytes received so far
  std::optional<time::Duration> delay;  // fresh queueing delay, if any
  std::int64_t want;                    // the budget answered
};

// One receiver at 1,000,000 bytes a second over a path of 50 ms: the target is
// 2 × 1 MB/s × 100 ms = 200,000 bytes, raised to the 262,144 floor; a clear access queue
// grows it by a quarter per sampled second; a probe that does not lift the rate by a
// tenth within 3 s is withdrawn and growth pauses for 3 s.
TEST(ReceiveQueueController, GrowsOnClearQueueAndWithdrawsAProbeThatDidNotPay) {
  const std::vector<step> steps{
      {0s, 0, std::nullopt, kDataBudget},                   // first call: sampling starts
      {500ms, 500000, 10ms, kDataBudget},                   // first second: rests
      {1s, 1000000, std::nullopt, 262144},                  // sampled, no fresh delay: the target
      {2s, 2000000, 10ms, 262144 + 65536},                  // probe starts, a quarter more
      {3s, 3000000, 10ms, 327680 + 81920},
      {3500ms, 3500000, 10ms, 409600},                      // no sample within the second: unchanged
      {4s, 4000000, 10ms, 409600 + 102400},
      {5s, 5000000, 10ms, 262144},                          // 3 s of probing, rate flat: withdrawn
      {6s, 6000000, 10ms, 262144},                          // growth suspended until 8 s
      {8s, 8000000, 10ms, 262144 + 65536},                  // a new probe
  };
  receiveQueueController rq;
  for (const auto& s : steps) {
    SCOPED_TRACE(std::chrono::duration_cast<std::chrono::milliseconds>(s.at).count());
    EXPECT_EQ(rq.budget(kStart + s.at, s.received, {50ms, s.delay}, kDataBudget, 0), s.want);
  }
  EXPECT_EQ(rq.started, kStart);
  EXPECT_DOUBLE_EQ(rq.rate, 1000000);
}

// A probe whose rate rose by at least a tenth keeps going: a new probe period begins.
TEST(ReceiveQueueController, AProbeThatPaidStartsANewPeriod) {
  receiveQueueController rq;
  rq.budget(kStart, 0, {50ms, std::nullopt}, kDataBudget, 0);
  rq.budget(kStart + 1s, 400000, {50ms, 10ms}, kDataBudget, 0);  // probe starts at rate 400,000
  EXPECT_EQ(rq.probeAt, kStart + 1s);
  std::uint64_t received = 400000;
  for (int sec = 2; sec <= 4; ++sec) {
    received += 1600000;  // the rate climbs: 1,000,000, then 1,300,000, 1,450,000
    rq.budget(kStart + std::chrono::seconds(sec), received, {50ms, 10ms}, kDataBudget, 0);
  }
  EXPECT_EQ(rq.probeAt, kStart + 4s);
  EXPECT_DOUBLE_EQ(rq.probeRate, 1450000);
  EXPECT_EQ(rq.probeAfter, time::MonoTime{});
}

TEST(ReceiveQueueController, BacksOffOnQueueingDelayButNotBelowTarget) {
  struct tc {
    const char* name;
    std::int64_t network;
    std::int64_t want;
  };
  for (const auto& c : std::vector<tc>{{"halved", 1000000, 500000}, {"held at target", 400000, 262144}}) {
    SCOPED_TRACE(c.name);
    receiveQueueController rq;
    rq.budget(kStart, 0, {50ms, std::nullopt}, kDataBudget, 0);
    rq.budget(kStart + 1s, 1000000, {50ms, std::nullopt}, kDataBudget, 0);
    rq.network = c.network;
    rq.probeAt = kStart + 1s;
    EXPECT_EQ(rq.budget(kStart + 2s, 2000000, {50ms, 250ms}, kDataBudget, 0), c.want);
    EXPECT_EQ(rq.probeAt, time::MonoTime{});
    EXPECT_EQ(rq.probeAfter, kStart + 5s);
    // A clear queue does not grow the budget while the back-off lasts.
    EXPECT_EQ(rq.budget(kStart + 3s, 3000000, {50ms, 5ms}, kDataBudget, 0), c.want);
  }
}

TEST(ReceiveQueueController, RestsWhereTheAccessQueueIsNotTheLimit) {
  struct tc {
    const char* name;
    std::uint64_t perSecond;  // received each second
    std::optional<time::Duration> rtt;
  };
  const std::vector<tc> cases{
      {"at 2 MiB/s", 2097152, 50ms},
      {"nothing received", 0, 50ms},
      {"under a sample's worth", 16383, 50ms},
      {"no carrier with a round trip", 1000000, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    receiveQueueController rq;
    for (int sec = 0; sec <= 3; ++sec) {
      EXPECT_EQ(rq.budget(kStart + std::chrono::seconds(sec), c.perSecond * sec, {c.rtt, 10ms}, kDataBudget, 0),
                kDataBudget);
    }
    EXPECT_EQ(rq.network, 0);
  }
}

// The budget is the network allowance plus what the reader has not yet taken, within the
// whole data budget; the allowance itself never exceeds it.
TEST(ReceiveQueueController, AddsUnreadDataWithinTheDataBudget) {
  struct tc {
    std::int64_t dataBudget;
    std::int64_t held;
    std::int64_t want;
  };
  for (const auto& c : std::vector<tc>{{kDataBudget, 100000, 362144},
                                       {kDataBudget, -5, 262144},
                                       {300000, 100000, 300000},
                                       {200000, 0, 200000}}) {
    SCOPED_TRACE(c.dataBudget);
    SCOPED_TRACE(c.held);
    receiveQueueController rq;
    rq.budget(kStart, 0, {50ms, std::nullopt}, c.dataBudget, c.held);
    EXPECT_EQ(rq.budget(kStart + 1s, 1000000, {50ms, std::nullopt}, c.dataBudget, c.held), c.want);
    EXPECT_LE(rq.network, c.dataBudget);
  }
}

}  // namespace
}  // namespace korvel::core::draxo2
