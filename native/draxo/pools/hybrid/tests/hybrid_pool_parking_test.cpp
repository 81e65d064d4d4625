// Parking of the hybrid pool on virtual time: protocol 1 dormant while protocol 2 is
// healthy, woken back to the park when protocol 2 cannot carry the flows, engines that come
// up during a park, the saver handed to the engines, and the park lifted when protocol 2 is
// lost. Also when an engine counts as available.

#include "native/draxo/pools/hybrid/hybrid_pool.h"

#include "native/draxo/pools/hybrid/tests/scripted_engines.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace korvel::core::pools {
namespace {

using namespace std::chrono_literals;
using testing::DormantEngine;
using testing::FakeEngine;
using testing::ParkableEngine;
using testing::RecordingSaver;
using testing::StartStep;
using Calls = std::vector<std::string>;

class HybridParkingTest : public testing::HybridPoolTest {
 protected:
  // Protocol 1 as a pool that can go dormant, protocol 2 parkable; both up at once unless
  // protocol 2 is given a delay.
  void startBoth(time::Duration d2After = 0ms) {
    script->steps[hybridD1] = [this](int) { return StartStep{0ms, d1, {}}; };
    script->steps[hybridD2] = [this, d2After](int attempt) {
      if (attempt == 0) return StartStep{d2After, d2, {}};
      return StartStep{1h, nullptr, failure("restart refused")};
    };
    createUp();
    clock.advance(d2After);
  }
  bool endsDormant() const {
    const std::string status = pool->Status();
    const std::string tail = " d1_dormant=1";
    return status.size() > tail.size() && status.compare(status.size() - tail.size(), tail.size(), tail) == 0;
  }

