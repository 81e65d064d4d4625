#include <gtest/gtest.h>

#include "lib/crypto/big_endian.h"
#include "native/draxo/core/draxo2/session/maint/tests/maint_bench.h"

namespace korvel::core::draxo2 {
namespace {

using namespace testing;

struct ResumeTest : ::testing::Test, MaintBench {
  ResumeTest() { advance(1min); }
  void pin(const streamRef& st, const carrierRef& c) {
    std::lock_guard lock(s->mu);
    s->setPinned(st, c);
  }
  void resume(const streamRef& st, const carrierRef& old) {
    std::lock_guard lock(s->mu);
    s->resume(st, now(), old);
  }
  static std::vector<std::uint32_t> rtxSeqs(const streamRef& st) {
    std::vector<std::uint32_t> out;
    for (const auto& ch : st->rtxq) out.push_back(ch->seq);
    return out;
  }
};

TEST_F(ResumeTest, AStreamMovesWithEveryChunkInFlightOnTheOldCarrier) {
  auto old = join(20ms);
  auto fresh = join(20ms);
  auto st = open(4);
  pin(st, old);
  st->recvNext = 9;
  std::vector<chunkRef> chunks;
  for (int i = 0; i < 6; ++i) chunks.push_back(inflight(st, old, now() - 2s, 300ms, now() - 2s));
  // The last one was already declared lost and waits in the retransmission queue.
  chunks[5]->unset();
  old->inflight -= 1000;
  st->rtxq.push_back(chunks[5]);
  st->finSent = true;
  owe(old, now() - 2s, old->inflight);
  heardAt(fresh, now());

  resume(st, old);

  EXPECT_EQ(st->pinned, fresh);
  EXPECT_EQ(old->homes, 0);
  EXPECT_EQ(fresh->homes, 1);
  EXPECT_EQ(st->gen, 2u);
  EXPECT_EQ(st->stats.resumes, 1u);
  EXPECT_EQ(sessionStats::get(s->stats.resumes), 1u);
  EXPECT_EQ(rtxSeqs(st), (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(old->timeouts, 5u);
  EXPECT_EQ(old->inflight, 0);
  for (const auto& ch : chunks) EXPECT_FALSE(ch->inflight);
  EXPECT_FALSE(st->finSent) << "the FIN goes out again";
  EXPECT_TRUE(s->sendSet.has(st));

  const auto frames = framesOf(fresh, frameType::fResume);
  ASSERT_EQ(frames.size(), 1u);
  ASSERT_EQ(frames[0].data.size(), 16u);
  const auto* b = frames[0].data.view().data();
  EXPECT_EQ(crypto::loadBe32(b), 4u);
  EXPECT_EQ(crypto::loadBe32(b + 4), 2u) << "the new generation";
  EXPECT_EQ(crypto::loadBe32(b + 8), 6u);
  EXPECT_EQ(crypto::loadBe32(b + 12), 9u);
  EXPECT_TRUE(framesOf(old, frameType::fResume).empty());
}

struct CancelCase {
  std::string name;
  time::Duration altMinRTT;
  time::Duration altHeardAgo;
  time::Duration oldHeardAgo;
  bool moves;
};

TEST_F(ResumeTest, AMoveToACarrierNoBetterThanTheOldOneIsCancelled) {
  const CancelCase cases[] = {
      {"alternative silent past its limit", 30ms, 400ms, 2s, false},
      {"alternative within its limit", 30ms, 200ms, 2s, true},
      {"alternative fresher by less than half the old limit", 20ms, 200ms, 300ms, false},
      {"alternative fresher by more than half the old limit", 20ms, 100ms, 300ms, true},
  };
  for (const auto& tc : cases) {
    MaintBench b;
    b.advance(1min);
    auto old = b.join(20ms);
    auto alt = b.join(tc.altMinRTT);
    auto st = b.open(4);
    {
      std::lock_guard lock(b.s->mu);
      b.s->setPinned(st, old);
    }
    auto ch = b.inflight(st, old, b.now() - 3s, 300ms, b.now() - 3s);
    b.heardAt(old, b.now() - tc.oldHeardAgo);
    b.heardAt(alt, b.now() - tc.altHeardAgo);
    {
      std::lock_guard lock(b.s->mu);
      b.s->resume(st, b.now(), old);
    }
    EXPECT_EQ(st->gen, tc.moves ? 2u : 1u) << tc.name;
    EXPECT_EQ(st->pinned, tc.moves ? alt : old) << tc.name;
    EXPECT_EQ(ch->inflight, !tc.moves) << tc.name;
  }
}

TEST_F(ResumeTest, WithNowhereToGoAStreamStaysOnALiveCarrier) {
  auto old = join(20ms);
  auto st = open(4);
  pin(st, old);
  auto ch = inflight(st, old, now(), 300ms, now());
  resume(st, old);
  EXPECT_EQ(st->pinned, old);
  EXPECT_EQ(st->gen, 1u);
  EXPECT_TRUE(ch->inflight);
  EXPECT_FALSE(s->sendSet.has(st));
}

TEST_F(ResumeTest, WithNowhereToGoAStreamLeavesADeadCarrierUnpinned) {
  auto old = join(20ms);
  auto st = open(4);
  pin(st, old);
  auto ch = inflight(st, old, now(), 300ms, now());
  old->dead = true;
  resume(st, old);
  EXPECT_EQ(st->pinned, nullptr);
  EXPECT_EQ(old->homes, 0);
  EXPECT_EQ(st->gen, 2u);
  EXPECT_FALSE(ch->inflight);
  EXPECT_EQ(rtxSeqs(st), (std::vector<std::uint32_t>{0}));
  EXPECT_TRUE(s->sendSet.has(st));
}

}  // namespace
}  // namespace korvel::core::draxo2
