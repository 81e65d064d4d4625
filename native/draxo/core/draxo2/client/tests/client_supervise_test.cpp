/*
 * Drives a client against the fixture's scripted node on a clock the tests move by hand, and
 * checks how a slot gets a new carrier after a loss, stall, refusal, rebind or refresh. A test
 * that needs failing dials sets `plan`, which decides the outcome of a dial from its slot and
 * number; carriers that already stand are broken by closing the node's end or muting it. The
 * client then reacts while advance() and idle() run, and its reaction is read from dial counts,
 * join sequences, log lines and the slots' carriers. Stall fields belong to the session and are
 * read under its lock.
 */
#include "native/draxo/core/draxo2/client/client2.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "native/draxo/core/draxo2/carrier/carrier_errors2.h"
#include "native/draxo/core/draxo2/client/client_errors.h"
#include "native/draxo/core/draxo2/client/tests/client_fixture.h"
#include "native/draxo/core/draxo2/session/carrier2.h"

namespace korvel::core::draxo2 {
namespace {

using namespace std::chrono_literals;
using testing::dialPlan;
using testing::nodeAnswer;

// An error of the plain kind `other`: slots retry after it, unlike the final refusals further
// down, which end the session.
const runtime::Error kRefused = runtime::Error::make(runtime::ErrorKind::other, "test: connection refused");

// Dial numbers start at 0 and run across all slots. With config(2) the two pre-dials are 0 and 1,
// so failFrom(2, ...) lets the session come up whole and fails the first replacement dial.
class ClientSuperviseTest : public testing::ClientFixture {
 protected:
  // From the dial numbered `from` on, every dial fails with `err`.
  void failFrom(int from, runtime::Error err) {
    // Both values are captured by copy because the plan is called long after this function has
    // returned.
    plan = [from, err](int, int n) {
      dialPlan p;
      if (n >= from) p.err = err;
      return p;
    };
  }
  // Counts lines, not occurrences, so a test can tell an event that happened once from one that
  // repeated, which logged() alone can't show.
  std::size_t countLogged(std::string_view part) const {
    std::size_t k = 0;
    for (const auto& line : *logs) k += line.find(part) != std::string::npos ? 1 : 0;
    return k;
  }
};

TEST_F(ClientSuperviseTest, ADroppedCarrierIsReplacedOnItsSlot) {
  auto c = dialed(config(2));
  ASSERT_TRUE(c);
  ASSERT_EQ(c->CarrierCount(), 2);
  const carrierRef before = c->slotCarrier(1);
  ASSERT_TRUE(before);

  // Closing the node's end makes the carrier end without the client having asked for it, which is
  // what separates this case from a retirement.
  carriersOf(1).at(0)->end->close();
  idle();
  ASSERT_EQ(dialsOf(1), 2u);  // the pre-dial, then the replacement
  const auto fresh = carriersOf(1).at(1);
  EXPECT_TRUE(fresh->ready);
  EXPECT_TRUE(fresh->join());
  EXPECT_EQ(fresh->seq(), 2u);  // the pre-dialled carrier joined with 1
  // The replacement has to join the session that slot 0 still carries; a different ID would mean
  // that a second session had been founded.
  EXPECT_EQ(fresh->sessionID(), carriersOf(0).at(0)->sessionID());
  EXPECT_EQ(c->CarrierCount(), 2);
  EXPECT_NE(c->slotCarrier(1), before);
  EXPECT_EQ(carriersOf(1).at(0)->marks, 1);  // a carrier that ended by itself is reported
  EXPECT_EQ(dialsOf(0), 1u);  // the other slot was left alone
}

TEST_F(ClientSuperviseTest, AFailedPreDialMakesItsSlotDialAgainWithSequenceOne) {
  plan = [](int slot, int n) {
    dialPlan p;
    // Dials 0 and 1 are the pre-dials, so slot 1's pre-dial fails and its next dial, number 2,
    // goes through. The refused dial reached no handshake and used up no sequence, hence the 1
    // expected below.
    if (slot == 1 && n <= 1) p.err = kRefused;
    return p;
  };
  auto c = dialed(config(2));
  ASSERT_TRUE(c);
  ASSERT_EQ(dialsOf(1), 2u);
  ASSERT_EQ(carriersOf(1).size(), 1u);
  EXPECT_EQ(carriersOf(1).at(0)->seq(), 1u);
  EXPECT_EQ(c->CarrierCount(), 2);
  EXPECT_TRUE(runtime::is(c->LastDialError(), kRefused));  // a success does not clear it
}

TEST_F(ClientSuperviseTest, AFailingSlotBacksOffUpToEightSeconds) {
  // Dials 0 and 1 bring up both slots; number 2, slot 1's replacement, is the first to fail. Slot
  // 0 is left alone, so the last entry of the dial list is slot 1's throughout.
  failFrom(2, kRefused);
  auto c = dialed(config(2));
  ASSERT_TRUE(c);
  carriersOf(1).at(0)->end->close();
  idle();
  // The replacement dial goes at once; after each failure the slot waits the back-off and
  // up to half of it again.
  const time::Duration backoffs[] = {500ms, 1s, 2s, 4s, 8s, 8s, 8s};
  for (time::Duration b : backoffs) {
    SCOPED_TRACE(std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(b).count()) + " ms");
    const std::size_t dialled = dialsOf(1);
    const time::MonoTime last = node->dials.back().at;
    while (dialsOf(1) == dialled && clock.now() - last < 20s) advance(10ms);
    // For the 500 ms step the next dial must fall between 500 and 760 ms, and for 8 s between 8
    // and 12.01 s; the extra 10 ms is the step by which the clock moves. The 20 s cap lies above
    // the longest wait, so reaching it means the slot gave up.
    ASSERT_EQ(dialsOf(1), dialled + 1);
    const time::Duration waited = node->dials.back().at - last;
    EXPECT_GE(waited, b);
    EXPECT_LE(waited, b + b / 2 + 10ms);
  }
  // The seven waits add up to at least 31.5 s, longer than a session without any carrier lasts in
  // the grace test below. Slot 0's carrier is what keeps this one alive.
  EXPECT_FALSE(c->Done().isDone());
  EXPECT_EQ(c->CarrierCount(), 1);
}

TEST_F(ClientSuperviseTest, AStalledCarrierIsReplacedAfterStallReplaceWhileAnotherIsLive) {
  auto c = dialed(config(2));
  ASSERT_TRUE(c);
  // Held from before the stall, because the slot will point to another carrier by the time the
  // stall is examined.
  const carrierRef stalled = c->slotCarrier(1);
  carriersOf(1).at(0)->mute = true;
  time::MonoTime stallAt{};
  for (int i = 0; i < 3000 && !logged("draxo2: replacing carrier"); ++i) {
    advance(10ms);
    if (stallAt == time::MonoTime{}) {
      // The lock covers this read alone and is released before the next advance lets the client
      // run. The time taken is the session's own start of the stall, not the moment the loop
      // noticed it, so the 8 s are measured exactly.
      std::lock_guard lock(c->session()->mu);
      if (stalled->wasStalled) stallAt = stalled->stallSince;
    }
  }
  ASSERT_NE(stallAt, time::MonoTime{}) << "the session never found the mute carrier stalled";
  // Reported stalled by the session when it found the stall, by the watcher replacing it
  // and by its slot's supervisor seeing it end.
  EXPECT_EQ(carriersOf(1).at(0)->marks, 3);
  EXPECT_EQ(carriersOf(0).at(0)->marks, 0);
  ASSERT_TRUE(logged("draxo2: replacing carrier " + std::to_string(stalled->id) + " stalled for 8s"));
  // Replaced at the first watcher tick past 8 s of stall.
  EXPECT_GT(clock.now() - stallAt, 8s);
  EXPECT_LE(clock.now() - stallAt, 8s + watchTick + 10ms);
  idle();
  ASSERT_EQ(dialsOf(1), 2u);
  EXPECT_TRUE(carriersOf(1).at(1)->ready);
  EXPECT_EQ(c->CarrierCount(), 2);
  EXPECT_NE(c->slotCarrier(1), stalled);
  EXPECT_EQ(dialsOf(0), 1u);
}

TEST_F(ClientSuperviseTest, ACarrierStalledTwiceIsReplacedSoonEvenWithNoneLive) {
  auto c = dialed(config(1));
  ASSERT_TRUE(c);
  const carrierRef car = c->slotCarrier(0);
  const auto nc = carriersOf(0).at(0);
  // Locks anew for each look, so that the loops below can advance the clock between looks without
  // holding the session's lock.
  const auto stalled = [&] {
    std::lock_guard lock(c->session()->mu);
    return car->wasStalled;
  };
  // Two stall episodes: the first ends when the node answers again.
  nc->mute = true;
  for (int i = 0; i < 3000 && !stalled(); ++i) advance(10ms);
  ASSERT_TRUE(stalled());
  // The first episode is ended as soon as it is seen, before it can lead to a replacement.
  // Recovery clears wasStalled but not the count of episodes, which is why the second one finds
  // stalls at 2.
  nc->mute = false;
  for (int i = 0; i < 3000 && stalled(); ++i) advance(10ms);
  ASSERT_FALSE(stalled());
  EXPECT_FALSE(logged("draxo2: replacing carrier"));
  nc->mute = true;
  for (int i = 0; i < 3000 && !stalled(); ++i) advance(10ms);
  ASSERT_TRUE(stalled());
  time::MonoTime since{};
  {
    std::lock_guard lock(c->session()->mu);
    EXPECT_EQ(car->stalls, 2u);
    since = car->stallSince;
  }
  // These 300 steps cover 3 s, so a carrier that waited the 8 s of a first stall, as in the test
  // above, would fail here.
  for (int i = 0; i < 300 && !logged("draxo2: replacing carrier"); ++i) advance(10ms);
  ASSERT_TRUE(logged("draxo2: replacing carrier"));
  EXPECT_GE(clock.now() - since, repeatedStallFor);
  EXPECT_LE(clock.now() - since, repeatedStallFor + watchTick + 10ms);
  idle();
  EXPECT_EQ(dialsOf(0), 2u);
  EXPECT_EQ(c->CarrierCount(), 1);
  EXPECT_NE(c->slotCarrier(0), car);
}

TEST_F(ClientSuperviseTest, ABlackoutAsksEverySlotForAFreshCarrierOnce) {
  auto c = dialed(config(2));
  ASSERT_TRUE(c);
  // Muting applies to the carriers that exist now. Those dialled later answer normally, which is
  // what lets the blackout end.
  for (const auto& nc : node->carriers) nc->mute = true;
  for (int i = 0; i < 6000 && !logged("draxo2: every carrier stalled for "); ++i) advance(10ms);
  ASSERT_TRUE(logged("draxo2: every carrier stalled for ")) << "no blackout was seen";
  idle();
  EXPECT_EQ(dialsOf(0), 2u);
  EXPECT_EQ(dialsOf(1), 2u);
  // The fresh carriers replace the stalled ones and the blackout is over: no further dials.
  advance(60s);
  EXPECT_EQ(dialsOf(0), 2u);
  EXPECT_EQ(dialsOf(1), 2u);
  EXPECT_EQ(countLogged("draxo2: every carrier stalled for "), 1u);
  EXPECT_EQ(c->CarrierCount(), 2);
  EXPECT_FALSE(c->Done().isDone());
}

TEST_F(ClientSuperviseTest, WithoutAnyCarrierForTheGraceTheSessionFails) {
  // Dial 0 founds the session and every later one is refused, so after the close no carrier can
  // come back.
  failFrom(1, kRefused);
  auto c = dialed(config(1));
  ASSERT_TRUE(c);
  carriersOf(0).at(0)->end->close();
  idle();
  ASSERT_EQ(c->CarrierCount(), 0);
  // Brackets the grace: the session still stands 25 s after the loss and has failed by 26 s.
  advance(25s);
  EXPECT_FALSE(c->Done().isDone());
  advance(1s);
  ASSERT_TRUE(c->Done().isDone());
  EXPECT_TRUE(runtime::is(c->Err(), ErrAllCarriersDown())) << c->Err();
  EXPECT_EQ(c->Err().message(), "draxo2: every carrier is down");
  // The supervisors stop with the session.
  const std::size_t dialled = node->dials.size();
  advance(60s);
  EXPECT_EQ(node->dials.size(), dialled);
}

TEST_F(ClientSuperviseTest, ACarrierBackWithinTheGraceKeepsTheSession) {
  plan = [](int, int n) {
    dialPlan p;
    // Dials 1, 2 and 3 fail and are followed by waits of 500 ms, 1 s and 2 s, each up to half
    // longer. Dial 4 therefore succeeds 3.5 to 5.25 s after the loss, well inside the grace.
    if (n >= 1 && n < 4) p.err = kRefused;  // three failures, then the node is back
    return p;
  };
  auto c = dialed(config(1));
  ASSERT_TRUE(c);
  carriersOf(0).at(0)->end->close();
  advance(60s);
  EXPECT_FALSE(c->Done().isDone()) << c->Err();
  EXPECT_EQ(c->CarrierCount(), 1);
}

TEST_F(ClientSuperviseTest, FinalRefusalsOfAJoinFailTheSession) {
  // Slot 1's pre-dialled carrier meets the refusal in its join; for the dial errors, its
  // pre-dialled carrier is closed in the handshake and the slot's own dial is refused.
  struct Case {
    const char* name;
    dialPlan refusal;
    bool onRedial;
    std::function<bool(const runtime::Error&)> check;
  };
  dialPlan lost;
  lost.node.kind = nodeAnswer::sessionError;
  lost.node.code = 64;
  dialPlan otherLimits;
  otherLimits.node.streamWindow = 1048576;
  dialPlan unsupported;
  unsupported.err = ErrUnsupported();
  dialPlan revoked;
  revoked.err = draxo::AccessRevoked.err();
  const Case cases[] = {
      {"the node knows no such session", lost, false,
       [](const runtime::Error& e) { return runtime::is(e, ErrSessionLost()); }},
      {"settings with other limits", otherLimits, false,
       [](const runtime::Error& e) { return runtime::is(e, ErrSessionLost()); }},
      {"the node no longer offers protocol 2", unsupported, true,
       [](const runtime::Error& e) { return runtime::is(e, ErrUnsupported()); }},
      {"a terminal dial error", revoked, true,
       [](const runtime::Error& e) { return draxo::codeOf(e) == draxo::AccessRevoked; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const dialPlan refusal = c.refusal;
    const bool onRedial = c.onRedial;
    // Slot 0 gets a default plan, so dialed() still returns a client and the refusal hits a
    // session that is already up. With onRedial, dial 1 connects but is closed at once and dial 2
    // brings the refusal; without it, dial 1 carries the refusal itself.
    plan = [refusal, onRedial](int slot, int n) {
      dialPlan p;
      if (slot != 1) return p;
      if (!onRedial) return refusal;
      if (n == 1) p.node.kind = nodeAnswer::closeAtOnce;
      return n == 1 ? p : refusal;
    };
    auto cl = dialed(config(2));
    ASSERT_TRUE(cl);
    idle();
    ASSERT_TRUE(cl->Done().isDone());
    EXPECT_TRUE(c.check(cl->Err())) << cl->Err();
    // Starts the next case with a new node and dial numbers from 0, on which the plan's test for n
    // == 1 depends.
    fresh();
  }
}

TEST_F(ClientSuperviseTest, ARefusedJoinIsLoggedAndTheSlotBacksOff) {
  plan = [](int slot, int n) {
    dialPlan p;
    if (slot == 1 && n == 1) {
      // This code refuses one join without ending the session, unlike code 64 in the test above.
      p.node.kind = nodeAnswer::sessionError;
      p.node.code = draxo::LimitExceeded.value();
    }
    return p;
  };
  auto c = dialed(config(2));
  ASSERT_TRUE(c);
  EXPECT_TRUE(logged("draxo2: carrier 1 join failed: draxo error 7"));
  EXPECT_EQ(carriersOf(1).at(0)->marks, 1);  // a refused handshake marks its stream stalled
  EXPECT_EQ(draxo::codeOf(c->LastDialError()), draxo::LimitExceeded);
  EXPECT_FALSE(c->Done().isDone());
  // The slot's next join comes with sequence 2.
  advance(1s);
  // One second is enough for the first back-off, at most 750 ms. The refused join reached the
  // handshake and used up sequence 1, whereas a dial that fails outright leaves the number free.
  ASSERT_EQ(carriersOf(1).size(), 2u);
  EXPECT_EQ(carriersOf(1).at(1)->seq(), 2u);
  EXPECT_EQ(c->CarrierCount(), 2);
}

TEST_F(ClientSuperviseTest, ARebindReplacesEveryCarrierAndAFailedOneKeepsTheOld) {
  auto c = dialed(config(2));
  ASSERT_TRUE(c);
  const carrierRef old0 = c->slotCarrier(0);
  const carrierRef old1 = c->slotCarrier(1);
  c->Rebind();
  idle();
  EXPECT_EQ(dialsOf(0), 2u);
  EXPECT_EQ(dialsOf(1), 2u);
  // Sequences are counted for each slot: slot 0's first join after the founding carrier is 1,
  // while slot 1 already used 1 for its pre-dialled carrier.
  EXPECT_EQ(carriersOf(0).at(1)->seq(), 1u);
  EXPECT_EQ(carriersOf(1).at(1)->seq(), 2u);
  EXPECT_NE(c->slotCarrier(0), old0);
  EXPECT_NE(c->slotCarrier(1), old1);
  advance(2s);  // the retired carriers drain and go
  EXPECT_EQ(c->CarrierCount(), 2);

  // A rebind whose dial fails keeps a carrier that is not stalled.
  failFrom(static_cast<int>(node->dials.size()), kRefused);
  // Four dials have been made by now, so the failures begin with number 4, the first dial of the
  // second rebind.
  const carrierRef kept = c->slotCarrier(1);
  c->Rebind();
  idle();
  EXPECT_EQ(c->slotCarrier(1), kept);
  EXPECT_EQ(c->CarrierCount(), 2);
}

TEST_F(ClientSuperviseTest, ARebindRefusedForLackOfASlotGivesUpTheOldCarrierFirst) {
  auto c = dialed(config(2));
  ASSERT_TRUE(c);
  const auto from = static_cast<int>(node->dials.size());
  plan = [from](int slot, int n) {
    dialPlan p;
    // Refuses exactly one dial, the first after setup, so the attempt that follows the old
    // carrier's retirement can succeed.
    if (slot == 1 && n == from) p.err = errNoSlot();
    return p;
  };
  const carrierRef old1 = c->slotCarrier(1);
  // Asks slot 1 alone. Rebind() would make slot 0 dial too, and dial number `from` might then not
  // be slot 1's.
  c->rebind[1].post();
  idle();
  advance(2s);
  // The old carrier was retired so the node frees its slot, and the slot dialled again.
  EXPECT_NE(c->slotCarrier(1), old1);
  EXPECT_TRUE(c->slotCarrier(1));
  // The pre-dial, the rebind's refused dial and the one made after the old carrier was given up.
  EXPECT_EQ(dialsOf(1), 3u);
  EXPECT_EQ(c->CarrierCount(), 2);
  EXPECT_FALSE(c->Done().isDone());
}

TEST_F(ClientSuperviseTest, CarriersAreRefreshedAtTheirAgeSpreadBySlot) {
  ClientConfig cfg = config(2);
  cfg.CarrierRefresh = 60s;
  auto c = dialed(cfg);
  ASSERT_TRUE(c);
  const carrierRef old0 = c->slotCarrier(0);
  const carrierRef old1 = c->slotCarrier(1);
  // Checks either side of both ages: nothing at 59.9 s, slot 0 renewed by 60.1 s, slot 1 untouched
  // at 94.9 s and renewed by 95.1 s. The spread keeps the slots from being renewed together.
  advance(59900ms);
  EXPECT_EQ(node->dials.size(), 2u);
  advance(200ms);
  idle();
  EXPECT_EQ(dialsOf(0), 2u);
  EXPECT_EQ(dialsOf(1), 1u);
  EXPECT_NE(c->slotCarrier(0), old0);
  EXPECT_EQ(carriersOf(0).at(1)->seq(), 1u);
  advance(34800ms);  // slot 1 is 35 s later
  EXPECT_EQ(dialsOf(1), 1u);
  advance(200ms);
  idle();
  EXPECT_EQ(dialsOf(1), 2u);
  EXPECT_NE(c->slotCarrier(1), old1);
  EXPECT_EQ(carriersOf(1).at(1)->seq(), 2u);
  advance(2s);
  EXPECT_EQ(c->CarrierCount(), 2);
}

TEST_F(ClientSuperviseTest, ARefreshRefusedForLackOfASlotKeepsTheOnlyCarrier) {
  ClientConfig cfg = config(1);
  cfg.CarrierRefresh = 60s;
  failFrom(1, errNoSlot());
  auto c = dialed(cfg);
  ASSERT_TRUE(c);
  const carrierRef only = c->slotCarrier(0);
  advance(61s);
  idle();
  EXPECT_EQ(dialsOf(0), 2u);
  // The same refusal makes a rebind with two carriers retire the old one first; here that would
  // leave the session with none, so the carrier stays.
  EXPECT_EQ(c->slotCarrier(0), only);
  EXPECT_EQ(c->CarrierCount(), 1);
  EXPECT_FALSE(c->Done().isDone());
  EXPECT_TRUE(runtime::is(c->LastDialError(), errNoSlot()));
  // The next attempt comes at the next refresh age (120 s).
  advance(58s);
  // At 119 s there has been no retry since the refusal at 60 s: a failed refresh doesn't enter the
  // slot's dial back-off. By 121 s the next age has passed and the third dial is made.
  EXPECT_EQ(dialsOf(0), 2u);
  advance(2s);
  EXPECT_EQ(dialsOf(0), 3u);
}

TEST_F(ClientSuperviseTest, ADueFamilyIsReprobedOnTheFiveSecondTick) {
  auto families = std::make_shared<FamilyDialer>();
  families->V4 = "127.0.0.1:22";
  families->V6 = "[::1]:22";
  // Puts the dialer on the test's clock, so that its back-off moves with advance().
  families->Now = [this] { return clock.now(); };
  std::vector<std::string> reports;
  families->OnReport = [&reports](const std::string& family, const runtime::Error& err) {
    reports.push_back(family + (err ? " failed" : " ok"));
  };
  ClientConfig cfg = config(1);
  cfg.Families = families;
  auto c = dialed(cfg);
  ASSERT_TRUE(c);
  EXPECT_EQ(reports, (std::vector<std::string>{"v4 ok"}));  // the founding handshake
  // With a zero duration the family is due again at once, so the 5 s that follow are purely the
  // wait for the tick.
  families->MarkOut(kFamilyV6, 0s);
  advance(4900ms);
  EXPECT_FALSE(logged("draxo2: family v6 re-probe: "));
  advance(100ms);
  idle();
  // The re-probe dial fails (the configuration has no device key): the family stays bad.
  EXPECT_TRUE(logged("draxo2: family v6 re-probe: "));
  EXPECT_FALSE(logged("draxo2: family v6 re-probe: none"));
  EXPECT_EQ(families->Bad(), (std::vector<std::string>{"v6"}));
  EXPECT_EQ(countLogged("draxo2: family v6 re-probe: "), 1u);
  advance(20s);
  // Four more ticks fall within these 20 s, and the failed re-probe keeps all of them from trying
  // again.
  EXPECT_EQ(countLogged("draxo2: family v6 re-probe: "), 1u);  // backed off
  EXPECT_EQ(c->CarrierCount(), 1);
}

TEST_F(ClientSuperviseTest, CloseEndsTheSessionAndTheSupervision) {
  auto c = dialed(config(2));
  ASSERT_TRUE(c);
  // Started rather than waited for, since this thread is the one that moves the clock and Close()
  // may need time to pass before it completes.
  auto closed = runtime::testing::start(rt, c->Close());
  idle();
  advance(1s);
  ASSERT_TRUE(closed.ready());
  EXPECT_TRUE(c->Done().isDone());
  EXPECT_TRUE(c->ctx.isDone());
  const std::size_t dialled = node->dials.size();
  advance(60s);
  EXPECT_EQ(node->dials.size(), dialled);
  for (const auto& nc : node->carriers) {
    EXPECT_TRUE(nc->ended);
    EXPECT_EQ(nc->marks, 0);  // carriers that end with the client are not stalled
  }
}

}  // namespace
}  // namespace korvel::core::draxo2
