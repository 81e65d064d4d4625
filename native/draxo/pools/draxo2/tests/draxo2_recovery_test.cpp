// When failing flow dials make the protocol 2 pool rebind its carriers or rebuild its
// session: the streak thresholds, the cool-downs on virtual time, and the live-carrier
// condition of a rebuild.

#include "native/draxo/pools/draxo2/draxo2_recovery.h"

#include "lib/time/virtual_clock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvel::core::pools {
namespace {

using namespace std::chrono_literals;

struct wantedCase {
  std::uint32_t streak;
  bool peer;
  recoveryStep step;
};

TEST(RecoveryWanted, FollowsTheThresholdsOfEachKindOfEvidence) {
  const std::vector<wantedCase> cases{
      {0, false, recoveryStep::none},    {3, false, recoveryStep::none},    {4, false, recoveryStep::rebind},
      {7, false, recoveryStep::rebind},  {8, false, recoveryStep::rebuild}, {20, false, recoveryStep::rebuild},
      {1, true, recoveryStep::none},     {2, true, recoveryStep::rebind},   {3, true, recoveryStep::rebind},
      {4, true, recoveryStep::rebuild},
  };
  for (const wantedCase& c : cases) {
    EXPECT_EQ(recoveryWanted(c.streak, c.peer), c.step) << "streak " << c.streak << " peer " << c.peer;
  }
}

draxo2::CarrierStats carrier(std::string state = "healthy") {
  draxo2::CarrierStats c;
  c.state = std::move(state);
  return c;
}

TEST(LiveCarriers, LeaveOutDrainingStandbyAndStalledCarriers) {
  draxo2::Stats stats;
  stats.Carriers.push_back(carrier());
  stats.Carriers.push_back(carrier("suspect"));
  auto draining = carrier();
  draining.draining = true;
  stats.Carriers.push_back(draining);
  auto standby = carrier();
  standby.role = "standby";
  stats.Carriers.push_back(standby);
  auto stalling = carrier();
  stalling.stalled_ms = 1200;
  stats.Carriers.push_back(stalling);
  stats.Carriers.push_back(carrier("stalled"));
  auto active = carrier();
  active.role = "standby-active";
  stats.Carriers.push_back(active);
  EXPECT_EQ(liveCarriers(stats), 3u);
  EXPECT_EQ(liveCarriers(draxo2::Stats{}), 0u);
}

// The pool's sequence: each failed dial adds one to the streak and asks the gate; a rebuild
// sets the streak back to 0.
class RecoveryGateTest : public ::testing::Test {
 protected:
  recoveryStep fail(bool peer = false, std::optional<std::size_t> live = 8) {
    ++streak;
    const recoveryStep step = gate.decide(recoveryWanted(streak, peer), peer, peer ? std::nullopt : live, clock.now());
    if (step == recoveryStep::rebuild) streak = 0;
    return step;
  }

  time::VirtualClock clock;
  recoveryGate gate;
  std::uint32_t streak = 0;
};

TEST_F(RecoveryGateTest, FourFailuresRebindOnceAndEightRebuild) {
  EXPECT_EQ(fail(), recoveryStep::none);
  EXPECT_EQ(fail(), recoveryStep::none);
  EXPECT_EQ(fail(), recoveryStep::none);
  EXPECT_EQ(fail(), recoveryStep::rebind);
  EXPECT_EQ(gate.lastRebind(), clock.now());
  // A fifth failure within 5 s sends no second rebind.
  clock.advance(1s);
  EXPECT_EQ(fail(), recoveryStep::none);
  clock.advance(1s);
  EXPECT_EQ(fail(), recoveryStep::none);
  EXPECT_EQ(fail(), recoveryStep::none);
  // The eighth, 2 s after the rebind, with live carriers: the session is rebuilt.
  EXPECT_EQ(fail(), recoveryStep::rebuild);
  EXPECT_EQ(streak, 0u);
  EXPECT_EQ(gate.lastRebuild(), clock.now());
}

TEST_F(RecoveryGateTest, TheRebindCooldownEndsAfterFiveSeconds) {
  streak = 3;
  EXPECT_EQ(fail(), recoveryStep::rebind);
  clock.advance(4999ms);
  EXPECT_EQ(fail(), recoveryStep::none);
  clock.advance(1ms);
  EXPECT_EQ(fail(), recoveryStep::rebind);
}

TEST_F(RecoveryGateTest, NoRebuildWhileNoCarrierIsLive) {
  streak = 7;
  clock.advance(1min);
  EXPECT_EQ(fail(false, 0), recoveryStep::none);
  EXPECT_EQ(gate.lastRebuild(), time::MonoTime{});
  // Still refused with every carrier stalled; taken once one is live again.
  EXPECT_EQ(fail(false, 0), recoveryStep::none);
  EXPECT_EQ(fail(false, 1), recoveryStep::rebuild);
}

TEST_F(RecoveryGateTest, WithoutPeerProofNoRebuildWithinTwoSecondsOfARebind) {
  streak = 3;
  EXPECT_EQ(fail(), recoveryStep::rebind);
  streak = 7;
  clock.advance(1999ms);
  EXPECT_EQ(fail(), recoveryStep::none);
  clock.advance(1ms);
  EXPECT_EQ(fail(), recoveryStep::rebuild);
}

TEST_F(RecoveryGateTest, ASecondRebuildWithinFifteenSecondsIsRefused) {
  streak = 7;
  EXPECT_EQ(fail(), recoveryStep::rebuild);
  streak = 7;
  clock.advance(14s);
  EXPECT_EQ(fail(), recoveryStep::none);
  // A refused rebuild changes nothing: the streak goes on and the stamp stays.
  EXPECT_EQ(streak, 8u);
  clock.advance(1s);
  EXPECT_EQ(fail(), recoveryStep::rebuild);
}

TEST_F(RecoveryGateTest, PeerProofActsSoonerAndRebuildsRightAfterARebind) {
  // Two failures and proof from the other engine: a rebind.
  streak = 1;
  EXPECT_EQ(fail(true), recoveryStep::rebind);
  EXPECT_EQ(fail(true), recoveryStep::none);  // within the rebind cool-down
  // Four: a rebuild at once, the rebind guard does not apply, nor the live count.
  EXPECT_EQ(fail(true), recoveryStep::rebuild);
  // Proof does not shorten the rebuild cool-down.
  streak = 3;
  clock.advance(10s);
  EXPECT_EQ(fail(true), recoveryStep::none);
}

}  // namespace
}  // namespace korvel::core::pools
