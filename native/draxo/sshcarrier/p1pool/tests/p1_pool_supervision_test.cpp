// Supervision of the protocol-1 pool over scripted carriers on virtual time: the start-up
// stagger, redials after losses and failures, terminal codes, the empty-pool grace, the
// degraded watch and the status line.

#include "native/draxo/sshcarrier/p1pool/p1_pool.h"

#include "lib/runtime/tests/runtime_test_support.h"
#include "lib/time/virtual_clock.h"
#include "native/draxo/core/wire/code.h"
#include "native/draxo/pools/pool_errors.h"
#include "native/draxo/sshcarrier/p1pool/tests/scripted_carriers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace korvel::core::pools {
namespace {

using namespace std::chrono_literals;
using runtime::Error;
using testing::CarrierScript;

using PoolSupervisionTest = testing::ScriptedPoolTest;

// startPool moves the clock by only 1 ms and asserts that the pool came up, so returning from it
// already shows that the start does not wait for slots 1 to 3.
TEST_F(PoolSupervisionTest, SlotsStartOneAfterAnotherAndTheFirstCarrierIsEnough) {
  startPool(4);
  // Up after slot 0 alone; the others follow 150 ms apart.
  EXPECT_EQ(script->dials, 1);
  // The last slot is due at 3 × 150 = 450 ms, so 500 ms covers the whole stagger.
  clock.advance(500ms);
  ASSERT_EQ(script->dials, 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(script->dialSlots[static_cast<std::size_t>(i)], i);
    // Exact equality holds because the clock is virtual and nothing has moved it between the
    // fixture's origin and the first dial.
    EXPECT_EQ(sinceStart(i), i * 150ms);
  }
  EXPECT_EQ(pool->Count(), 4u);
  EXPECT_EQ(pool->Status(), "4/4");
}

// The count is raised to one rather than rejected, so the pool still dials and comes up.
TEST_F(PoolSupervisionTest, ASlotCountBelowOneGivesOneSlot) {
  startPool(0);
  EXPECT_EQ(pool->slotCount(), 1);
  EXPECT_EQ(pool->Status(), "1/1");
}

TEST_F(PoolSupervisionTest, ALossRedialsAtOnceAndFailedDialsBackOff) {
  startPool(1);
  const time::MonoTime cut = rt.now();
  // node() answers the newest carrier of a slot, so the same call further down cuts the redialled
  // carrier, not this one.
  script->node(0)->cut();
  clock.advance(1ms);
  ASSERT_EQ(script->dials, 2);
  EXPECT_LE(script->dialTimes[1] - cut, 1ms);
  EXPECT_EQ(pool->Count(), 1u);

  // From now on every dial fails: 0.5, 1, 2, 4, 8, 8 s, each at 0.75 of its length.
  script->failure = [](int, int) { return Error::make(runtime::ErrorKind::refused, "connection refused"); };
  // The live carrier dates from before the failure was set and is unaffected by it; it has to be
  // cut to make the slot dial again.
  script->node(0)->cut();
  // The six pauses add up to 17.625 s, so 24 s shows them all and still stays under the 25 s that
  // a pool without carriers survives.
  clock.advance(24s);
  const std::vector<time::Duration> pauses = {375ms, 750ms, 1500ms, 3000ms, 6000ms, 6000ms};
  // Three dials come before the first pause ends anything: the start, the redial after the first
  // cut and the immediate one after the second. Six pauses then lead to dials 3 to 8, nine in
  // total.
  ASSERT_GE(script->dialTimes.size(), pauses.size() + 3);
  EXPECT_LE(script->dialTimes[2] - script->dialTimes[1], 1ms);  // the loss: at once
  // Pause i lies between dial i + 2, which failed, and dial i + 3. For i = 0 that is 375 ms from
  // dial 2 to dial 3.
  for (std::size_t i = 0; i < pauses.size(); ++i)
    EXPECT_EQ(script->dialTimes[i + 3] - script->dialTimes[i + 2], pauses[i]) << "pause before dial " << i + 3;
  EXPECT_FALSE(pool->Done().isDone());
}

TEST_F(PoolSupervisionTest, ALateSessionJoinsItsSlotAndItsEndTearsTheWholeCarrierDown) {
  // The script reads this when a dial answers, so it must be set before the pool starts.
  script->lateAfter = 100ms;
  startPool(1);
  clock.advance(150ms);
  // Count goes by sessions and Status by slots: one carrier with two sessions gives 2 here and 1/1
  // below.
  EXPECT_EQ(pool->Count(), 2u);
  EXPECT_EQ(pool->Status(), "1/1");
  // Keep a reference of our own, because the redial overwrites the script's entry for this slot.
  const draxo::SessionPtr first = script->sessions[0];
  // Only the late session's pipe is cut. The first session's pipe is intact, so its end below can
  // come only from the pool tearing the carrier down.
  script->lateNodes[0]->cut();
  clock.advance(10ms);
  EXPECT_TRUE(first->Done().isDone());
  EXPECT_EQ(script->carriers[0], 2);
  // The slot has redialled at once, and the new carrier has just its first session until its own
  // late one arrives 100 ms after the dial.
  EXPECT_EQ(pool->Count(), 1u);
  clock.advance(150ms);
  EXPECT_EQ(pool->Count(), 2u);
}

TEST_F(PoolSupervisionTest, ALateSessionOfACarrierAlreadyTornDownIsClosed) {
  // Long enough for the cut at about 101 ms to fall before the late session, which is due at 500
  // ms.
  script->lateAfter = 500ms;
  startPool(1);
  clock.advance(100ms);
  script->node(0)->cut();
  // This stops at about 521 ms: past the first carrier's late session at 500 ms, short of the
  // second one's at about 601 ms.
  clock.advance(420ms);
  // The first carrier's late session came after its teardown; the new carrier's is due later.
  ASSERT_TRUE(script->lateSessions[0]);
  // The next carrier's late session replaces the map entry, so the first is held here for the
  // comparison at the end.
  const draxo::SessionPtr late = script->lateSessions[0];
  // The script makes late sessions outside the dial's context, so the teardown of the carrier does
  // not end this one by itself; the sink has to turn it away.
  EXPECT_TRUE(late->Done().isDone());
  EXPECT_EQ(pool->Count(), 1u);
  clock.advance(200ms);
  EXPECT_EQ(pool->Count(), 2u);
  EXPECT_NE(script->lateSessions[0], late);
}

struct lossCase {
  std::string name;
  draxo::Code code;
  // True when the code must end the whole pool, false when it costs only the carrier and the slot
  // dials again.
  bool terminal;
};

class PoolLossTest : public PoolSupervisionTest, public ::testing::WithParamInterface<lossCase> {};

TEST_P(PoolLossTest, ACarrierEndedWithACodeEndsThePoolOnlyWhenTerminal) {
  startPool(2);
  // Slot 1 dials at 150 ms, so 200 ms is enough for both slots.
  clock.advance(200ms);
  ASSERT_EQ(pool->Count(), 2u);
  // Slot 0 stays healthy, so if the pool ends it is because of the code and not for want of
  // carriers.
  script->node(1)->endWith(GetParam().code);
  clock.advance(100ms);
  EXPECT_EQ(pool->Done().isDone(), GetParam().terminal);
  EXPECT_EQ(pool->CanReconnect(), !GetParam().terminal);
  if (GetParam().terminal) {
    EXPECT_EQ(draxo::codeOf(pool->Err()), GetParam().code);
    // The healthy carrier of slot 0 goes down with the pool as well.
    EXPECT_EQ(pool->Count(), 0u);
    const int dials = script->dials;
    // 30 s is longer than the longest redial pause, so a slot still running its redial loop would
    // show up as another dial.
    clock.advance(30s);
    EXPECT_EQ(script->dials, dials);
    // Closing an ended pool keeps why it ended.
    pool->Close();
    EXPECT_EQ(draxo::codeOf(pool->Err()), GetParam().code);
    EXPECT_FALSE(pool->CanReconnect());
  } else {
    EXPECT_FALSE(pool->Err());
    // The second carrier on slot 1 proves a redial; a count of two sessions alone would not tell
    // it from a carrier that never ended.
    EXPECT_EQ(script->carriers[1], 2);
    EXPECT_EQ(pool->Count(), 2u);
    // A pool closed while it runs ended without a failure.
    pool->Close();
    EXPECT_TRUE(pool->Done().isDone());
    EXPECT_FALSE(pool->Err());
    EXPECT_TRUE(pool->CanReconnect());
  }
}

INSTANTIATE_TEST_SUITE_P(Codes, PoolLossTest,
                         ::testing::Values(lossCase{"policy_denied", draxo::PolicyDenied, true},
                                           lossCase{"authorization_expired", draxo::AuthorizationExpired, true},
                                           lossCase{"access_revoked", draxo::AccessRevoked, true},
                                           lossCase{"limit_exceeded", draxo::LimitExceeded, false},
                                           lossCase{"idle_timeout", draxo::IdleTimeout, false}),
                         [](const auto& info) { return info.param.name; });

struct graceCase {
  std::string name;
  // Dials from this one on connect again; -1: none does.
  int backFrom;
  // Whether the pool is expected to be over just after the grace.
  bool ends;
};

class PoolGraceTest : public PoolSupervisionTest, public ::testing::WithParamInterface<graceCase> {};

TEST_P(PoolGraceTest, WithoutAnyCarrierThePoolEndsAfterTheGrace) {
  startPool(1);
  const int backFrom = GetParam().backFrom;
  // Set after the start, so dial 0 has already connected. The dial number counts over the whole
  // pool; with backFrom 4, dials 1 to 3 fail and dial 4 connects 375 + 750 + 1500 ms after the
  // cut.
  script->failure = [backFrom](int, int dial) {
    // An empty error lets the dial connect.
    if (backFrom >= 0 && dial >= backFrom) return Error();
    return Error::make(runtime::ErrorKind::refused, "connection refused");
  };
  script->node(0)->cut();
  // This step and the next check the pool 24.9 s and 25.1 s after the cut, on either side of a 25
  // s grace.
  clock.advance(24900ms);
  EXPECT_FALSE(pool->Done().isDone());
  clock.advance(200ms);
  EXPECT_EQ(pool->Done().isDone(), GetParam().ends);
  if (GetParam().ends) {
    // The failure recorded since the carrier was last up: its loss (the node's end of the
    // carrier went away), not the dial failures after it.
    EXPECT_TRUE(runtime::is(pool->Err(), runtime::ErrorKind::endOfStream)) << pool->Err();
    // Running out of carriers is no verdict on the client, so unlike a terminal code it leaves
    // reconnecting allowed.
    EXPECT_TRUE(pool->CanReconnect());
  } else {
    EXPECT_EQ(pool->Count(), 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(Grace, PoolGraceTest,
                         ::testing::Values(graceCase{"nothing_comes_back", -1, true},
                                           graceCase{"a_carrier_back_within_the_grace", 4, false}),
                         [](const auto& info) { return info.param.name; });

TEST_F(PoolSupervisionTest, AStartThatNeverConnectsNamesTheFailureAtTheLimit) {
  script->failure = [](int, int) { return Error::make(runtime::ErrorKind::refused, "connection refused"); };
  PoolHooks hooks;
  hooks.random = &random;
  // The pool is started by hand because startPool asserts a successful start.
  auto outcome = runtime::testing::start(rt, newPoolWithStartupTimeout(rt, runtime::CancelToken::background(), 1,
                                                                        testing::scriptedDial(script), 30s,
                                                                        PoolTiming{}, hooks));
  clock.advance(10ms);
  // By now the first dial has been refused, yet the start goes on waiting: a single failure does
  // not end it.
  EXPECT_FALSE(outcome.ready());
  // Moves past the 30 s start-up limit given above.
  clock.advance(31s);
  ASSERT_TRUE(outcome.value() && !*outcome.value());
  // The message joins the expired limit with the class of the carrier failure; the refusal's own
  // text does not appear.
  EXPECT_EQ(outcome.value()->error().message(), "context deadline exceeded (carrier failure: socket)");
}

TEST_F(PoolSupervisionTest, TheTunnelContextEndingExhaustsThePool) {
  // startPool runs under a background token that nobody can cancel, so this test brings its own.
  auto ctx = runtime::CancelToken::background().withCancel();
  PoolHooks hooks;
  hooks.random = &random;
  auto outcome = runtime::testing::start(
      rt, newPoolWithStartupTimeout(rt, ctx.token, 2, testing::scriptedDial(script), 30s, PoolTiming{}, hooks));
  clock.advance(200ms);
  ASSERT_TRUE(outcome.value() && *outcome.value());
  // Handing the pool to the fixture lets TearDown close it even if a later assertion stops the
  // test.
  pool = **outcome.value();
  ctx.cancel();
  clock.advance(10ms);
  ASSERT_TRUE(pool->Done().isDone());
  EXPECT_EQ(pool->Err().message(), "DRAXO carrier pool exhausted");
  EXPECT_EQ(pool->Count(), 0u);
}

struct degradedCase {
  std::string name;
  std::uint32_t idlePingMs;
  // The node answers pings (the path proves alive) or stays silent.
  bool answers;
  bool ends;
};

class PoolDegradedTest : public PoolSupervisionTest, public ::testing::WithParamInterface<degradedCase> {};

TEST_P(PoolDegradedTest, ASlotMissingTwoMinutesEndsThePoolUnlessThePathProvesAlive) {
  // The node sends this selection in its settings during the handshake, so it has to be in place
  // before the first dial.
  script->selection.IdlePingMS = GetParam().idlePingMs;
  startPool(2);
  clock.advance(200ms);
  ASSERT_EQ(pool->Count(), 2u);
  // A silent node leaves its pipe open: slot 0 still counts as up, but nothing more is heard on
  // it.
  if (!GetParam().answers) script->node(0)->silence();
  // The failure goes by slot, so only slot 1 is kept down; the pool is short of one carrier, never
  // empty, and the grace for an empty pool does not apply.
  script->failure = [](int slot, int) {
    return slot == 1 ? Error::make(runtime::ErrorKind::refused, "connection refused") : Error();
  };
  script->node(1)->cut();
  clock.advance(42s);
  // rfind with position 0 compares only the beginning, so the text of the underlying failure after
  // the prefix is left open.
  EXPECT_EQ(pool->Status().rfind("1/2 degraded_42s (carrier 1 down: ", 0), 0u) << pool->Status();
  // 42 + 77 = 119 s after the cut, just inside the two minutes; the 6 s below take it to 125 s.
  clock.advance(77s);
  EXPECT_FALSE(pool->Done().isDone());
  clock.advance(6s);
  EXPECT_EQ(pool->Done().isDone(), GetParam().ends);
  if (GetParam().ends) {
    EXPECT_EQ(pool->Err().message().rfind("DRAXO pool degraded for 2m0s: carrier 1 down: ", 0), 0u) << pool->Err();
    EXPECT_TRUE(pool->CanReconnect());
  } else {
    EXPECT_TRUE(pool->pathProvenAlive());
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, PoolDegradedTest,
                         ::testing::Values(degradedCase{"pongs_prove_the_path", 10000, true, false},
                                           degradedCase{"nothing_heard", 120000, false, true}),
                         [](const auto& info) { return info.param.name; });

// A carrier that has heard nothing since it was established proves nothing, however fresh.
TEST_F(PoolSupervisionTest, AFreshCarrierThatHeardNothingDoesNotProveThePath) {
  // With pings two minutes apart none is due in the 5 s below, so no pong can count as something
  // heard.
  script->selection.IdlePingMS = 120000;
  startPool(1);
  clock.advance(5s);
  EXPECT_FALSE(pool->pathProvenAlive());
  // The node's answer to this open is the first thing heard after the handshake, and that is what
  // changes the verdict.
  auto opening = runtime::testing::start(rt, pool->dial(runtime::CancelToken::background(), "tcp", "192.0.2.7:80"));
  clock.advance(10ms);
  ASSERT_TRUE(opening.value() && *opening.value());
  EXPECT_TRUE(pool->pathProvenAlive());
}

}  // namespace
}  // namespace korvel::core::pools
