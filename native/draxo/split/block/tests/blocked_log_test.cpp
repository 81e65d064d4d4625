/*
 * Drives the blocked log through addSourced, events, json and clear, with a virtual clock in place
 * of real time. A repeat within a minute joins the earlier event, a longer gap starts a new one,
 * and clear empties the list while numbering goes on. The fixture builds a fresh clock and log for
 * each test, so sequence numbers start at 1 in each. Time moves just where a test advances the
 * clock.
 */
#include "native/draxo/split/block/blocked_log.h"

#include "lib/json/json.h"
#include "lib/time/virtual_clock.h"

#include <gtest/gtest.h>

namespace korvel::core::split {
namespace {

using namespace std::chrono_literals;

class BlockedLogTest : public ::testing::Test {
 protected:
  // Declared before log because log is built from it, and members are built in order of
  // declaration.
  time::VirtualClock clock;
  blockedLog log{clock, [](time::WallTime) { return std::chrono::seconds(0); }};
};

TEST_F(BlockedLogTest, RepeatsWithinAMinuteMergeAndLaterOnesDoNot) {
  log.addSourced("ads.example", "ads.example", "tcp", 443, false, "");
  clock.advance(59s);
  log.addSourced("ads.example", "ads.example", "tcp", 80, true, "company");
  auto events = log.events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Count, 2);
  EXPECT_EQ(events[0].Seq, 2u);
  EXPECT_TRUE(events[0].Page);
  EXPECT_EQ(events[0].Port, 80);
  EXPECT_EQ(events[0].Source, "company");
  EXPECT_EQ(events[0].At - events[0].First, 59s);

  // This call comes 61 s after the second and 120 s after the first, so it is past the minute
  // measured from either one.
  clock.advance(61s);
  log.addSourced("ads.example", "ads.example", "tcp", 443, false, "");
  events = log.events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].Count, 1);
  EXPECT_EQ(events[1].Seq, 3u);
}

TEST_F(BlockedLogTest, MergeKeepsAnOddPortAndMovesTheEventToTheEnd) {
  log.addSourced("a.example", "a.example", "udp", 5000, false, "");
  log.addSourced("b.example", "b.example", "tcp", 443, false, "");
  // Joins the first event although b.example came between them, and port 5001 is dropped.
  log.addSourced("a.example", "a.example", "udp", 5001, false, "");
  const auto events = log.events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].Host, "a.example");
  EXPECT_EQ(events[1].Port, 5000);  // only 80 and 443 replace the port
}

TEST_F(BlockedLogTest, TheHundredAndFirstEventPushesOutTheOldest) {
  // Runs from 0 to 100, so 101 distinct hosts go in: h0 falls out and h1 becomes the oldest.
  for (int i = 0; i <= 100; ++i) {
    log.addSourced("h" + std::to_string(i) + ".example", "r", "tcp", 443, false, "");
  }
  const auto events = log.events();
  ASSERT_EQ(events.size(), kSplitBlockedKeep);
  EXPECT_EQ(events.front().Host, "h1.example");
  const auto list = json::Json::parse(log.json());
  EXPECT_EQ(list.front()["host"], "h100.example");  // newest first
  EXPECT_EQ(list.back()["host"], "h1.example");
}

TEST_F(BlockedLogTest, JsonHasTheKeysInOrderAndLeavesOutAnEmptySource) {
  EXPECT_EQ(log.json(), "[]");
  // Half a second shows that the fraction is printed without trailing zeros, as 01.5Z.
  clock.advance(1500ms);
  log.addSourced("ads.example", "ads.example", "icmp", 0, false, "");
  log.addSourced("c.example", "c.example", "tcp", 80, true, "company");
  EXPECT_EQ(log.json(),
            "[{\"seq\":2,\"at\":\"2026-01-01T00:00:01.5Z\",\"first\":\"2026-01-01T00:00:01.5Z\","
            "\"host\":\"c.example\",\"rule\":\"c.example\",\"port\":80,\"network\":\"tcp\",\"page\":true,"
            "\"count\":1,\"source\":\"company\"},"
            "{\"seq\":1,\"at\":\"2026-01-01T00:00:01.5Z\",\"first\":\"2026-01-01T00:00:01.5Z\","
            "\"host\":\"ads.example\",\"rule\":\"ads.example\",\"port\":0,\"network\":\"icmp\",\"page\":false,"
            "\"count\":1}]");
  log.clear();
  EXPECT_EQ(log.json(), "[]");
  // The two events before clear took 1 and 2, so this one gets 3.
  log.addSourced("d.example", "d.example", "tcp", 443, false, "");
  EXPECT_EQ(log.events().front().Seq, 3u);  // the sequence keeps counting
}

TEST_F(BlockedLogTest, ClearDropsTheEventsButNotTheSequence) {
  log.addSourced("a.example", "a.example", "tcp", 443, false, "");
  log.clear();
  EXPECT_EQ(log.json(), "[]");
  log.addSourced("a.example", "a.example", "tcp", 443, false, "");
  ASSERT_EQ(log.events().size(), 1u);
  EXPECT_EQ(log.events().front().Seq, 2u);
  // The clock has not moved, so a count of 1 shows that clear also forgets what a repeat could
  // join.
  EXPECT_EQ(log.events().front().Count, 1);
}

}  // namespace
}  // namespace korvel::core::split
