/*
 * Tests the session that groups a tunnel's bulk flows and scores them, then the classifier wrapper
 * and the tunnel start built around it. Flows are scripted objects with fixed byte counts, and the
 * session's scheduler is the virtual clock, so advancing that clock by 12 s runs the scoring timer
 * inside the test. Results are read from the policy the session records into, or from the captured
 * log line where the figure is not stored. The last test goes through a real runtime and the
 * process's own policy.
 */
#include "native/draxo/pools/policy/policy_session.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "lib/log/capture.h"
#include "lib/runtime/runtime.h"
#include "native/draxo/pools/policy/hybrid_mode.h"
#include "native/draxo/pools/policy/journaled_classifier.h"
#include "native/draxo/pools/policy/policy_start.h"
#include "native/draxo/pools/policy/tests/policy_scratch.h"

namespace korvel::core::pools::testing {
namespace {

using namespace std::chrono_literals;

// A flow whose answers the test sets by hand. A first-byte time of zero stands for a flow that has
// not been answered yet.
struct scriptedFlow final : policyFlow {
  scriptedFlow(std::uint64_t bytes, time::MonoTime at) : bytes(bytes), at(at) {}
  std::uint64_t rx() const override { return bytes; }
  bool closed() const override { return isClosed; }
  time::Duration firstByte() const override { return first; }
  time::MonoTime opened() const override { return at; }

  std::uint64_t bytes;
  time::MonoTime at;
  bool isClosed = false;
  time::Duration first{};
};

class PolicySessionTest : public policyScratch {
 protected:
  std::shared_ptr<policySession> session(int mode = modeHybrid, bool probe = false) {
    return policySession::make(policy, key, mode, probe, clock,
                               [this](time::Duration delay, std::function<void()> fn) {
                                 clock.scheduleAfter(delay, std::move(fn));
                               });
  }
  std::shared_ptr<scriptedFlow> flow(std::uint64_t bytes) { return std::make_shared<scriptedFlow>(bytes, clock.now()); }
  // The scores in memory for one class and mode, or an empty list when the policy does not hold
  // the network.
  std::vector<policySample> recorded(int cls, int mode) {
    auto held = policy.held(key);
    return held ? held->Class[cls].Samples[mode] : std::vector<policySample>{};
  }

