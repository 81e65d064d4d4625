/*
 * Replays timed flow outcomes on a virtual clock and checks which address family the tracker then
 * holds to be down. The table cases build a verdict from a short history of successes and
 * failures, where the age of each outcome against a one-minute window decides. The later tests go
 * on to refusal: how a family that is down treats new flows, when a probe gets through, and that a
 * family still up is left alone.
 */
#include "native/draxo/tunnel/egress/egress_tracker.h"

#include "lib/time/virtual_clock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvel::core::tunnel {
namespace {

using namespace std::chrono_literals;

constexpr bool v4 = false;
constexpr bool v6 = true;

// One flow's egress outcome, some time after the one before.
struct event {
  time::Duration after;
  bool family;
  bool ok;
};

struct verdictCase {
  const char* name;
  std::vector<event> events;
  bool v4Down;
  bool v6Down;
};

class EgressVerdicts : public ::testing::TestWithParam<verdictCase> {};

TEST_P(EgressVerdicts, FollowTheOutcomes) {
  time::VirtualClock clock;
  EgressTracker tracker(clock);
  for (const event& e : GetParam().events) {
    // The clock moves first, so the outcome is recorded at its new time; both verdicts are then
    // read at the moment of the last event.
    clock.advance(e.after);
    tracker.observe(e.family, e.ok);
  }
  EXPECT_EQ(tracker.down(v4), GetParam().v4Down);
  EXPECT_EQ(tracker.down(v6), GetParam().v6Down);
}

// Delays add up: in the first case IPv6 succeeds at 0 s and fails at 60, 61 and 62 s, when its own
// success has aged out but IPv4's from 50 s has not. A success exactly 60 s old no longer counts,
// as the case with IPv4 at 0 s shows. Failures at 0, 30 and 65 s leave two in the window, one too
// few.
INSTANTIATE_TEST_SUITE_P(
    Table, EgressVerdicts,
    ::testing::Values(
        verdictCase{"ThreeFailuresWhileTheOtherFamilyWorks",
                    {{0s, v6, true}, {50s, v4, true}, {10s, v6, false}, {1s, v6, false}, {1s, v6, false}},
                    false,
                    true},
        verdictCase{"TwoFailuresAreNotEnough", {{0s, v4, true}, {1s, v6, false}, {1s, v6, false}}, false, false},
        verdictCase{"FailuresWhileTheOtherFamilyIsSilent",
                    {{0s, v6, false}, {1s, v6, false}, {1s, v6, false}},
                    false,
                    false},
        verdictCase{"TheOtherFamilySucceededAMinuteAgo",
                    {{0s, v4, true}, {60s, v6, false}, {0s, v6, false}, {0s, v6, false}},
                    false,
                    false},
        verdictCase{"TheFamilyItselfSucceededWithinTheMinute",
                    {{0s, v6, true}, {30s, v4, true}, {0s, v6, false}, {0s, v6, false}, {0s, v6, false}},
                    false,
                    false},
        verdictCase{"FailuresOlderThanAMinuteAreForgotten",
                    {{0s, v6, false}, {30s, v6, false}, {35s, v4, true}, {0s, v6, false}},
                    false,
                    false},
        verdictCase{"NeverBothFamilies",
                    {{0s, v4, true}, {0s, v6, false}, {0s, v6, false}, {0s, v6, false}, {0s, v4, false},
                     {0s, v4, false}, {0s, v4, false}},
                    false,
                    true},
        verdictCase{"ASuccessBringsTheFamilyBack",
                    {{0s, v4, true}, {0s, v6, false}, {0s, v6, false}, {0s, v6, false}, {5s, v6, true}},
                    false,
                    false},
        verdictCase{"IPv4GoesDownAgainstWorkingIPv6",
                    {{0s, v6, true}, {0s, v4, false}, {0s, v4, false}, {0s, v4, false}},
                    true,
                    false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EgressTracker, WhileDownOneFlowEveryThirtySecondsPassesAsAProbe) {
  time::VirtualClock clock;
  EgressTracker tracker(clock);
  tracker.observe(v4, true);
  for (int i = 0; i < EgressTracker::kDownAfterFailures; ++i) tracker.observe(v6, false);
  ASSERT_TRUE(tracker.down(v6));
  // Going down starts the thirty-second interval, so the first flow is refused rather than let
  // through as a probe.
  EXPECT_TRUE(tracker.refuse(v6));
  EXPECT_FALSE(tracker.refuse(v4)) << "the other family is not affected";
  clock.advance(29s);
  EXPECT_TRUE(tracker.refuse(v6));
  clock.advance(1s);
  EXPECT_FALSE(tracker.refuse(v6)) << "the probe";
  // Letting the probe through restarts the interval, so a second call at the same instant is
  // refused. The three refusals are those at 0 s, 29 s and here; the probe and the IPv4 flow add
  // nothing.
  EXPECT_TRUE(tracker.refuse(v6));
  EXPECT_EQ(tracker.refusedFlows(), 3u);
  EXPECT_EQ(tracker.describe(), "v4=up v6=down refused=3");

  tracker.observe(v6, true);  // the probe got through
  EXPECT_FALSE(tracker.down(v6));
  EXPECT_FALSE(tracker.refuse(v6));
  EXPECT_EQ(tracker.describe(), "v4=up v6=up refused=3");
}

TEST(EgressTracker, AFamilyThatIsNotDownIsNeverRefused) {
  time::VirtualClock clock;
  EgressTracker tracker(clock);
  tracker.observe(v4, false);
  tracker.observe(v4, false);
  EXPECT_FALSE(tracker.refuse(v4));
  EXPECT_FALSE(tracker.refuse(v6));
  EXPECT_EQ(tracker.refusedFlows(), 0u);
}

}  // namespace
}  // namespace korvel::core::tunnel
