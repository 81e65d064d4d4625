// The hybrid pool's engines on virtual time against scripted starters: creation and failed
// start-ups, restarts with back-off, the protocol 1 only mode, a node without protocol 2,
// the down grace, terminal losses, Close and the status line.

#include "native/draxo/pools/hybrid/hybrid_pool.h"

#include "lib/runtime/conn_errors.h"
#include "native/draxo/core/wire/code.h"
#include "native/draxo/pools/hybrid/tests/scripted_engines.h"
#include "native/draxo/pools/pool_errors.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace korvel::core::pools {
namespace {

using namespace std::chrono_literals;
using runtime::Error;
using testing::DormantEngine;
using testing::FakeEngine;
using testing::ParkableEngine;
using testing::StartStep;

class HybridLifecycleTest : public testing::HybridPoolTest {
 protected:
  // Engine i comes up at once on every attempt, each time with a fresh carrier.
  void upEveryTime(int engine) {
    script->steps[static_cast<std::size_t>(engine)] = [](int) {
      return StartStep{0ms, std::make_shared<ParkableEngine>(), {}};
    };
  }
  // The first attempt comes up; every later one waits an hour and fails.
  void upOnceThenHang(int engine) {
    script->steps[static_cast<std::size_t>(engine)] = [](int attempt) {
      if (attempt == 0) return StartStep{0ms, std::make_shared<ParkableEngine>(), {}};
      return StartStep{1h, nullptr, failure("restart refused")};
    };
  }
  std::shared_ptr<FakeEngine> carrier(int engine, int n = 0) const {
    return script->made[static_cast<std::size_t>(engine)][static_cast<std::size_t>(n)];
  }
};

TEST_F(HybridLifecycleTest, ProtocolOneFailingWhileProtocolTwoStartsIsRetriedAndCreationTakesProtocolTwosError) {
  script->steps[hybridD1] = [](int) { return StartStep{0ms, nullptr, failure("d1 refused")}; };
  script->steps[hybridD2] = [](int) { return StartStep{2s, nullptr, failure("d2 refused")}; };
  auto outcome = create();
  clock.advance(1900ms);
  ASSERT_FALSE(outcome.ready());
  ASSERT_EQ(script->attempts(hybridD1), 3);
  EXPECT_EQ(since(hybridD1, 1), 500ms);
  EXPECT_EQ(since(hybridD1, 2), 1500ms);

  clock.advance(200ms);
  ASSERT_TRUE(outcome.ready());
  ASSERT_FALSE(*outcome.value());
  EXPECT_EQ(outcome.value()->error().message(), "d2 refused");
}

TEST_F(HybridLifecycleTest, ACreationWhoseParentEndsFailsWithTheParentsError) {
  script->steps[hybridD1] = [](int) { return StartStep{0ms, nullptr, failure("d1 refused")}; };
  script->steps[hybridD2] = [](int) { return StartStep{5s, nullptr, failure("d2 refused")}; };
  auto outcome = create();
  clock.advance(1s);
  parent.cancel();
  clock.advance(1ms);
  ASSERT_TRUE(outcome.ready());
  ASSERT_FALSE(*outcome.value());
  EXPECT_TRUE(runtime::is(outcome.value()->error(), runtime::ErrorKind::cancelled)) << outcome.value()->error();
  EXPECT_EQ(script->attempts(hybridD2), 1);
}

TEST_F(HybridLifecycleTest, TheFirstEngineUpIsEnoughAndTheOtherKeepsStarting) {
  upEveryTime(hybridD1);
  script->steps[hybridD2] = [](int) { return StartStep{3s, std::make_shared<ParkableEngine>(), {}}; };
  createUp();
  EXPECT_EQ(pool->Count(), 2u);
  EXPECT_EQ(pool->Status(), "DRAXO/1+2 d1_muxes=2 d2_carriers=0 d1_opens=0 d2_opens=0 fallback=0");
  clock.advance(3s);
  EXPECT_EQ(pool->Count(), 4u);
  EXPECT_EQ(pool->Status(), "DRAXO/1+2 d1_muxes=2 d2_carriers=2 d1_opens=0 d2_opens=0 fallback=0");
  EXPECT_FALSE(pool->Err());
}

TEST_F(HybridLifecycleTest, FailedStartsBackOffDoublingToEightSecondsAndALossStartsOverAtHalfASecond) {
  script->steps[hybridD1] = [](int attempt) {
    if (attempt == 6) return StartStep{0ms, std::make_shared<ParkableEngine>(), {}};
    return StartStep{0ms, nullptr, failure("d1 refused")};
  };
  upEveryTime(hybridD2);
  createUp();
  clock.advance(40s);
  ASSERT_EQ(script->attempts(hybridD1), 7);
  const std::vector<time::Duration> at = {0ms, 500ms, 1500ms, 3500ms, 7500ms, 15500ms, 23500ms};
  for (std::size_t i = 0; i < at.size(); ++i) EXPECT_EQ(since(hybridD1, static_cast<int>(i)), at[i]) << i;
  // The pool kept the last failure while running.
  EXPECT_EQ(pool->Err().message(), "d1 refused");

  script->steps[hybridD1] = [](int) { return StartStep{0ms, nullptr, failure("d1 refused")}; };
  const time::MonoTime lost = rt.now();
  carrier(hybridD1)->end(failure("d1 lost"));
  clock.advance(4s);
  ASSERT_EQ(script->attempts(hybridD1), 10);
  EXPECT_EQ(script->calls[hybridD1][7] - lost, 500ms);
  EXPECT_EQ(script->calls[hybridD1][8] - lost, 1500ms);
  EXPECT_EQ(script->calls[hybridD1][9] - lost, 3500ms);
  EXPECT_EQ(carrier(hybridD1)->closes.load(), 1);
}

TEST_F(HybridLifecycleTest, ProtocolOneOnlyModeHoldsProtocolTwoUntilProtocolOneIsLost) {
  upEveryTime(hybridD1);
  upEveryTime(hybridD2);
  createUp(modeD1Only);
  clock.advance(1min);
  EXPECT_EQ(script->attempts(hybridD2), 0);
  EXPECT_EQ(pool->Status(), "DRAXO/1+2 d1_muxes=2 d2_carriers=0 d1_opens=0 d2_opens=0 fallback=0");

  carrier(hybridD1)->end(failure("d1 lost"));
  clock.advance(1ms);
  EXPECT_EQ(script->attempts(hybridD2), 1);
  clock.advance(1s);
  EXPECT_EQ(pool->Status(), "DRAXO/1+2 d1_muxes=2 d2_carriers=2 d1_opens=0 d2_opens=0 fallback=0");
}

TEST_F(HybridLifecycleTest, ProtocolOneOnlyModeStartsProtocolTwoWhenProtocolOneFailsToStart) {
  script->steps[hybridD1] = [](int attempt) {
    if (attempt == 0) return StartStep{1s, nullptr, failure("d1 refused")};
    return StartStep{0ms, std::make_shared<ParkableEngine>(), {}};
  };
  upEveryTime(hybridD2);
  auto outcome = create(modeD1Only);
  clock.advance(900ms);
  EXPECT_EQ(script->attempts(hybridD2), 0);
  clock.advance(200ms);
  EXPECT_EQ(script->attempts(hybridD2), 1);
  ASSERT_TRUE(outcome.ready());
  EXPECT_TRUE(*outcome.value());
  pool = **outcome.value();
}

TEST_F(HybridLifecycleTest, ProtocolOneOnlyModeStartsProtocolTwoWhenAProtocolOneFlowFailsAgainstIt) {
  upEveryTime(hybridD1);
  upEveryTime(hybridD2);
  createUp(modeD1Only);
  clock.advance(1s);
  ASSERT_EQ(script->attempts(hybridD2), 0);
  // The scripted engine refuses the flow, which counts against it.
  auto outcome = runtime::testing::start(rt, pool->dial(runtime::CancelToken::background(), "tcp", "192.0.2.1:443"));
  clock.advance(1ms);
  ASSERT_TRUE(outcome.ready());
  EXPECT_FALSE(*outcome.value());
  EXPECT_EQ(script->attempts(hybridD2), 1);
}

TEST_F(HybridLifecycleTest, ProtocolOneOnlyModeStartsProtocolTwoOnAWakeOnlyOnce) {
  upEveryTime(hybridD1);
  upEveryTime(hybridD2);
  createUp(modeD1Only);
  pool->wakeD2();
  pool->wakeD2();
  clock.advance(1s);
  EXPECT_EQ(script->attempts(hybridD2), 1);
  EXPECT_EQ(pool->Count(), 4u);
}

TEST_F(HybridLifecycleTest, ANodeWithoutProtocolTwoTurnsThatEngineOffForGood) {
  upEveryTime(hybridD1);
  script->steps[hybridD2] = [](int) { return StartStep{0ms, nullptr, ErrUnsupported()}; };
  createUp();
  clock.advance(5min);
  EXPECT_EQ(script->attempts(hybridD2), 1);
  EXPECT_FALSE(pool->Done().isDone());
  EXPECT_EQ(pool->Status(), "DRAXO/1+2 d1_muxes=2 d2_carriers=0 d1_opens=0 d2_opens=0 fallback=0");
}

TEST_F(HybridLifecycleTest, ANodeWithoutProtocolTwoAfterProtocolOneFailedEndsTheStartUp) {
  script->steps[hybridD1] = [](int) { return StartStep{0ms, nullptr, failure("d1 refused")}; };
  script->steps[hybridD2] = [](int) { return StartStep{1s, nullptr, ErrUnsupported()}; };
  auto outcome = create();
  clock.advance(1100ms);
  ASSERT_TRUE(outcome.ready());
  ASSERT_FALSE(*outcome.value());
  EXPECT_TRUE(runtime::is(outcome.value()->error(), ErrUnsupported()));
}

TEST_F(HybridLifecycleTest, BothEnginesLostEndThePoolAfterTheGraceAndItMayReconnect) {
  upOnceThenHang(hybridD1);
  upOnceThenHang(hybridD2);
  createUp();
  clock.advance(16s);
  ASSERT_TRUE(pool->stable(hybridD1) && pool->stable(hybridD2));

  carrier(hybridD1)->end(failure("d1 lost"));
  clock.advance(1s);
  carrier(hybridD2)->end(failure("d2 lost"));
  clock.advance(1ms);
  const time::MonoTime down = rt.now();
  clock.advance(19s);
  EXPECT_FALSE(pool->Done().isDone());
  ASSERT_TRUE(clock.advanceUntil([&] { return pool->Done().isDone(); }, 2s));
  EXPECT_GE(rt.now() - down, 20s - 1ms);
  EXPECT_EQ(pool->Err().message(), "DRAXO hybrid: no engine stayed up for 20s: d2 lost");
  EXPECT_TRUE(pool->CanReconnect());
  EXPECT_EQ(pool->Count(), 0u);
}

TEST_F(HybridLifecycleTest, AnEngineBackTenSecondsAfterTheLossIsNotStableInTime) {
  script->steps[hybridD1] = [](int attempt) {
    if (attempt == 0) return StartStep{0ms, std::make_shared<ParkableEngine>(), {}};
    return StartStep{9500ms, std::make_shared<ParkableEngine>(), {}};  // up 10 s after the loss
  };
  upOnceThenHang(hybridD2);
  createUp();
  clock.advance(16s);
  carrier(hybridD2)->end(failure("d2 lost"));
  clock.advance(1ms);
  carrier(hybridD1)->end(failure("d1 lost"));
  clock.advance(11s);
  EXPECT_EQ(pool->Count(), 2u);  // protocol 1 is back
  clock.advance(9s);
  ASSERT_TRUE(pool->Done().isDone());
  EXPECT_EQ(pool->Err().message(), "DRAXO hybrid: no engine stayed up for 20s: d1 lost");
  EXPECT_TRUE(pool->CanReconnect());
  EXPECT_EQ(carrier(hybridD1, 1)->closes.load(), 1);
}

TEST_F(HybridLifecycleTest, AnEngineBackFourSecondsAfterTheLossBecomesStableAndThePoolStays) {
  script->steps[hybridD1] = [](int attempt) {
    if (attempt == 0) return StartStep{0ms, std::make_shared<ParkableEngine>(), {}};
    return StartStep{3500ms, std::make_shared<ParkableEngine>(), {}};
  };
  upOnceThenHang(hybridD2);
  createUp();
  clock.advance(16s);
  carrier(hybridD2)->end(failure("d2 lost"));
  clock.advance(1ms);
  carrier(hybridD1)->end(failure("d1 lost"));
  clock.advance(1min);
  EXPECT_FALSE(pool->Done().isDone());
  EXPECT_TRUE(pool->stable(hybridD1));
}

TEST_F(HybridLifecycleTest, OneEngineLostWhileTheOtherIsStableArmsNothing) {
  upOnceThenHang(hybridD1);
  upEveryTime(hybridD2);
  createUp();
  clock.advance(16s);
  carrier(hybridD1)->end(failure("d1 lost"));
  clock.advance(5min);
  EXPECT_FALSE(pool->Done().isDone());
  EXPECT_EQ(pool->Err().message(), "d1 lost");
}

TEST_F(HybridLifecycleTest, ALossBeforeTheOtherIsStableIsForgivenOnceItBecomesStable) {
  upOnceThenHang(hybridD1);
  upEveryTime(hybridD2);
  createUp();
  clock.advance(5s);
  carrier(hybridD1)->end(failure("d1 lost"));  // protocol 2 has been up 5 s only
  clock.advance(1min);
  EXPECT_FALSE(pool->Done().isDone());
  EXPECT_TRUE(pool->stable(hybridD2));
}

struct TerminalLoss {
  const char* name;
  Error err;
  bool canReconnect;
};

class HybridTerminalLossTest : public HybridLifecycleTest, public ::testing::WithParamInterface<TerminalLoss> {};

TEST_P(HybridTerminalLossTest, EndsThePoolAtOnceForGood) {
  upEveryTime(hybridD1);
  upEveryTime(hybridD2);
  createUp();
  clock.advance(20s);
  carrier(hybridD2)->end(GetParam().err, GetParam().canReconnect);
  clock.advance(1ms);
  ASSERT_TRUE(pool->Done().isDone());
  EXPECT_FALSE(pool->CanReconnect());
  EXPECT_EQ(pool->Err().message(), GetParam().err.message());
  EXPECT_EQ(carrier(hybridD1)->closes.load(), 1);
  EXPECT_EQ(script->attempts(hybridD2), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Losses, HybridTerminalLossTest,
    ::testing::Values(TerminalLoss{"PolicyDenied", draxo::codeErrorWithText(draxo::PolicyDenied, "denied"), true},
                      TerminalLoss{"AccessRevoked", draxo::codeErrorWithText(draxo::AccessRevoked, "revoked"), true},
                      TerminalLoss{"CannotReconnect", Error::make(runtime::ErrorKind::refused, "gone"), false}),
    [](const ::testing::TestParamInfo<TerminalLoss>& info) { return std::string(info.param.name); });

TEST_F(HybridLifecycleTest, ATerminalStartErrorEndsTheStartUpWhileTheOtherStillStarts) {
  script->steps[hybridD1] = [](int) {
    return StartStep{0ms, nullptr, draxo::codeErrorWithText(draxo::AuthorizationExpired, "expired")};
  };
  script->steps[hybridD2] = [](int) { return StartStep{10s, std::make_shared<ParkableEngine>(), {}}; };
  auto outcome = create();
  clock.advance(1ms);
  ASSERT_TRUE(outcome.ready());
  ASSERT_FALSE(*outcome.value());
  EXPECT_TRUE(isTerminal(outcome.value()->error()));
  EXPECT_EQ(script->attempts(hybridD1), 1);
}

TEST_F(HybridLifecycleTest, StartersAnsweringNothingFailTheStartUp) {
  auto outcome = create();
  clock.advance(1ms);
  ASSERT_TRUE(outcome.ready());
  ASSERT_FALSE(*outcome.value());
  EXPECT_EQ(outcome.value()->error().message(), "DRAXO engine returned no carrier");
}

TEST_F(HybridLifecycleTest, CloseEndsBothEnginesAndLeavesTheTunnelFreeToReconnect) {
  upEveryTime(hybridD1);
  upEveryTime(hybridD2);
  createUp();
  pool->Close();
  pool->Close();
  clock.advance(1s);
  EXPECT_TRUE(pool->Done().isDone());
  EXPECT_TRUE(pool->CanReconnect());
  EXPECT_TRUE(runtime::is(pool->Err(), runtime::closedError()));
  EXPECT_EQ(carrier(hybridD1)->closes.load(), 1);
  EXPECT_EQ(carrier(hybridD2)->closes.load(), 1);
  EXPECT_EQ(pool->Count(), 0u);
  EXPECT_EQ(script->attempts(hybridD1), 1);
}

TEST_F(HybridLifecycleTest, TheParentsEndClosesThePool) {
  upEveryTime(hybridD1);
  upEveryTime(hybridD2);
  createUp();
  parent.cancel();
  clock.advance(1ms);
  ASSERT_TRUE(pool->Done().isDone());
  EXPECT_TRUE(pool->CanReconnect());
  EXPECT_EQ(carrier(hybridD2)->closes.load(), 1);
}

TEST_F(HybridLifecycleTest, ACarrierThatComesBackAfterTheEndIsClosed) {
  upEveryTime(hybridD1);
  script->steps[hybridD2] = [](int) { return StartStep{5s, std::make_shared<ParkableEngine>(), {}, true}; };
  createUp();
  clock.advance(1s);
  pool->Close();
  clock.advance(10s);
  ASSERT_EQ(script->made[hybridD2].size(), 1u);
  EXPECT_EQ(carrier(hybridD2)->closes.load(), 1);
  EXPECT_EQ(pool->Count(), 0u);
  EXPECT_EQ(script->attempts(hybridD2), 1);
}

}  // namespace
}  // namespace korvel::core::pools
