#include <gtest/gtest.h>

#include "native/draxo/core/draxo2/session/maint/tests/maint_bench.h"

namespace korvel::core::draxo2 {
namespace {

using namespace testing;

struct NextWakeTest : ::testing::Test, MaintBench {
  time::Duration wakeIn() {
    std::lock_guard lock(s->mu);
    return s->nextWake(now());
  }
};

struct IdleCase {
  std::string name;
  time::Duration idleProbe;
  time::Duration probedAgo;
  bool inUse;
  time::Duration want;
};

TEST_F(NextWakeTest, AnIdleSessionSleepsUntilTheNextProbeBetween1msAnd1s) {
  const IdleCase cases[] = {
      {"idle interval beyond the cap", 25s, 10s, false, 1s},
      {"idle probe due in 300 ms", 15s, 14700ms, false, 300ms},
      {"busy carrier due in 70 ms", 15s, 30ms, true, 70ms},
      {"due in 400 us", 15s, 99600us, true, 1ms},
      {"overdue", 15s, 200ms, true, 1ms},
  };
  auto c = join(20ms);
  advance(1min);
  for (const auto& tc : cases) {
    s->lim.IdleProbe = tc.idleProbe;
    c->probeSent = now() - tc.probedAgo;
    c->lastUse = tc.inUse ? now() : time::MonoTime{};
    s->probeHint.store(123);
    EXPECT_EQ(wakeIn(), tc.want) << tc.name;
    EXPECT_EQ(s->probeHint.load(), 0) << tc.name << ": no held standby, no hint";
  }
}

TEST_F(NextWakeTest, AnythingInFlightOrWaitingWakesEvery10ms) {
  auto c = join(20ms);
  advance(1min);
  c->probeSent = now();
  s->probeHint.store(5);
  c->probeOutstanding = true;
  EXPECT_EQ(wakeIn(), 10ms);
  EXPECT_EQ(s->probeHint.load(), 0);

  c->probeOutstanding = false;
  c->inflight = 1;
  EXPECT_EQ(wakeIn(), 10ms);

  c->inflight = 0;
  auto st = open(4);
  s->sendSet.add(st);
  EXPECT_EQ(wakeIn(), 10ms);
  s->sendSet.remove(st);
  s->ackSet.add(st);
  EXPECT_EQ(wakeIn(), 10ms);
  s->ackSet.remove(st);
  EXPECT_EQ(wakeIn(), 1s) << "idle again: until the idle probe, capped";
}

TEST_F(NextWakeTest, AHeldStandbySetsTheHintInsteadOfTheTimer) {
  auto regular = join(20ms);
  auto standby = join(20ms, true);
  advance(1min);
  regular->probeSent = now();
  standby->probeSent = now() - 1s;
  EXPECT_EQ(wakeIn(), 1s) << "the standby's probe in 4 s does not shorten the sleep";
  EXPECT_EQ(s->probeHint.load(), s->nanosAt(standby->probeSent + 5s));
}

TEST_F(NextWakeTest, OwedAcknowledgementsWakeEvery20ms) {
  auto c = join(20ms);
  advance(1min);
  c->probeSent = now();
  auto st = open(4);
  s->ackWatch.add(st);
  EXPECT_EQ(wakeIn(), 1s) << "a watched stream that never received data";

  st->lastDataAt = now() - 500ms;
  st->ackShots = 1;
  EXPECT_EQ(wakeIn(), 20ms);
  st->ackShots = 2;
  EXPECT_EQ(wakeIn(), 1s) << "both idle shots spent";
  st->ooo[7] = draxo::PayloadBuffer::copyOf(crypto::Bytes(10, 1));
  EXPECT_EQ(wakeIn(), 20ms) << "out-of-order data held";
  st->ooo.clear();
  st->ackShots = 0;
  st->lastDataAt = now() - 1500ms;
  EXPECT_EQ(wakeIn(), 1s) << "data older than a second";
}

}  // namespace
}  // namespace korvel::core::draxo2
