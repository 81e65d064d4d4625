#include "native/draxo/tunnel/egress/egress_tracker.h"

#include "lib/time/virtual_clock.h"

#include <gtest/gtest.h>

namespace korvel::core::tunnel {
namespace {

using namespace std::chrono_literals;

TEST(EgressTracker, AFamilyThatIsNotDownIsNeverRefused) {
  time::VirtualClock clock;
  EgressTracker tracker(clock);
  tracker.reportFailure(false);
  tracker.reportFailure(false);
  EXPECT_FALSE(tracker.down(false));
  EXPECT_FALSE(tracker.refuse(false));
  EXPECT_EQ(tracker.refusedFlows(), 0u);
}

TEST(EgressTracker, WhileDownOneFlowEveryThirtySecondsPassesAsAProbe) {
  time::VirtualClock clock;
  EgressTracker tracker(clock);
  for (int i = 0; i < EgressTracker::kDownAfterFailures; ++i) tracker.reportFailure(true);
  ASSERT_TRUE(tracker.down(true));
  EXPECT_FALSE(tracker.down(false));
  EXPECT_TRUE(tracker.refuse(true));
  EXPECT_FALSE(tracker.refuse(false)) << "the other family is not affected";
  clock.advance(29s);
  EXPECT_TRUE(tracker.refuse(true));
  clock.advance(1s);
  EXPECT_FALSE(tracker.refuse(true)) << "the probe";
  EXPECT_TRUE(tracker.refuse(true));
  EXPECT_EQ(tracker.refusedFlows(), 3u);
  tracker.reportSuccess(true);
  EXPECT_FALSE(tracker.down(true));
  EXPECT_FALSE(tracker.refuse(true));
  EXPECT_EQ(tracker.describe(), "v4=up v6=up refused=3");
}

}  // namespace
}  // namespace korvel::core::tunnel
