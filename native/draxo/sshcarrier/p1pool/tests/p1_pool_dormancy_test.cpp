// Parking and dormancy of the protocol-1 pool over scripted carriers on virtual time: which
// parks take hold, carriers with flows kept, parked slots neither missing nor degraded, the
// park lifted by the loss of slot 0 (but not while dormant), the spread wake-up and the
// empty-pool grace after dormancy.

#include "native/draxo/sshcarrier/p1pool/p1_pool.h"

#include "native/draxo/pools/parkable.h"
#include "native/draxo/sshcarrier/p1pool/tests/scripted_carriers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace korvel::core::pools {
namespace {

using namespace std::chrono_literals;
using runtime::Error;

// A saver that holds its park and records what the pool tells it.
class RecordingSaver final : public ParkingSaver {
 public:
  bool parked() const override { return true; }
  void lifted() override { lifts++; }
  void unpark(std::string_view reason) override { reasons.emplace_back(reason); }
  std::size_t wakeFlows() const override { return 24; }
  int lifts = 0;
  std::vector<std::string> reasons;
};

class PoolDormancyTest : public testing::ScriptedPoolTest {
 protected:
  void startUp(int slots) {
    startPool(slots);
    ASSERT_TRUE(advanceUntil([&] { return pool->Count() == static_cast<std::size_t>(slots); }, 1s));
    pool->attachSaver(saver);
  }
  int dialsOf(int slot) const { return pool->slotDials()[static_cast<std::size_t>(slot)]; }
  bool hasText(std::string_view what) const { return pool->Status().find(what) != std::string::npos; }

