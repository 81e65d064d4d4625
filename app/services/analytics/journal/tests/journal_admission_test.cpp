// The admission caps: fixed windows counted from the epoch, the per-name minute counter and
// its bound, each refusal reason with the caps it comes from, and the per-queue summaries.

#include "app/services/analytics/journal/journal_admission.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/services/analytics/journal/name_rate.h"
#include "app/services/analytics/journal/rate_window.h"

namespace korvel::app {
namespace {

// All eight takes run against one window, so their order matters. Two fit in the bucket 0 to 999
// and the third is refused; 1000 opens the next bucket, where 1001 is the second and both takes at
// 1999 are over.
TEST(RateWindowTest, BucketsAreFixedIntervalsFromTheEpoch) {
  RateWindow window(2, 1000);
  struct Take {
    std::int64_t at;
    bool allowed;
  };
  // 999 and 1000 are a millisecond apart but in different buckets; refused takes count.
  const std::vector<Take> takes = {{0, true},     {500, true},   {999, false}, {1000, true},
                                   {1001, true},  {1999, false}, {1999, false}, {5000, true}};
  for (const Take& t : takes) EXPECT_EQ(window.take(t.at), t.allowed) << t.at;
  EXPECT_EQ(window.count(), 1);
}

TEST(NameRateTest, CountsEachNamePerMinuteAndForgetsEveryNamePastTheBound) {
  NameRate rate;
  EXPECT_TRUE(rate.take("a", 0, 2));
  EXPECT_TRUE(rate.take("a", 10, 2));
  EXPECT_FALSE(rate.take("a", 59'999, 2));
  EXPECT_TRUE(rate.take("b", 59'999, 2)) << "each name has its own count";
  EXPECT_TRUE(rate.take("a", 60'000, 2)) << "a new minute";
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(rate.take("a", 60'000, 0)) << "no limit: not counted";

  NameRate bounded;
  // The loop includes its upper end, so it adds 501 names, one more than the bound. That alone
  // does not clear the table yet; clearing waits for the next name that needs a new count.
  for (int i = 0; i <= static_cast<int>(NameRate::kMaximumNames); ++i) bounded.take("n" + std::to_string(i), 0, 5);
  EXPECT_EQ(bounded.trackedNames(), NameRate::kMaximumNames + 1);
  // n0 already has one take in this minute, so a limit of 1 refuses it. Had the table been cleared
  // by now, the same call would have been allowed.
  EXPECT_FALSE(bounded.take("n0", 0, 1)) << "a name counted in its minute is not a new one";
  EXPECT_TRUE(bounded.take("fresh", 0, 5));
  EXPECT_EQ(bounded.trackedNames(), 1u) << "past 500 names a name's new minute forgets them all";
}

// pendingBytes and aggregated keep their defaults here; tests that need them set them on the
// result. The overflow limit and the discarded_bytes sums below are worked out from the fixed 100
// bytes a line.
JournalAdmission::Candidate candidate(std::string_view name, std::int64_t now, bool limited = false) {
  return {.name = name, .queue = "q", .nowMs = now, .lineBytes = 100, .limited = limited, .namePerMinute = 300};
}

TEST(JournalAdmissionTest, EachCapRefusesWithItsReason) {
  struct Case {
    const char* what;
    std::string name;
    bool limited;
    int admitted;  // events admitted before the first refusal
    std::int64_t stepMs;
    std::optional<std::string> reason;
  };
  // The steps keep each case inside one window of the cap it aims at and clear of the others: 5000
  // x 700 ms is 3,500 s, still the first hour, with at most two events a second; 300 x 100 ms is
  // 30 s, still the first minute, with ten a second.
  const std::vector<Case> cases = {
      {"high volume: 50 a second", "api_request_finished", false, 50, 0, "rate_capped"},
      {"ui interactions: 5,000 an hour", "ui_interaction", false, 5000, 700, "hourly_capped"},
      {"a limited name: its limit a minute", "navigation_changed", true, 300, 100, "name_rate_capped"},
      {"a key event: no cap", "connected", false, 6000, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    JournalAdmission admission;
    std::optional<std::string> refused;
    int admitted = 0;
    for (int i = 0; i < c.admitted + 1; ++i) {
      refused = admission.admit(candidate(c.name, i * c.stepMs, c.limited));
      if (refused) break;
      ++admitted;
    }
    EXPECT_EQ(admitted, c.reason ? c.admitted : c.admitted + 1) << c.what;
    EXPECT_EQ(refused, c.reason) << c.what;
  }
}

TEST(JournalAdmissionTest, OverflowAndAggregatedEvents) {
  JournalAdmission admission;
  JournalAdmission::Candidate full = candidate("api_request_finished", 0);
  // The line's own 100 bytes count towards the limit, so maximum - 100 + 100 is just allowed and
  // one more pending byte is not.
  full.pendingBytes = JournalAdmission::kSoftMaximumBytes - 100;
  EXPECT_EQ(admission.admit(full), std::nullopt) << "exactly at the soft maximum";
  full.pendingBytes += 1;
  EXPECT_EQ(admission.admit(full), "overflow");
  JournalAdmission::Candidate key = candidate("connected", 0);
  key.pendingBytes = full.pendingBytes;
  EXPECT_EQ(admission.admit(key), std::nullopt) << "a key event is written however full the queue is";

  // Uses up the 50 events this second allows, so the aggregated event below meets a spent rate cap
  // and a full queue at once.
  for (int i = 0; i < 60; ++i) admission.admit(candidate("api_request_started", 10));
  JournalAdmission::Candidate aggregated = candidate("api_request_started", 10);
  aggregated.aggregated = true;
  aggregated.pendingBytes = full.pendingBytes;
  EXPECT_EQ(admission.admit(aggregated), std::nullopt) << "an aggregated event passes every cap";
}

TEST(JournalAdmissionTest, SummariesPerQueueAtMostOncePerMinuteUnlessForced) {
  JournalAdmission admission;
  EXPECT_FALSE(admission.hasDropped());
  EXPECT_TRUE(admission.takeSummaries(true, 0, "q").empty());
  for (int i = 0; i < 51; ++i) admission.admit(candidate("api_request_started", 0));
  JournalAdmission::Candidate other = candidate("api_request_started", 0);
  other.queue = "other";
  other.pendingBytes = JournalAdmission::kSoftMaximumBytes;
  admission.admit(other);
  admission.admit(other);
  EXPECT_EQ(admission.queuesWithDrops(), (std::vector<std::string>{"other", "q"}));

  std::vector<json::Json> q = admission.takeSummaries(false, 1000, "q");
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0], (json::Json{{"reason", "rate_capped"}, {"occurrence_count", 1}, {"discarded_bytes", 100}, {"ok", false}}));
  // Still in second 0, whose 50 are used up, so all three are dropped; the count starts afresh
  // after the summary taken at 1000.
  for (int i = 0; i < 3; ++i) admission.admit(candidate("api_request_started", 0));
  // 60,999 is 59,999 ms after the summary at 1000; 61,000 is exactly 60,000 ms after it, which is
  // enough.
  EXPECT_TRUE(admission.takeSummaries(false, 60'999, "q").empty()) << "less than 60 s since the last";
  EXPECT_EQ(admission.takeSummaries(false, 61'000, "q").at(0)["occurrence_count"], 3);

  // Time 0 is accepted here although q was last summarised at 61,000: each queue has its own
  // minute.
  std::vector<json::Json> others = admission.takeSummaries(false, 0, "other");
  ASSERT_EQ(others.size(), 1u);
  EXPECT_EQ(others[0]["reason"], "overflow");
  EXPECT_EQ(others[0]["occurrence_count"], 2);
  EXPECT_EQ(others[0]["discarded_bytes"], 200);
  EXPECT_FALSE(admission.hasDropped());

  admission.admit(other);
  EXPECT_EQ(admission.takeSummaries(true, 1, "other").size(), 1u) << "forced: at once";
}

}  // namespace
}  // namespace korvel::app
