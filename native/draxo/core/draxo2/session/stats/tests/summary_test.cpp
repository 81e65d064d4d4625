/*
 * Checks the exact text of Stats::Summary and the values of rateText and hedgedPercent. Small
 * builders make carrier records, the tests put them in a Stats with chosen counters, and the
 * resulting line is compared as a whole, by its prefix or by its end. Spacing, field order and
 * rounding are therefore all part of what is fixed here, and a change to the format has to change
 * these strings too. The tests share no state; exampleStats builds a fresh value on each call.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "native/draxo/core/draxo2/session/stats2.h"

namespace korvel::core::draxo2 {
namespace {

CarrierStats regular(std::uint32_t id, std::string state, std::int64_t srttMS, std::int64_t kbps) {
  CarrierStats c;
  c.id = id;
  c.name = "c" + std::to_string(id);
  c.state = std::move(state);
  c.srtt_ms = srttMS;
  c.rate_kbps = kbps;
  return c;
}

// The round trip of 300 ms and the rate of 50 kbps appear in no expected text, because a stalled
// carrier prints its stall time in their place.
CarrierStats stalledRegular(std::uint32_t id, std::int64_t stalledMS) {
  CarrierStats c = regular(id, "stalled", 300, 50);
  c.stalled_ms = stalledMS;
  return c;
}

// Builds on regular, so the name c9 and the rate 700 are set as well. The expected sb= parts
// contain neither, which shows that a standby carrier is labelled by its role and prints no rate.
CarrierStats standbyCarrier(std::string role, std::string state, std::int64_t srttMS, std::int64_t stalledMS = 0) {
  CarrierStats c = regular(9, std::move(state), srttMS, 700);
  c.role = std::move(role);
  c.stalled_ms = stalledMS;
  return c;
}

CarrierStats draining(CarrierStats c) {
  c.draining = true;
  return c;
}

// The unit changes at exactly 1000, and megabits carry one rounded decimal: 1949 is 1.949 and
// reads 1.9M.
TEST(RateText, KilobitsBelowAThousandMegabitsFromIt) {
  const struct {
    std::int64_t kbps;
    const char* want;
  } cases[] = {
      {0, "0k"}, {999, "999k"}, {1000, "1.0M"}, {1949, "1.9M"}, {12500, "12.5M"}, {250000, "250.0M"},
  };
  for (const auto& c : cases) EXPECT_EQ(rateText(c.kbps), c.want) << c.kbps;
}

TEST(HedgedPercent, ShareOfAllBytesMoved) {
  EXPECT_EQ(hedgedPercent(0, 0, 0), 0.0);
  EXPECT_EQ(hedgedPercent(5, 0, 0), 0.0);  // nothing moved: never a division by zero
  // 4 duplicate bytes out of 600 + 400 moved are 0.4 per cent; the result is already a percentage,
  // not a fraction.
  EXPECT_DOUBLE_EQ(hedgedPercent(4, 600, 400), 0.4);
  EXPECT_DOUBLE_EQ(hedgedPercent(500, 500, 500), 50.0);
  // Byte counts past 2^32 each are summed without overflow.
  EXPECT_DOUBLE_EQ(hedgedPercent(1ull << 40, 1ull << 62, 1ull << 62), 100.0 * (1ull << 40) / 0x1p63);
}

// The summary of the documented example: two healthy carriers, a held standby carrier,
// seven streams and one association.
Stats exampleStats() {
  Stats st;
  st.Carriers = {regular(1, "healthy", 42, 12500), regular(2, "healthy", 55, 800),
                 standbyCarrier("standby", "healthy", 30)};
  st.Streams = 7;
  st.Assocs = 1;
  st.Retransmits = 3;
  st.HedgedPct = 0.4;
  st.HedgedChunks = 9;
  st.DupDatagrams = 3;
  return st;
}

TEST(Summary, DocumentedExample) {
  // The standby carrier is listed but not counted, hence 2/2 with three carriers. The closing 12
  // is the sum of 9 hedged chunks and 3 duplicate datagrams.
  EXPECT_EQ(exampleStats().Summary(2),
            "DRAXO/2 2/2 c1=healthy/42ms/12.5M c2=healthy/55ms/800k sb=held flows=7/1 rtx=3 resumes=0 dup=0.4%/12");
}

TEST(Summary, CarrierParts) {
  // The end of the line for a Stats with default counters. No blackouts part follows, since
  // blackouts and fires are both zero.
  const std::string tail = " flows=0/0 rtx=0 resumes=0 dup=0.0%/0";
  // Only healthy or suspect regular carriers that are not draining count as up. Stall times are
  // milliseconds shown as seconds with one decimal, so 12340 reads 12.3s and 40 reads 0.0s.
  const struct {
    const char* name;
    std::vector<CarrierStats> carriers;
    int target;
    std::string want;
  } cases[] = {
      {"no carriers", {}, 2, "DRAXO/2 0/2" + tail},
      {"stalled regular carrier is not up",
       {regular(1, "healthy", 40, 2000), stalledRegular(3, 2500)},
       2,
       "DRAXO/2 1/2 c1=healthy/40ms/2.0M c3=stalled(2.5s)" + tail},
      {"stall shorter than a tenth of a second", {stalledRegular(4, 40)}, 1, "DRAXO/2 0/1 c4=stalled(0.0s)" + tail},
      {"suspect carrier is up", {regular(2, "suspect", 120, 999)}, 1, "DRAXO/2 1/1 c2=suspect/120ms/999k" + tail},
      {"dead carrier is printed but not up", {regular(5, "dead", 0, 0)}, 1, "DRAXO/2 0/1 c5=dead/0ms/0k" + tail},
      {"draining healthy carrier keeps its rate but is not up",
       {draining(regular(1, "healthy", 42, 12500)), regular(2, "healthy", 55, 800)},
       2,
       "DRAXO/2 1/2 c1=healthy/42ms/12.5M c2=healthy/55ms/800k" + tail},
      {"draining stalled carrier", {draining(stalledRegular(6, 1000))}, 1, "DRAXO/2 0/1 c6=stalled(1.0s)" + tail},
      {"held standby carrier is not up", {standbyCarrier("standby", "healthy", 30)}, 1, "DRAXO/2 0/1 sb=held" + tail},
      {"held standby carrier that is dead still reads held",
       {standbyCarrier("standby", "dead", 30)},
       1,
       "DRAXO/2 0/1 sb=held" + tail},
      {"stalled held standby carrier", {standbyCarrier("standby", "stalled", 30, 1500)}, 1,
       "DRAXO/2 0/1 sb=stalled(1.5s)" + tail},
      {"stalled active standby carrier", {standbyCarrier("standby-active", "stalled", 30, 12340)}, 1,
       "DRAXO/2 0/1 sb=stalled(12.3s)" + tail},
      {"active standby carrier is not up", {standbyCarrier("standby-active", "healthy", 31)}, 1,
       "DRAXO/2 0/1 sb=active/31ms" + tail},
      {"suspect active standby carrier", {standbyCarrier("standby-active", "suspect", 80)}, 1,
       "DRAXO/2 0/1 sb=active/80ms" + tail},
  };
  for (const auto& c : cases) {
    Stats st;
    st.Carriers = c.carriers;
    EXPECT_EQ(st.Summary(c.target), c.want) << c.name;
  }
}

TEST(Summary, TargetIsPrintedAsGiven) {
  // The client passes 1 while parked, whatever its configured carrier count.
  Stats st = exampleStats();
  // A search that may match only at position 0 is a prefix test. Two carriers up against a target
  // of 1 read 2/1, so the count is not capped at the target.
  EXPECT_EQ(st.Summary(1).rfind("DRAXO/2 2/1 ", 0), 0u);
}

// One nonzero counter is enough to print both, the other then showing as 0.
TEST(Summary, BlackoutsAndFires) {
  const struct {
    std::uint64_t blackouts, fires;
    const char* end;
  } cases[] = {
      {0, 0, "dup=0.4%/12"},
      {0, 2, "dup=0.4%/12 blackouts=0 fires=2"},
      {1, 0, "dup=0.4%/12 blackouts=1 fires=0"},
      {3, 4, "dup=0.4%/12 blackouts=3 fires=4"},
  };
  for (const auto& c : cases) {
    Stats st = exampleStats();
    st.Blackouts = c.blackouts;
    st.StandbyFires = c.fires;
    const std::string line = st.Summary(2);
    const std::string end = c.end;
    // The sizes are unsigned, so a line shorter than the ending would wrap the subtraction below
    // and make substr throw.
    ASSERT_GE(line.size(), end.size());
    EXPECT_EQ(line.substr(line.size() - end.size()), end) << line;
  }
}

// The copies add up in 64 bits: 7 + 8589934592 gives 8589934599.
TEST(Summary, FlowsAndCopies) {
  Stats st;
  st.Streams = 1200;
  st.Assocs = 35;
  st.Retransmits = 1ull << 40;  // 64-bit counters print whole
  st.Resumes = 6;
  st.HedgedPct = 12.34;  // one decimal
  st.HedgedChunks = 7;
  st.DupDatagrams = 1ull << 33;
  EXPECT_EQ(st.Summary(3), "DRAXO/2 0/3 flows=1200/35 rtx=1099511627776 resumes=6 dup=12.3%/8589934599");
}

}  // namespace
}  // namespace korvel::core::draxo2
