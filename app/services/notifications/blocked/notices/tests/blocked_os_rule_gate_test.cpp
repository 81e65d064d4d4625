#include "app/services/notifications/blocked/notices/blocked_os_rule_gate.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lib/time/virtual_clock.h"

namespace korvel::app {
namespace {

using std::chrono::minutes;
using std::chrono::seconds;

BlockedSite event(std::int64_t seq, std::string rule) {
  BlockedSite site;
  site.seq = seq;
  site.host = "host" + std::to_string(seq) + ".example";
  site.rule = std::move(rule);
  return site;
}

// A history as the core keeps it: every event so far, oldest first.
class History {
 public:
  History& add(std::int64_t seq, std::string rule) {
    _events.push_back(event(seq, std::move(rule)));
    return *this;
  }
  const std::vector<BlockedSite>& events() const { return _events; }

 private:
  std::vector<BlockedSite> _events;
};

std::optional<std::int64_t> seqOf(const std::optional<BlockedSite>& picked) {
  return picked ? std::optional<std::int64_t>(picked->seq) : std::nullopt;
}

class BlockedOsRuleGateTest : public ::testing::Test {
 protected:
  time::VirtualClock clock;
  BlockedOsRuleGate gate{clock};
};

TEST_F(BlockedOsRuleGateTest, TheFirstPassNotifiesNothingThatWasAlreadyThere) {
  History history;
  for (int seq = 1; seq <= 5; ++seq) history.add(seq, "rule-" + std::to_string(seq));
  EXPECT_EQ(gate.next(history.events()), std::nullopt);
  EXPECT_EQ(gate.lastSeq(), 5);
  EXPECT_EQ(gate.next(history.events()), std::nullopt) << "nothing new";

  clock.advance(seconds(3));
  history.add(6, "rule-6");
  EXPECT_EQ(seqOf(gate.next(history.events())), 6);
  EXPECT_EQ(gate.lastSeq(), 6);
}

TEST_F(BlockedOsRuleGateTest, AnEmptyFirstHistoryStartsTheWatchAtZero) {
  EXPECT_EQ(gate.next({}), std::nullopt);
  EXPECT_EQ(gate.lastSeq(), 0);
  // The history's first event is news now.
  EXPECT_EQ(seqOf(gate.next(History().add(1, "r").events())), 1);
}

TEST_F(BlockedOsRuleGateTest, PacesOnVirtualTime) {
  // Each step: time moves, events arrive, one pass; the pick expected of that pass.
  struct Step {
    const char* name;
    std::chrono::seconds after;
    std::vector<BlockedSite> arriving;
    std::optional<std::int64_t> picked;
  };
  // Times after the start: the first notice at 3 s.
  const Step steps[] = {
      {"first_pass_sets_the_watermark", seconds(0), {event(1, "a")}, std::nullopt},
      {"two_new_events_give_one_notice", seconds(3), {event(2, "a"), event(3, "b")}, 2},
      {"10s_after_a_notice_nothing", seconds(10), {event(4, "c")}, std::nullopt},
      {"29s_after_still_nothing", seconds(19), {event(5, "d")}, std::nullopt},
      {"30s_after_a_new_rule", seconds(1), {event(6, "e")}, 6},
      {"passed_over_events_stay_dropped", seconds(40), {}, std::nullopt},
      {"same_rule_333s_after_its_notice", seconds(263), {event(7, "a")}, std::nullopt},
      {"a_recent_rule_is_skipped_for_a_fresh_one_behind_it", seconds(3), {event(8, "e"), event(9, "f")}, 9},
      {"same_rule_599s_after_its_notice", seconds(263), {event(10, "a")}, std::nullopt},
      {"same_rule_600s_after_its_notice", seconds(1), {event(11, "a")}, 11},
  };
  History history;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    clock.advance(step.after);
    for (const BlockedSite& site : step.arriving) history.add(site.seq, site.rule);
    EXPECT_EQ(seqOf(gate.next(history.events())), step.picked);
  }
}

TEST_F(BlockedOsRuleGateTest, EventsOfSeqZeroOrBelowAreNeverPicked) {
  EXPECT_EQ(gate.next(History().add(0, "a").events()), std::nullopt);
  EXPECT_EQ(gate.lastSeq(), 0);
  EXPECT_EQ(gate.next(History().add(0, "a").add(-3, "b").events()), std::nullopt);
}

TEST_F(BlockedOsRuleGateTest, ResetMakesTheNextPassAFirstPassAndForgetsThePacing) {
  History history;
  history.add(1, "a");
  gate.next(history.events());
  history.add(2, "a");
  ASSERT_EQ(seqOf(gate.next(history.events())), 2);

  gate.reset();
  EXPECT_EQ(gate.lastSeq(), -1);
  EXPECT_EQ(gate.rulesRemembered(), 0u);
  // A new generation's history begins again at 1; its first look picks nothing.
  History restarted;
  restarted.add(1, "a");
  EXPECT_EQ(gate.next(restarted.events()), std::nullopt);
  // Neither the 30 s spacing nor rule "a"'s 10 minutes carry over the reset.
  restarted.add(2, "a");
  EXPECT_EQ(seqOf(gate.next(restarted.events())), 2);
}

TEST_F(BlockedOsRuleGateTest, KeepsAtMost100RuleDigestsEvictingTheOldestInsertedFirst) {
  History history;
  history.add(1, "seed");
  gate.next(history.events());
  std::int64_t seq = 1;
  auto notifyRule = [&](const std::string& rule) {
    clock.advance(seconds(30));
    history.add(++seq, rule);
    return seqOf(gate.next(history.events())) == seq;
  };
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(notifyRule("rule-" + std::to_string(i))) << i;
  EXPECT_EQ(gate.rulesRemembered(), 100u);
  // rule-1, picked long ago, is picked again and keeps its place right behind rule-0.
  ASSERT_TRUE(notifyRule("rule-1"));
  ASSERT_TRUE(notifyRule("rule-new-a"));
  // This one pushes out the oldest inserted entries: rule-0, then rule-1, although rule-1
  // was picked only a minute ago and rule-2 an hour ago.
  ASSERT_TRUE(notifyRule("rule-new-b"));
  EXPECT_LE(gate.rulesRemembered(), 100u);
  EXPECT_TRUE(notifyRule("rule-1")) << "rule-1 was forgotten, so it is not held back";
  EXPECT_FALSE(notifyRule("rule-new-a")) << "still remembered and picked under 10 minutes ago";
  EXPECT_LE(gate.rulesRemembered(), 100u);
}

}  // namespace
}  // namespace korvel::app
