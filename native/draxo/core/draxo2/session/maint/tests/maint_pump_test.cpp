#include <gtest/gtest.h>

#include "lib/crypto/big_endian.h"
#include "native/draxo/core/draxo2/session/core/tests/session_fixture.h"

// Maintenance as the running pump does it: probes and the wake timer over real pipes,
// standby probes riding the radio, blackouts seen through the frame dispatch, and the
// housekeeping's resets reaching the node.

namespace korvel::core::draxo2 {
namespace {

using namespace testing;

class MaintPumpTest : public SessionFixture {
 protected:
  // The probes the node received on carrier i, echoed back after `rtt`.
  std::vector<std::uint32_t> echoProbes(std::size_t i, time::Duration rtt = 20ms) {
    std::vector<std::uint32_t> seqs;
    auto probes = peer(i).takeAll(frameType::fProbe);
    if (probes.empty()) return seqs;
    advance(rtt);
    for (const auto& f : probes) {
      const std::uint32_t seq = crypto::loadBe32(f.body.data());
      seqs.push_back(seq);
      peer(i).sendProbeAck(seq, crypto::loadBe64(f.body.data() + 4));
    }
    idle();
    return seqs;
  }
};

TEST_F(MaintPumpTest, AnIdleCarrierIsProbedAtTheIdleIntervalAndThePumpSleepsASecondAtATime) {
  start(1);
  EXPECT_EQ(echoProbes(0), (std::vector<std::uint32_t>{1})) << "a new carrier is probed at once";
  EXPECT_FALSE(locked([&] { return car(0)->probeOutstanding; }));
  EXPECT_GT(car(0)->srtt, time::Duration::zero()) << "the echo gave a round-trip sample";

  const std::uint64_t pumpsBefore = session->pumps.load();
  advance(10s);
  const std::uint64_t rounds = session->pumps.load() - pumpsBefore;
  EXPECT_GE(rounds, 9u);
  EXPECT_LE(rounds, 11u) << "idle: one round a second, not one every 10 ms";
  EXPECT_TRUE(peer(0).takeAll(frameType::fProbe).empty());

  advance(4900ms);  // 14.92 s after the first probe
  EXPECT_TRUE(peer(0).takeAll(frameType::fProbe).empty());
  advance(200ms);
  EXPECT_EQ(echoProbes(0), (std::vector<std::uint32_t>{2})) << "15 s after the first";
}

TEST_F(MaintPumpTest, AnUnansweredProbeKeepsThePumpAwake) {
  start(1);
  ASSERT_EQ(peer(0).takeAll(frameType::fProbe).size(), 1u);
  const std::uint64_t pumpsBefore = session->pumps.load();
  advance(100ms);
  EXPECT_GE(session->pumps.load() - pumpsBefore, 9u) << "every 10 ms while a probe is out";
}

TEST_F(MaintPumpTest, AStandbyProbeWaitsForARegularFrameAfterTheHint) {
  start(1);
  addCarrier(true);
  idle();
  echoProbes(0);
  EXPECT_EQ(echoProbes(1), (std::vector<std::uint32_t>{1})) << "the regular carrier was heard just now";

  advance(6s);
  EXPECT_TRUE(peer(1).takeAll(frameType::fProbe).empty()) << "the radio may be asleep: no standby probe";
  EXPECT_GT(session->probeHint.load(), 0);
  EXPECT_LE(session->probeHint.load(), nowNs());

  peer(0).sendProbe(77, static_cast<std::uint64_t>(nowNs()));  // the node speaks on the regular carrier
  idle();
  EXPECT_EQ(peer(0).takeAll(frameType::fProbeAck).size(), 1u);
  EXPECT_EQ(echoProbes(1), (std::vector<std::uint32_t>{2})) << "probed while the radio is awake";
}

TEST_F(MaintPumpTest, ABlackoutIsSeenAndAFrameOnTheStandbyEndsIt) {
  auto silent = std::make_shared<int>(0);
  auto back = std::make_shared<int>(0);
  start(2);
  addCarrier(true);
  locked([&] {
    session->onAllSilent = [silent] { ++*silent; };
    session->onBack = [back] { ++*back; };
    return 0;
  });
  idle();
  // Nothing is echoed: the regular carriers owe their probes and fall silent.
  advance(400ms);
  EXPECT_EQ(*silent, 1);
  EXPECT_TRUE(session->recovering.load());
  EXPECT_TRUE(logged("draxo2: every regular carrier silent"));
  EXPECT_EQ(sessionStats::get(session->stats.blackouts), 1u);

  peer(2).sendProbe(5, static_cast<std::uint64_t>(nowNs()));
  idle();
  EXPECT_TRUE(locked([&] { return car(2)->active; }));
  EXPECT_TRUE(logged("draxo2: standby carrier 3 active (fired)"));
  EXPECT_EQ(*back, 1);
  EXPECT_FALSE(locked([&] { return session->allSilent; }));
  const rankingRef r = session->ranking.load();
  ASSERT_TRUE(r);
  ASSERT_FALSE(r->cars.empty());
  EXPECT_EQ(r->cars.front(), car(2)) << "the fresh standby ranks first while the regular ones are silent";
}

TEST_F(MaintPumpTest, AnInteractiveChunkLeavesAQuietCarrierEarly) {
  start(2);
  echoProbes(0, 10ms);  // carrier 1 answers faster: the data goes there
  echoProbes(1, 30ms);
  auto st = addStream(1);
  {
    std::lock_guard lock(st->mu);
    st->pending.push_back(draxo::PayloadBuffer::copyOf(crypto::Bytes(1000, 0x42)));
    st->pendingB = 1000;
    st->sendHeld.fetch_add(1000);
  }
  session->queueSend(st);
  idle();
  auto first = peer(0).takeAll(frameType::fChunk);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(u32(first[0].body, 0), 1u);
  const time::MonoTime sent = clock.now();

  // Nothing comes back on carrier 1: once it is risky (silent past srtt + 2 × rttvar + 5 ms,
  // 25 ms) the chunk goes out on carrier 2, long before its 200 ms time-out.
  std::vector<readFrameResult> again;
  while (again.empty() && clock.now() - sent < 200ms) {
    advance(1ms);
    again = peer(1).takeAll(frameType::fChunk);
  }
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(u32(again[0].body, 0), 1u);
  EXPECT_EQ(u32(again[0].body, 4), 0u) << "the same chunk";
  EXPECT_GT(clock.now() - sent, 25ms);
  EXPECT_LT(clock.now() - sent, 50ms);
  EXPECT_EQ(locked([&] { return car(0)->timeouts; }), 0u) << "an early re-send counts no time-out";
  EXPECT_EQ(locked([&] { return car(0)->inflight; }), 0) << "the chunk left carrier 1";
  EXPECT_EQ(sessionStats::get(session->stats.retransmits), 1u);
}

TEST_F(MaintPumpTest, AnIdleHalfClosedStreamIsResetAtTheNode) {
  start(1);
  echoProbes(0);
  auto st = addStream(5);
  {
    std::lock_guard lock(st->mu);
    st->eof = true;  // the node ended its side long ago; ours stays open and idle
  }
  st->activity.store(nowNs() - std::chrono::nanoseconds(61s).count());
  advance(1100ms);  // the idle pump's next round
  bool reset = false;
  for (const ctrlMsg& m : peer(0).takeCtrl()) {
    if (m.t != ctrlType::cReset) continue;
    reset = true;
    EXPECT_EQ(m.flow, 5u);
    ASSERT_GE(m.payload.size(), 2u);
    EXPECT_EQ((m.payload[0] << 8) | m.payload[1], 12) << "IdleTimeout";
  }
  EXPECT_TRUE(reset);
  EXPECT_FALSE(locked([&] { return session->streams.count(5) > 0; }));
  EXPECT_EQ(sessionStats::get(session->stats.retired), 1u);
}

}  // namespace
}  // namespace korvel::core::draxo2