  const std::string key = policyKey("v6:2001:db8:1::/64", "203.0.113.7");
};

// The joins come at 0, 50, 100 and 150 ms, so the last is within 100 ms of its predecessor though
// not of the group's start. 6000000 bytes over 12 s are 4 Mbit/s; with one of the four flows empty
// the score is 2.25, which equals 4 * 0.75 * 0.75.
TEST_F(PolicySessionTest, FourBulkFlowsOneOfThemEmptyScore2Point25AsLarge) {
  log::ScopedLogCapture logs;
  auto s = session();
  std::shared_ptr<policyGroup> first;
  for (std::uint64_t bytes : {2000000u, 2000000u, 2000000u, 0u}) {
    auto g = s->join(clock.now());
    if (!first) first = g;
    EXPECT_EQ(g, first) << "a flow 50 ms after the previous joins its group";
    s->add(g, flow(bytes), true);
    clock.advance(50ms);
  }
  EXPECT_EQ(first->size, 4);
  // The loop has already used 200 ms, so this stops at 11.999 s, one step before the timer is due.
  clock.advance(12s - 200ms - 1ms);
  EXPECT_TRUE(recorded(policyLarge, modeHybrid).empty()) << "scored only 12 s after the group began";
  clock.advance(1ms);
  auto large = recorded(policyLarge, modeHybrid);
  ASSERT_EQ(large.size(), 1u);
  EXPECT_DOUBLE_EQ(large[0].Score, 2.25);
  EXPECT_TRUE(first->done);
  // Scoring lets go of the flows, so a group that is still referenced does not keep them alive.
  EXPECT_TRUE(first->flows.empty());
  EXPECT_TRUE(logs.containsFragment("score=2.25 median_hybrid=2.25(1) median_d1_only=0.00(0) size=4 flows=4 zero=1 "
                                    "bytes=6000000 short_p90_ms=0 probe=false"))
      << ::testing::PrintToString(logs.formatted());
}

// The second join makes the first group's size 2 although one flow was added, and it still scores
// as small. Each group has a timer of its own: the second began at 201 ms, and after the last 12 s
// both have been scored.
TEST_F(PolicySessionTest, AGapOfMoreThan100MsStartsANewGroupAndSmallGroupsScoreSmall) {
  auto s = session(modeD1Only, true);
  auto a = s->join(clock.now());
  s->add(a, flow(3000000), true);
  clock.advance(100ms);
  EXPECT_EQ(s->join(clock.now()), a) << "exactly 100 ms still joins";
  clock.advance(101ms);
  auto b = s->join(clock.now());
  EXPECT_NE(b, a);
  s->add(b, flow(4000000), true);
  clock.advance(12s);
  auto small = recorded(policySmall, modeD1Only);
  ASSERT_EQ(small.size(), 2u);
  EXPECT_DOUBLE_EQ(small[0].Score, 2.0);
  EXPECT_NEAR(small[1].Score, 8.0 * 4 / 12, 1e-9);
  EXPECT_TRUE(recorded(policyLarge, modeD1Only).empty());
}

// The counter stands at 5000 when the group begins, and that start value is subtracted: 3000000
// bytes over 12 s are 2.0 Mbit/s. The flow's own 100 bytes play no part.
TEST_F(PolicySessionTest, TheDeliveredCounterReplacesTheFlowsBytes) {
  std::atomic<std::uint64_t> delivered{5000};
  auto s = session();
  s->bind({.delivered = [&delivered] { return delivered.load(); }});
  auto g = s->join(clock.now());
  EXPECT_EQ(g->rx0, 5000u);
  s->add(g, flow(100), true);
  delivered += 3000000;
  clock.advance(12s);
  auto small = recorded(policySmall, modeHybrid);
  ASSERT_EQ(small.size(), 1u);
  EXPECT_DOUBLE_EQ(small[0].Score, 2.0);
}

TEST_F(PolicySessionTest, GroupsThatProveNothingGiveNoSample) {
  struct Case {
    std::string what;
    std::vector<std::uint64_t> bulk;
    bool allClosed;
    bool fallBack;
  };
  const std::vector<Case> cases = {
      {"less than 1 MiB", {1048575}, false, false},
      {"no open bulk flow", {4000000, 4000000}, true, false},
      {"no bulk flow at all", {}, false, false},
      {"the pool fell back during the group", {4000000}, false, true},
  };
  for (const Case& c : cases) {
    // Starts above zero, as it would after earlier fallbacks in the same tunnel; the last case
    // raises it while the group is running. It and the flag below are declared before the session
    // because the bound functions refer to them.
    std::atomic<std::uint64_t> fallbacks{2};
    bool fast = true;
    auto s = session();
    s->bind({.fallbacks = [&fallbacks] { return fallbacks.load(); }, .fastNow = [&fast] { return fast; }});
    auto g = s->join(clock.now());
    for (std::uint64_t bytes : c.bulk) {
      auto f = flow(bytes);
      f->isClosed = c.allClosed;
      s->add(g, f, true);
    }
    if (c.fallBack) ++fallbacks;
    clock.advance(12s);
    EXPECT_EQ(policy.samples(key), 0) << c.what;
    // The fast mark is taken all the same.
    EXPECT_EQ(policy.held(key)->FastAt, nowSeconds()) << c.what;
    // A fast mark is renewed only after 60 s, so the clock moves past that for the next case to
    // take its own mark.
    clock.setWallTime(clock.wallNow() + 61s);
  }
}

// Ten waits count: 10 to 90 ms in steps of 10, and 12 s for the flow that was never answered. The
// ninth of the ten is the p90, hence 90 ms.
TEST_F(PolicySessionTest, TheShortFlowsWaitIsTheirP90WithYoungFlowsLeftOut) {
  log::ScopedLogCapture logs;
  auto s = session();
  auto g = s->join(clock.now());
  s->add(g, flow(2000000), true);
  for (int i = 1; i <= 9; ++i) {
    auto f = flow(10);
    f->first = std::chrono::milliseconds(10 * i);
    s->add(nullptr, f, false);
  }
  s->add(nullptr, flow(0), false);  // never answered: waits the whole 12 s
  clock.advance(11500ms);
  s->add(nullptr, flow(0), false);  // 0.5 s old at the score: left out
  clock.advance(500ms);
  EXPECT_TRUE(logs.containsFragment("size=1 flows=1 zero=0 bytes=2000000 short_p90_ms=90 probe=false"))
      << ::testing::PrintToString(logs.formatted());
}

// Passing no group means the current one. Once that group is scored, both ways of adding leave its
// lists empty, so a late flow is not held by a finished group.
TEST_F(PolicySessionTest, OtherFlowsGoIntoTheCurrentGroupOnlyWhileItIsOpen) {
  auto s = session();
  s->add(nullptr, flow(1), false);  // no group yet: nothing
  auto g = s->join(clock.now());
  s->add(nullptr, flow(1), false);
  EXPECT_EQ(g->shorts.size(), 1u);
  clock.advance(12s);
  EXPECT_TRUE(g->done);
  s->add(nullptr, flow(1), false);
  s->add(g, flow(1), true);
  EXPECT_TRUE(g->shorts.empty());
  EXPECT_TRUE(g->flows.empty());
}

// The pending timer must not keep the session alive. The flow has enough bytes for a score, so a
// count of 0 shows that the timer found no session to score with.
TEST_F(PolicySessionTest, ATimerOfAnEndedSessionDoesNothing) {
  auto s = session();
  s->add(s->join(clock.now()), flow(4000000), true);
  s.reset();
  clock.advance(12s);
  EXPECT_EQ(policy.samples(key), 0);
}

// i % 2 picks both class and mode, giving four small hybrid scores and three large protocol 1
// scores. learn_n adds them all up, whichever mode the session runs in.
TEST_F(PolicySessionTest, JournalFieldsNameTheNetworkTheModeAndTheFreshSamples) {
  for (int i = 0; i < 7; ++i) policy.record(key, i % 2, i % 2, "", 1);
  EXPECT_EQ(session(modeHybrid)->JournalFields(), "net=" + key.substr(0, 8) + " policy=hybrid learn_n=7");
  EXPECT_EQ(session(modeD1Only)->JournalFields(), "net=" + key.substr(0, 8) + " policy=d1_only learn_n=7");
}

struct scriptedClassifier final : hybridClassifierOps {
  std::pair<std::uint64_t, bool> Open(std::string address, std::string host, time::MonoTime) override {
    opened.push_back(address + " " + host);
    return {7, true};
  }
  void Bytes(std::uint64_t id, std::uint64_t sent, std::uint64_t received, time::MonoTime) override {
    // Packs the three arguments into one number, so a swapped or dropped argument shows: 7, 2 and
    // 3 give 7002003.
    bytes += id * 1000000 + sent * 1000 + received;
  }
  void Close(std::uint64_t id, time::MonoTime) override { closed.push_back(id); }
  std::string JournalFields() override { return fields; }