  std::shared_ptr<DormantEngine> d1 = std::make_shared<DormantEngine>();
  std::shared_ptr<ParkableEngine> d2 = std::make_shared<ParkableEngine>();
  std::shared_ptr<RecordingSaver> saver = std::make_shared<RecordingSaver>();
};

TEST_F(HybridParkingTest, ParkedWithAHealthyProtocolTwoProtocolOneGoesDormant) {
  startBoth();
  pool->SetParked(true);
  EXPECT_EQ(d2->log(), Calls({"parked"}));
  EXPECT_EQ(d1->log(), Calls({"dormant"}));
  EXPECT_TRUE(pool->d1Dormant());
  EXPECT_TRUE(endsDormant()) << pool->Status();

  // The park ends: protocol 1 leaves dormancy through its park switch.
  pool->SetParked(false);
  EXPECT_EQ(d2->log(), Calls({"parked", "unparked"}));
  EXPECT_EQ(d1->log(), Calls({"dormant", "unparked"}));
  EXPECT_FALSE(pool->d1Dormant());
  EXPECT_FALSE(endsDormant());
}

TEST_F(HybridParkingTest, ADormantProtocolOneIsWokenToTheParkWhenProtocolTwoCannotCarry) {
  startBoth();
  pool->SetParked(true);
  ASSERT_TRUE(pool->d1Dormant());
  d2->count = 0;  // no live protocol 2 carrier
  pool->wakeDormantD1();
  EXPECT_EQ(d1->log(), Calls({"dormant", "parked"}));
  EXPECT_FALSE(pool->d1Dormant());
  EXPECT_EQ(pool->Status(), "DRAXO/1+2 d1_muxes=2 d2_carriers=0 d1_opens=0 d2_opens=0 fallback=0");
  // Not dormant any more: a second wake does nothing.
  pool->wakeDormantD1();
  EXPECT_EQ(d1->log().size(), 2u);
}

TEST_F(HybridParkingTest, TwoFailedProtocolTwoFlowsWakeADormantProtocolOneToThePark) {
  startBoth();
  pool->SetParked(true);
  ASSERT_TRUE(endsDormant());
  // The scripted engines refuse every flow, which counts against the engine.
  for (int flow = 1; flow <= 2; ++flow) {
    auto outcome = runtime::testing::start(rt, pool->dial(runtime::CancelToken::background(), "tcp", "192.0.2.1:443"));
    clock.advance(1ms);
    ASSERT_TRUE(outcome.ready());
    EXPECT_FALSE(*outcome.value());
    EXPECT_EQ(pool->failStreak(hybridD2), static_cast<std::uint32_t>(flow));
    if (flow == 1) {
      EXPECT_EQ(d1->log(), Calls({"dormant"}));
    }
  }
  EXPECT_EQ(d1->log(), Calls({"dormant", "parked"}));
  EXPECT_FALSE(pool->d1Dormant());
  EXPECT_FALSE(endsDormant()) << pool->Status();
}

TEST_F(HybridParkingTest, ParkedWithoutAUsableProtocolTwoProtocolOneIsOnlyParked) {
  startBoth();
  d2->count = 0;
  pool->SetParked(true);
  EXPECT_EQ(d1->log(), Calls({"parked"}));
  EXPECT_FALSE(pool->d1Dormant());
}

TEST_F(HybridParkingTest, AProtocolOneThatCannotGoDormantIsParked) {
  auto plain = std::make_shared<ParkableEngine>();
  script->steps[hybridD1] = [plain](int) { return StartStep{0ms, plain, {}}; };
  script->steps[hybridD2] = [this](int) { return StartStep{0ms, d2, {}}; };
  createUp();
  clock.advance(1ms);
  pool->SetParked(true);
  EXPECT_EQ(plain->log(), Calls({"parked"}));
  EXPECT_FALSE(pool->d1Dormant());
}

TEST_F(HybridParkingTest, AProtocolTwoThatComesUpDuringTheParkIsParkedAndLetsProtocolOneSleep) {
  script->steps[hybridD1] = [this](int) { return StartStep{0ms, d1, {}}; };
  script->steps[hybridD2] = [this](int) { return StartStep{5s, d2, {}}; };
  createUp();
  pool->attachSaver(saver);
  EXPECT_EQ(d1->attached(), saver);
  pool->SetParked(true);
  EXPECT_EQ(d1->log(), Calls({"parked"}));  // protocol 2 is not up yet

  clock.advance(5s);
  EXPECT_EQ(d2->attached(), saver);
  EXPECT_EQ(d2->log(), Calls({"parked"}));
  EXPECT_EQ(d1->log(), Calls({"parked", "dormant"}));
  EXPECT_TRUE(pool->d1Dormant());
}

TEST_F(HybridParkingTest, LosingProtocolTwoWhileParkedLiftsTheSaversPark) {
  startBoth();
  pool->attachSaver(saver);
  pool->SetParked(true);
  d2->end(failure("d2 lost"));
  clock.advance(1ms);
  EXPECT_EQ(saver->lifts.load(), 1);
}

TEST_F(HybridParkingTest, LosingAnEngineOutsideAParkOrLosingProtocolOneLiftsNothing) {
  auto second = std::make_shared<DormantEngine>();
  script->steps[hybridD1] = [this, second](int attempt) { return StartStep{0ms, attempt == 0 ? d1 : second, {}}; };
  script->steps[hybridD2] = [this](int) { return StartStep{0ms, d2, {}}; };
  createUp();
  clock.advance(1ms);
  pool->attachSaver(saver);
  pool->SetParked(true);
  d1->end(failure("d1 lost"));
  clock.advance(1s);
  EXPECT_EQ(saver->lifts.load(), 0);
  // The new protocol 1 engine joins the park: dormant, protocol 2 still carries.
  EXPECT_EQ(second->log(), Calls({"dormant"}));
  EXPECT_EQ(second->attached(), saver);

  pool->SetParked(false);
  d2->end(failure("d2 lost"));
  clock.advance(1ms);
  EXPECT_EQ(saver->lifts.load(), 0);
}

TEST_F(HybridParkingTest, WithoutAProtocolOneEngineNothingIsDormant) {
  script->steps[hybridD1] = [](int) { return StartStep{1h, nullptr, failure("d1 refused")}; };
  script->steps[hybridD2] = [this](int) { return StartStep{0ms, d2, {}}; };
  createUp();
  pool->SetParked(true);
  EXPECT_EQ(d2->log(), Calls({"parked"}));
  EXPECT_FALSE(pool->d1Dormant());
}

// A carrier that answers Ready apart from Count.
class ReadyEngine final : public FakeEngine, public ReadyCounter {
 public:
  std::size_t Ready() const override { return ready; }
  std::size_t ready = 0;
};

struct AvailableCase {
  const char* name;
  bool ended;
  bool readyCounter;
  std::size_t ready;
  std::size_t count;
  bool available;
};

class HybridAvailableTest : public ::testing::TestWithParam<AvailableCase> {};

TEST_P(HybridAvailableTest, FollowsReadyThenCount) {
  const AvailableCase& c = GetParam();
  std::shared_ptr<FakeEngine> carrier;
  if (c.readyCounter) {
    auto engine = std::make_shared<ReadyEngine>();
    engine->ready = c.ready;
    carrier = engine;
  } else {
    carrier = std::make_shared<FakeEngine>();
  }
  carrier->count = c.count;
  if (c.ended) carrier->end({});
  EXPECT_EQ(hybridAvailable(carrier), c.available);
}

INSTANTIATE_TEST_SUITE_P(Carriers, HybridAvailableTest,
                         ::testing::Values(AvailableCase{"Counting", false, false, 0, 2, true},
                                           AvailableCase{"CountingNone", false, false, 0, 0, false},
                                           AvailableCase{"Ended", true, false, 0, 2, false},
                                           AvailableCase{"ReadyOne", false, true, 1, 0, true},
                                           AvailableCase{"ReadyNoneButCounting", false, true, 0, 3, false},
                                           AvailableCase{"ReadyButEnded", true, true, 2, 2, false}),
                         [](const ::testing::TestParamInfo<AvailableCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(HybridAvailable, NoCarrierIsNotAvailable) { EXPECT_FALSE(hybridAvailable(nullptr)); }

}  // namespace
}  // namespace korvel::core::pools
