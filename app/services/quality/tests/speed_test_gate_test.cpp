// The speed-test gate's count of open best-location checks: it holds automatic tests off
// while above zero and never goes below zero.

#include "app/services/quality/speed/speed_test_gate.h"

#include <gtest/gtest.h>

namespace korvel::app {
namespace {

TEST(SpeedTestGateTest, CountsOpenChecksAndNeverGoesBelowZero) {
  SpeedTestGate::reset();
  EXPECT_FALSE(SpeedTestGate::holdsOffAutomaticTests());
  SpeedTestGate::enterBestLocation();
  SpeedTestGate::enterBestLocation();
  EXPECT_EQ(SpeedTestGate::openBestLocationCount(), 2);
  SpeedTestGate::leaveBestLocation();
  EXPECT_TRUE(SpeedTestGate::holdsOffAutomaticTests());
  SpeedTestGate::leaveBestLocation();
  SpeedTestGate::leaveBestLocation();
  EXPECT_EQ(SpeedTestGate::openBestLocationCount(), 0);
  EXPECT_FALSE(SpeedTestGate::holdsOffAutomaticTests());
  SpeedTestGate::enterBestLocation();
  EXPECT_EQ(SpeedTestGate::openBestLocationCount(), 1) << "a leave too many is not remembered";
  SpeedTestGate::reset();
}

}  // namespace
}  // namespace korvel::app
