// The hybrid pool's size on the desktop, on virtual time: its protocol 1 engine is a real
// protocol 1 pool over scripted carriers, sized as a tunnel start sizes it (four slots,
// each carrier bringing two sessions, the second one late), so the pool counts eight
// protocol 1 sessions beside the protocol 2 engine's carriers, and gets back to eight after
// a carrier is lost.

#include "native/draxo/pools/hybrid/hybrid_pool.h"

#include "native/draxo/core/profile/profile.h"
#include "native/draxo/pools/hybrid/tests/scripted_engines.h"
#include "native/draxo/sshcarrier/carriers/carrier_sizing.h"
#include "native/draxo/sshcarrier/p1pool/tests/scripted_carriers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace korvel::core::pools {
namespace {

using namespace std::chrono_literals;
using testing::CarrierScript;
using testing::FixedRandom;
using testing::ParkableEngine;

asio::awaitable<runtime::Result<std::shared_ptr<CarrierPool>>> startDraxo1(runtime::Runtime* rt,
                                                                          std::shared_ptr<CarrierScript> script,
                                                                          crypto::RandomSource* random, int slots,
                                                                          runtime::CancelToken ctx) {
  PoolHooks hooks;
  hooks.random = random;
  auto starting = newPoolWithStartupTimeout(*rt, std::move(ctx), slots, testing::scriptedDial(script), 30s, {},
                                            std::move(hooks));
  runtime::Result<std::shared_ptr<p1Pool>> pool = co_await std::move(starting);
  if (!pool) co_return pool.error();
  co_return std::shared_ptr<CarrierPool>(std::move(*pool));
}

asio::awaitable<runtime::Result<std::shared_ptr<CarrierPool>>> startDraxo2(std::shared_ptr<ParkableEngine> engine) {
  co_return std::shared_ptr<CarrierPool>(std::move(engine));
}

class HybridPoolSizeTest : public ::testing::Test {
 protected:
  void SetUp() override { script->rt = &rt; }
  void TearDown() override {
    if (pool) pool->Close();
    parent.cancel();
    clock.runUntilIdle();
  }

  // A hybrid pool whose protocol 1 engine is sized for `profile` as a tunnel start sizes it.
  void createFor(const draxo::Profile& profile) {
    const carriers::CarrierSizing sizing = carriers::carrierSizing(profile);
    // A carrier answers with its first session and hands the others over as they open.
    script->sessionsPerCarrier = 1;
    if (sizing.channels > 1) script->lateAfter = 20ms;
    d2->count = 4;
    std::array<hybridStart, 2> starts;
    starts[hybridD1] = [rt = &rt, script = script, random = &random, slots = sizing.slots](runtime::CancelToken ctx) {
      return startDraxo1(rt, script, random, slots, std::move(ctx));
    };
    starts[hybridD2] = [engine = d2](runtime::CancelToken) { return startDraxo2(engine); };
    auto outcome = runtime::testing::start(rt, newHybridPoolMode(rt, parent.token, std::move(starts), nullptr, modeHybrid));
    ASSERT_TRUE(clock.advanceUntil([&] { return outcome.ready(); }, 5s));
    ASSERT_TRUE(*outcome.value()) << outcome.value()->error();
    pool = **outcome.value();
  }
  // The protocol 1 sessions the status line reports.
  std::string d1Sessions() const {
    const std::string status = pool->Status();
    const auto at = status.find("d1_muxes=");
    if (at == std::string::npos) return status;
    return status.substr(at, status.find(' ', at) - at);
  }
  bool reaches(const std::string& want, time::Duration limit) {
    return clock.advanceUntil([&] { return d1Sessions() == want; }, limit);
  }

  time::VirtualClock clock;
  runtime::Runtime rt{clock};
  FixedRandom random{0x00};
  runtime::WithCancel parent = runtime::CancelToken::background().withCancel();
  std::shared_ptr<CarrierScript> script = std::make_shared<CarrierScript>();
  std::shared_ptr<ParkableEngine> d2 = std::make_shared<ParkableEngine>();
  std::shared_ptr<hybridPool> pool;
};

TEST_F(HybridPoolSizeTest, ADesktopPoolHoldsFourSlotsOfTwoProtocol1Sessions) {
  createFor(draxo::Profile{});
  ASSERT_TRUE(reaches("d1_muxes=8", 5s)) << pool->Status();
  EXPECT_EQ(script->dials, 4) << "one carrier per slot";
  EXPECT_EQ(pool->Count(), 8u + 4u);
  EXPECT_NE(pool->Status().find("d2_carriers=4"), std::string::npos) << pool->Status();

  // It keeps that size: a minute later nothing more was dialled.
  clock.advance(60s);
  EXPECT_EQ(d1Sessions(), "d1_muxes=8");
  EXPECT_EQ(script->dials, 4);

  // A lost carrier takes its two sessions with it; its slot dials again at once and the pool
  // is back at eight.
  script->node(2)->cut();
  ASSERT_TRUE(clock.advanceUntil([&] { return script->dials == 5; }, 1s)) << pool->Status();
  EXPECT_EQ(script->dialSlots.back(), 2);
  ASSERT_TRUE(reaches("d1_muxes=8", 5s)) << pool->Status();
  EXPECT_EQ(script->carriers[2], 2);
}

TEST_F(HybridPoolSizeTest, AFreeProfileHoldsOneSession) {
  draxo::Profile free;
  free.ProfileType = draxo::kFreeProfileType;
  free.FreePolicy.emplace();
  createFor(free);
  ASSERT_TRUE(reaches("d1_muxes=1", 5s)) << pool->Status();
  clock.advance(10s);
  EXPECT_EQ(d1Sessions(), "d1_muxes=1");
  EXPECT_EQ(script->dials, 1);
}

}  // namespace
}  // namespace korvel::core::pools