  std::vector<std::string> opened;
  std::uint64_t bytes = 0;
  std::vector<std::uint64_t> closed;
  std::string fields;
};

// Calls pass through to the inner classifier unchanged, including the id it hands out. The journal
// puts the inner fields first and adds the separating space only when there are some.
TEST_F(PolicySessionTest, TheJournaledClassifierClassifiesAsItsClassifierAndAddsTheSession) {
  auto inner = std::make_shared<scriptedClassifier>();
  journaledClassifier journaled(inner, session(modeD1Only));
  EXPECT_EQ(journaled.Open("198.51.100.1:443", "example.org", clock.now()), std::make_pair(std::uint64_t{7}, true));
  journaled.Bytes(7, 2, 3, clock.now());
  journaled.Close(7, clock.now());
  EXPECT_EQ(inner->opened, std::vector<std::string>{"198.51.100.1:443 example.org"});
  EXPECT_EQ(inner->bytes, 7002003u);
  EXPECT_EQ(inner->closed, std::vector<std::uint64_t>{7});
  const std::string mine = "net=" + key.substr(0, 8) + " policy=d1_only learn_n=0";
  EXPECT_EQ(journaled.JournalFields(), mine);
  inner->fields = "bulk=2";
  EXPECT_EQ(journaled.JournalFields(), "bulk=2 " + mine);
}

TEST_F(PolicySessionTest, AStartChoosesLogsAndMakesItsSession) {
  log::ScopedLogCapture logs;
  // The empty scheduler is never called here, because no flow joins a group.
  hybridPolicyStart start = startHybridPolicyWith(policy, "v6:2001:db8:1::/64", "203.0.113.7", clock, {});
  EXPECT_EQ(start.mode, modeD1Only);
  EXPECT_FALSE(start.probe);
  ASSERT_TRUE(start.session);
  EXPECT_EQ(start.session->key(), key);
  EXPECT_EQ(start.session->mode(), modeD1Only);
  EXPECT_TRUE(logs.containsFragment("hybrid policy: key=" + key + " start mode=d1_only probe=false"))
      << ::testing::PrintToString(logs.formatted());

  // The fast mark makes hybrid the default, and its one score has no protocol 1 score to compare
  // with. The second start therefore runs protocol 1 again, this time as a probe.
  policy.markFast(key);
  policy.record(key, policyLarge, modeHybrid, "", 10);
  start = startHybridPolicyWith(policy, "v6:2001:db8:1::/64", "203.0.113.7", clock, {});
  EXPECT_EQ(start.mode, modeD1Only);
  EXPECT_TRUE(start.probe);
  EXPECT_TRUE(logs.containsFragment("hybrid policy: key=" + key + " start mode=d1_only probe=true"));
}

TEST(PolicyStartTest, TheProcessPolicyScoresOnTheRuntimesTimers) {
  time::VirtualClock clock;
  runtime::Runtime rt{clock};
  // The process's policy is shared by the whole test program; an empty folder name keeps it in
  // memory and off the disk.
  SetHybridPolicyDir("");
  hybridPolicyStart start = startHybridPolicy(rt, "v6:2001:db8:99::/64", "192.0.2.9");
  const std::string key = policyKey("v6:2001:db8:99::/64", "192.0.2.9");
  ASSERT_TRUE(start.session);
  auto g = start.session->join(clock.now());
  // 1500000 bytes are above the 1 MiB a group needs before it yields a sample.
  start.session->add(g, std::make_shared<scriptedFlow>(1500000, clock.now()), true);
  clock.advance(12s);
  EXPECT_EQ(hybridLearned().samples(key), 1);
}

}  // namespace
}  // namespace korvel::core::pools::testing
