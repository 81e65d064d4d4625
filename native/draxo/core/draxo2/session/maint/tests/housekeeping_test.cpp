#include <gtest/gtest.h>

#include "native/draxo/core/draxo2/session/assoc2.h"
#include "native/draxo/core/draxo2/session/maint/tests/maint_bench.h"
#include "native/draxo/core/wire/code.h"

namespace korvel::core::draxo2 {
namespace {

using namespace testing;

struct HousekeepingTest : ::testing::Test, MaintBench {
  HousekeepingTest() { advance(10min); }

  std::vector<deferredAction> pass() {
    std::lock_guard lock(s->mu);
    return s->housekeeping(now());
  }
  void run(const std::vector<deferredAction>& actions) {
    for (const auto& a : actions) a();
  }
  // A stream last active `idle` ago.
  streamRef openIdle(std::uint32_t id, time::Duration idle) {
    auto st = open(id);
    st->activity.store(s->nanosAt(now() - idle));
    return st;
  }
  static void setApp(const streamRef& st, bool appClosed, bool eof, bool closedWrite = false) {
    std::lock_guard lock(st->mu);
    st->appClosed = appClosed;
    st->eof = eof;
    st->closedWrite = closedWrite;
  }
  bool inTable(const streamRef& st) { return s->streams.count(st->id) > 0; }
  static std::optional<draxo::Code> codeOfStream(const streamRef& st) {
    std::lock_guard lock(st->mu);
    return draxo::codeOf(st->err);
  }
};

TEST_F(HousekeepingTest, RunsAtMostEveryQuarterSecond) {
  EXPECT_TRUE(pass().empty());
  auto st = open(4);
  st->fail(runtime::Error::make(runtime::ErrorKind::reset));
  advance(100ms);
  pass();
  EXPECT_TRUE(inTable(st)) << "a second pass within 100 ms does nothing";
  advance(150ms);
  pass();
  EXPECT_FALSE(inTable(st));
  EXPECT_EQ(s->tombs.count(st->id), 0u) << "a failed stream leaves no tomb";
}

TEST_F(HousekeepingTest, AStreamFinishedOnBothSidesLeavesATomb) {
  auto st = open(4);
  st->finAcked = true;
  st->recvNext = 17;
  setApp(st, false, true);
  EXPECT_TRUE(pass().empty());
  EXPECT_FALSE(inTable(st));
  ASSERT_EQ(s->tombs.count(4), 1u);
  EXPECT_EQ(s->tombs[4].cum, 17u);
}

TEST_F(HousekeepingTest, AClosedStreamWhosePeerNeverEndsIsResetOnceWithNormal) {
  auto st = open(4);
  st->finAcked = true;
  setApp(st, true, false);
  const auto first = pass();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_TRUE(st->resetSent);
  advance(250ms);
  EXPECT_TRUE(pass().empty()) << "the reset happens once";
  run(first);
  EXPECT_FALSE(inTable(st));
  std::lock_guard lock(st->mu);
  EXPECT_TRUE(runtime::is(st->err, runtime::ErrorKind::closed)) << "code 0 ends the stream as closed";
  EXPECT_EQ(sessionStats::get(s->stats.retired), 0u);
}

struct RetireCase {
  std::string name;
  bool appClosed, eof, finRecv, closedWrite, finQueued;
  time::Duration finQueuedAgo;
  time::Duration idle;
  bool retired;
};

TEST_F(HousekeepingTest, IdleHalfClosedStreamsAreRetiredOpenOnesNever) {
  // FinTimeout 30 s and HalfClosedIdle 60 s unless the row sets FinTimeout to 5 s.
  const RetireCase cases[] = {
      {"end received, idle just over 60 s", false, true, false, false, false, {}, 60001ms, true},
      {"end received, idle just under 60 s", false, true, false, false, false, {}, 59s, false},
      {"FIN received, idle 61 s", false, false, true, false, false, {}, 61s, true},
      {"fully open, idle an hour", false, false, false, false, false, {}, 1h, false},
      {"write side closed, data still queued, idle 1 s", false, false, false, true, false, {}, 1s, false},
      {"write side closed, idle 61 s", false, false, false, true, false, {}, 61s, true},
      {"FIN queued 10 s ago, idle 6 s, FinTimeout 5 s", false, false, false, true, true, 10s, 6s, true},
      {"FIN queued 10 s ago, idle 4 s, FinTimeout 5 s", false, false, false, true, true, 10s, 4s, false},
      {"FIN queued 4 s ago, idle 6 s, FinTimeout 5 s", false, false, false, true, true, 4s, 6s, false},
  };
  std::uint32_t id = 2;
  for (const auto& tc : cases) {
    id += 2;
    s->cfg.FinTimeout = tc.finQueued ? 5s : 30s;
    auto st = openIdle(id, tc.idle);
    setApp(st, tc.appClosed, tc.eof, tc.closedWrite);
    st->finRecv = tc.finRecv;
    st->finQueued = tc.finQueued;
    st->finQAt = now() - tc.finQueuedAgo;
    const auto before = sessionStats::get(s->stats.retired);
    advance(250ms);
    const auto actions = pass();
    EXPECT_EQ(actions.size(), tc.retired ? 1u : 0u) << tc.name;
    EXPECT_EQ(sessionStats::get(s->stats.retired) - before, tc.retired ? 1u : 0u) << tc.name;
    run(actions);
    if (tc.retired) {
      EXPECT_FALSE(inTable(st)) << tc.name;
      EXPECT_EQ(codeOfStream(st).value_or(draxo::Code(99)), draxo::IdleTimeout) << tc.name;
    } else {
      std::lock_guard lock(s->mu);
      s->removeStream(st, 0, false);
    }
  }
}

TEST_F(HousekeepingTest, AStreamStillOpeningIsNotRetired) {
  auto st = openIdle(4, 2h);
  setApp(st, false, true);
  {
    std::lock_guard lock(st->mu);
    st->opening = true;
  }
  EXPECT_TRUE(pass().empty());
  EXPECT_TRUE(inTable(st));
}

TEST_F(HousekeepingTest, OldTombsAreDroppedInCreationOrderOnly) {
  const time::Duration ages[] = {130s, 90s, 150s};
  std::uint32_t id = 100;
  for (auto age : ages) {
    s->tombs[id] = tomb{1, now() - age};
    s->tombOrder.push_back(id);
    id += 2;
  }
  pass();
  EXPECT_EQ(s->tombOrder, (std::deque<std::uint32_t>{102, 104}));
  EXPECT_EQ(s->tombs.count(100), 0u);
  EXPECT_EQ(s->tombs.count(104), 1u) << "an older tomb behind a young one waits";
}

TEST_F(HousekeepingTest, AnIdleAssociationIsFailedAndReset) {
  auto idle = newAssoc(s, 7, draxo::Endpoint{.Host = "10.0.0.1", .Port = 53});
  auto busy = newAssoc(s, 9, draxo::Endpoint{.Host = "10.0.0.2", .Port = 123});
  idle->lastActivity.store(s->nanosAt(now() - 61s));
  busy->lastActivity.store(s->nanosAt(now() - 59s));
  {
    std::unique_lock lock(s->amu);
    s->assocs[7] = idle;
    s->assocs[9] = busy;
  }
  const auto actions = pass();
  ASSERT_EQ(actions.size(), 1u);
  run(actions);
  EXPECT_EQ(s->assocs.count(7), 0u);
  EXPECT_EQ(s->assocs.count(9), 1u);
  std::lock_guard lock(idle->mu);
  EXPECT_EQ(draxo::codeOf(idle->err).value_or(draxo::Code(99)), draxo::IdleTimeout);
}

}  // namespace
}  // namespace korvel::core::draxo2