  std::shared_ptr<RecordingSaver> saver = std::make_shared<RecordingSaver>();
};

TEST_F(PoolDormancyTest, AOneSlotPoolIsNotParkedButCanGoDormant) {
  startUp(1);
  pool->SetParked(true);
  EXPECT_FALSE(pool->isParked());
  EXPECT_EQ(pool->Count(), 1u);

  pool->SetDormant(true);
  EXPECT_TRUE(pool->dormant());
  clock.advance(10ms);
  EXPECT_EQ(pool->Count(), 0u);
  EXPECT_EQ(pool->Status(), "0/1 parked_slots=1");
  // Dormant on purpose: neither the empty-pool grace nor the degraded watch ends it.
  clock.advance(3min);
  EXPECT_FALSE(pool->Done().isDone());
  EXPECT_EQ(dialsOf(0), 1);

  // Waking goes through SetParked, also on one slot.
  pool->SetParked(false);
  EXPECT_FALSE(pool->dormant());
  EXPECT_TRUE(advanceUntil([&] { return pool->Count() == 1; }, 100ms));
  EXPECT_EQ(pool->Status(), "1/1");
}

TEST_F(PoolDormancyTest, ParkingWaitsWhileSlotZeroIsDown) {
  startUp(2);
  script->failure = [](int slot, int) {
    return slot == 0 ? Error::make(runtime::ErrorKind::unreachable, "no route") : Error();
  };
  script->node(0)->cut();
  ASSERT_TRUE(advanceUntil([&] { return pool->slotCarriers(0) == 0; }, 100ms));
  pool->SetParked(true);
  EXPECT_FALSE(pool->isParked());
  EXPECT_EQ(pool->drainingSlots(), (std::vector<bool>{false, false}));
  clock.advance(2s);
  EXPECT_EQ(pool->slotCarriers(1), 1u);
}

TEST_F(PoolDormancyTest, ACarrierWithFlowsIsKeptUntilALaterParkFindsItIdle) {
  startUp(2);
  // Consecutive flows start on consecutive carriers: one on each.
  ASSERT_TRUE(openKept());
  ASSERT_TRUE(openKept());
  pool->SetParked(true);
  ASSERT_TRUE(pool->isParked());
  clock.advance(2s);
  EXPECT_EQ(pool->slotCarriers(1), 1u);
  EXPECT_EQ(pool->Status(), "2/2");

  for (auto& conn : kept) (void)conn->close();
  kept.clear();
  clock.advance(100ms);
  // Nothing closes it by itself: the saver re-applies its park on every check.
  EXPECT_EQ(pool->slotCarriers(1), 1u);
  pool->SetParked(true);
  ASSERT_TRUE(advanceUntil([&] { return pool->slotCarriers(1) == 0; }, 100ms));
  clock.advance(10ms);
  EXPECT_EQ(pool->Status(), "1/2 parked_slots=1");
  EXPECT_EQ(pool->parkedSlots(), (std::vector<bool>{false, true}));

  // A parked slot is neither missing nor degraded, however long the park lasts.
  const int dials = dialsOf(1);
  clock.advance(3min);
  EXPECT_EQ(dialsOf(1), dials);
  EXPECT_FALSE(pool->Done().isDone());
  EXPECT_EQ(pool->Status(), "1/2 parked_slots=1");
  EXPECT_EQ(saver->lifts, 0);
}

TEST_F(PoolDormancyTest, LosingSlotZeroWhileParkedLiftsTheParkAndTellsTheSaver) {
  startUp(2);
  pool->SetParked(true);
  ASSERT_TRUE(advanceUntil([&] { return pool->slotCarriers(1) == 0; }, 100ms));
  const int dials = dialsOf(1);
  script->node(0)->cut();
  ASSERT_TRUE(advanceUntil([&] { return saver->lifts == 1; }, 100ms));
  EXPECT_FALSE(pool->isParked());
  EXPECT_EQ(pool->drainingSlots(), (std::vector<bool>{false, false}));
  EXPECT_TRUE(advanceUntil([&] { return pool->Count() == 2; }, 1s));
  EXPECT_GT(dialsOf(1), dials);
}

TEST_F(PoolDormancyTest, LosingSlotZeroWhileDormantLiftsNothing) {
  startUp(2);
  // Flows (one on each carrier) keep the carriers up through the dormancy.
  ASSERT_TRUE(openKept());
  ASSERT_TRUE(openKept());
  pool->SetDormant(true);
  clock.advance(100ms);
  ASSERT_EQ(pool->slotCarriers(0), 1u);
  const int dials = dialsOf(0);
  script->node(0)->cut();
  clock.advance(2s);
  EXPECT_EQ(saver->lifts, 0);
  EXPECT_TRUE(pool->dormant());
  // Slot 0 waits out the dormancy too.
  EXPECT_EQ(dialsOf(0), dials);
  EXPECT_EQ(pool->slotCarriers(0), 0u);
}

TEST_F(PoolDormancyTest, ParkedAndDormantSwitchIntoEachOther) {
  startUp(2);
  pool->SetParked(true);
  ASSERT_TRUE(advanceUntil([&] { return pool->slotCarriers(1) == 0; }, 100ms));
  pool->SetDormant(true);
  EXPECT_EQ(pool->drainingSlots(), (std::vector<bool>{true, true}));
  ASSERT_TRUE(advanceUntil([&] { return pool->Count() == 0; }, 100ms));
  // Back to parked: slot 0 wakes at once, slot 1 stays parked.
  const int dials = dialsOf(1);
  pool->SetParked(true);
  EXPECT_FALSE(pool->dormant());
  EXPECT_TRUE(pool->isParked());
  EXPECT_TRUE(advanceUntil([&] { return pool->slotCarriers(0) == 1; }, 20ms));
  clock.advance(2s);
  EXPECT_EQ(dialsOf(1), dials);
  EXPECT_EQ(pool->Status(), "1/2 parked_slots=1");
}

TEST_F(PoolDormancyTest, WakingFromDormancySpreadsTheSlotsOut) {
  startUp(4);
  pool->SetDormant(true);
  ASSERT_TRUE(advanceUntil([&] { return pool->Count() == 0; }, 100ms));
  clock.advance(1min);
  const std::size_t before = script->dialTimes.size();
  const time::MonoTime woke = rt.now();
  pool->SetParked(false);
  ASSERT_TRUE(advanceUntil([&] { return pool->Count() == 4; }, 2s, 1ms));
  ASSERT_EQ(script->dialTimes.size(), before + 4);
  for (std::size_t i = before; i < script->dialTimes.size(); ++i) {
    const int slot = script->dialSlots[i];
    // The fixed random source puts every spread wait at 0.75 of 150 ms times the slot.
    const time::Duration expected = slot * 112500us;
    EXPECT_GE(script->dialTimes[i] - woke, expected) << "slot " << slot;
    EXPECT_LE(script->dialTimes[i] - woke, expected + 2ms) << "slot " << slot;
  }
  EXPECT_EQ(pool->Status(), "4/4");
}

TEST_F(PoolDormancyTest, LeavingDormancyWithNoCarrierStartsTheGrace) {
  startUp(2);
  pool->SetDormant(true);
  ASSERT_TRUE(advanceUntil([&] { return pool->Count() == 0; }, 100ms));
  clock.advance(1min);
  script->failure = [](int, int) { return Error::make(runtime::ErrorKind::unreachable, "no route to node"); };
  pool->SetParked(false);
  clock.advance(24s);
  EXPECT_FALSE(pool->Done().isDone());
  clock.advance(2s);
  ASSERT_TRUE(pool->Done().isDone());
  // The recorded failure of the redials ends it.
  EXPECT_NE(pool->Err().message().find("DRAXO_RETRY_NETWORK:socket"), std::string::npos) << pool->Err();
  EXPECT_TRUE(pool->CanReconnect());
}

TEST_F(PoolDormancyTest, ManyFlowsOnTheKeptCarrierWakeTheSaver) {
  startUp(2);
  pool->SetParked(true);
  ASSERT_TRUE(advanceUntil([&] { return pool->slotCarriers(1) == 0; }, 100ms));
  for (int i = 0; i < 24; ++i) ASSERT_TRUE(openKept());
  EXPECT_TRUE(saver->reasons.empty());
  ASSERT_TRUE(openKept());
  EXPECT_EQ(saver->reasons, std::vector<std::string>{"flows"});
}

}  // namespace
}  // namespace korvel::core::pools
