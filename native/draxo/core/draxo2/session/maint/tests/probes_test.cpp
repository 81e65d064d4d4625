#include <gtest/gtest.h>

#include "lib/crypto/big_endian.h"
#include "native/draxo/core/draxo2/session/maint/tests/maint_bench.h"

namespace korvel::core::draxo2 {
namespace {

using namespace testing;

struct ProbesTest : ::testing::Test, MaintBench {
  void runProbes() {
    std::lock_guard lock(s->mu);
    s->probes(now());
  }
  // The probe numbers queued on c since the last look.
  std::vector<std::uint32_t> probesOn(const carrierRef& c) {
    std::vector<std::uint32_t> seqs;
    for (const outFrame& f : framesOf(c, frameType::fProbe)) seqs.push_back(crypto::loadBe32(f.data.view().data()));
    return seqs;
  }
};

TEST_F(ProbesTest, AProbeCarriesItsNumberAndSendTime) {
  auto c = join(20ms);
  runProbes();
  const auto frames = framesOf(c, frameType::fProbe);
  ASSERT_EQ(frames.size(), 1u);
  ASSERT_EQ(frames[0].data.size(), 12u);
  EXPECT_TRUE(frames[0].small);
  EXPECT_EQ(crypto::loadBe32(frames[0].data.view().data()), 1u);
  EXPECT_EQ(static_cast<std::int64_t>(crypto::loadBe64(frames[0].data.view().data() + 4)), s->nanosAt(now()));
  EXPECT_EQ(c->probeSeq, 1u);
  EXPECT_TRUE(c->probeOutstanding);
  EXPECT_EQ(c->probeSent, now());
  EXPECT_EQ(c->oweSince, now()) << "a carrier that owed nothing starts owing with its probe";
}

TEST_F(ProbesTest, ABusyCarrierIsProbedAtTheProbeIntervalAnIdleOneAtTheIdleInterval) {
  auto busy = join(20ms);
  auto idle = join(20ms);
  runProbes();
  EXPECT_EQ(probesOn(busy), (std::vector<std::uint32_t>{1}));
  EXPECT_EQ(probesOn(idle), (std::vector<std::uint32_t>{1}));
  for (int i = 0; i < 150; ++i) {  // 15 s in 100 ms steps, data placed on `busy` all along
    advance(100ms);
    busy->lastUse = now();
    runProbes();
  }
  EXPECT_EQ(busy->probeSeq, 151u);
  EXPECT_EQ(idle->probeSeq, 2u) << "the idle carrier waits the idle interval of 15 s";
  EXPECT_EQ(probesOn(idle), (std::vector<std::uint32_t>{2}));
}

TEST_F(ProbesTest, AnIdleCarrierWithBytesInFlightKeepsTheShortInterval) {
  auto c = join(20ms);
  runProbes();
  c->inflight = 500;
  advance(99ms);
  runProbes();
  EXPECT_EQ(c->probeSeq, 1u);
  advance(1ms);
  runProbes();
  EXPECT_EQ(c->probeSeq, 2u);
}

TEST_F(ProbesTest, ANewerProbeReplacesOneStillQueued) {
  auto c = join(20ms);
  c->lastUse = now();
  runProbes();
  advance(100ms);
  c->lastUse = now();
  runProbes();
  EXPECT_EQ(probesOn(c), (std::vector<std::uint32_t>{2}));
}

TEST_F(ProbesTest, AHeldStandbyIsProbedOnlyWhileTheRadioIsAwake) {
  auto regular = join(20ms);
  auto standby = join(20ms, true);
  advance(10s);
  heardAt(regular, now() - 50ms);
  runProbes();
  EXPECT_TRUE(probesOn(standby).empty()) << "the regular carrier was heard 50 ms ago";

  heardAt(regular, now() - 10ms);
  runProbes();
  EXPECT_EQ(probesOn(standby), (std::vector<std::uint32_t>{1}));

  advance(4s);
  heardAt(regular, now());
  runProbes();
  EXPECT_TRUE(probesOn(standby).empty()) << "a held standby is probed every 5 s";
  advance(1s);
  heardAt(regular, now());
  runProbes();
  EXPECT_EQ(probesOn(standby), (std::vector<std::uint32_t>{2}));

  advance(5s);
  heardAt(regular, now());
  s->allSilent = true;
  runProbes();
  EXPECT_TRUE(probesOn(standby).empty()) << "no standby probe during a blackout";
}

TEST_F(ProbesTest, ADeadCarrierIsNotProbed) {
  auto c = join(20ms);
  c->dead = true;
  runProbes();
  EXPECT_EQ(c->probeSeq, 0u);
}

}  // namespace
}  // namespace korvel::core::draxo2
