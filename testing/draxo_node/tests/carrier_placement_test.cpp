// The broker's placement of carriers on its runtimes: the fewest live carriers first, the
// lowest index among equals, and a closed carrier's runtime counted down again.

#include "testing/draxo_node/node/carrier_placement.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvel::testing::draxo_node {
namespace {

TEST(CarrierPlacementTest, PlacesOnTheRuntimeWithTheFewestLiveCarriers) {
  CarrierPlacement placement(3);
  // Equal loads: the lowest index, round and round.
  std::vector<std::size_t> placed;
  for (int i = 0; i < 4; ++i) placed.push_back(placement.place());
  EXPECT_EQ(placed, (std::vector<std::size_t>{0, 1, 2, 0}));
  // Loads 2, 1, 1: a carrier of runtime 1 closes, and runtime 1 is the emptiest.
  placement.release(1);
  EXPECT_EQ(placement.place(), 1u);
  placement.release(2);
  EXPECT_EQ(placement.live(2), 0u);
  EXPECT_EQ(placement.place(), 2u);
  // Loads 2, 1, 1 again; then 0, 0, 1.
  placement.release(0);
  placement.release(0);
  placement.release(1);
  EXPECT_EQ(placement.live(0), 0u);
  EXPECT_EQ(placement.place(), 0u);
  EXPECT_EQ(placement.place(), 1u);
  EXPECT_EQ(placement.place(), 0u);
}

TEST(CarrierPlacementTest, AClosedCarrierMakesRoomOnItsRuntimeOnly) {
  CarrierPlacement placement(2);
  ASSERT_EQ(placement.place(), 0u);
  ASSERT_EQ(placement.place(), 1u);
  ASSERT_EQ(placement.place(), 0u);
  // Runtime 0 serves two, runtime 1 one: closing one of runtime 0's ties them again.
  placement.release(0);
  EXPECT_EQ(placement.live(0), 1u);
  EXPECT_EQ(placement.live(1), 1u);
  EXPECT_EQ(placement.place(), 0u);
  // A runtime with nothing live stays at nothing.
  placement.release(1);
  placement.release(1);
  EXPECT_EQ(placement.live(1), 0u);
  EXPECT_EQ(placement.place(), 1u);
  EXPECT_EQ(placement.place(), 1u);
}

TEST(CarrierPlacementTest, RunsOneRuntimePerHardwareThreadUpToEight) {
  struct Case {
    unsigned hardware;
    std::size_t runtimes;
  };
  for (const Case c : {Case{0, 1}, Case{1, 1}, Case{3, 3}, Case{8, 8}, Case{64, 8}}) {
    EXPECT_EQ(brokerRuntimeCount(c.hardware), c.runtimes) << c.hardware;
  }
}

}  // namespace
}  // namespace korvel::testing::draxo_node
