#include "native/draxo/stages/connect/connect_stages.h"

#include <gtest/gtest.h>

#include "lib/time/virtual_clock.h"

namespace korvel::core::stages {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

class ConnectStagesTest : public ::testing::Test {
 protected:
  time::VirtualClock clock;
  std::shared_ptr<ConnectStages> stages = newConnectStages(clock, 2);
};

TEST_F(ConnectStagesTest, StartsUnsetWithItsSlots) {
  const ConnectStagesSnapshot snap = stages->snapshot();
  EXPECT_EQ(snap.profileMs, -1);
  EXPECT_EQ(snap.firstFlowMs, -1);
  EXPECT_EQ(snap.carriers, (std::vector<CarrierStage>{{}, {}}));
  EXPECT_EQ(stages->snapshot().marshalJSON(),
            R"({"profile_ms":-1,"connected_ms":-1,"first_dns_ms":-1,"first_flow_ms":-1,"first_flow_open_ms":-1,)"
            R"("carriers":[{"tcp_ms":-1,"ready_ms":-1},{"tcp_ms":-1,"ready_ms":-1}],"v2_ready_ms":-1,"v1_raced_ms":-1})");
}

TEST_F(ConnectStagesTest, OnceKeepsTheFirstTimeTruncated) {
  clock.advance(microseconds(12'999));
  stages->once(Stage::Profile);
  EXPECT_EQ(stages->since(), 12);
  clock.advance(milliseconds(100));
  stages->once(Stage::Profile);
  stages->once(Stage::Connected);
  stages->once(Stage::FirstDNS);
  stages->once(Stage::V2Ready);
  stages->once(Stage::V1Raced);
  const ConnectStagesSnapshot snap = stages->snapshot();
  EXPECT_EQ(snap.profileMs, 12);
  EXPECT_EQ(snap.connectedMs, 112);
  EXPECT_EQ(snap.firstDNSMs, 112);
  EXPECT_EQ(snap.v2ReadyMs, 112);
  EXPECT_EQ(snap.v1RacedMs, 112);
}

TEST_F(ConnectStagesTest, FirstFlowIsRecordedOnce) {
  clock.advance(milliseconds(250));
  stages->flowOpened(milliseconds(40) + microseconds(900));
  clock.advance(milliseconds(50));
  stages->flowOpened(milliseconds(5));
  const ConnectStagesSnapshot snap = stages->snapshot();
  EXPECT_EQ(snap.firstFlowMs, 250);
  EXPECT_EQ(snap.firstFlowOpenMs, 40);
}

TEST_F(ConnectStagesTest, SlotsGrowAndNeverShrink) {
  stages->setSlots(1);
  EXPECT_EQ(stages->snapshot().carriers.size(), 2u);
  clock.advance(milliseconds(7));
  stages->carrierReady(1);
  stages->setSlots(4);
  const ConnectStagesSnapshot snap = stages->snapshot();
  ASSERT_EQ(snap.carriers.size(), 4u);
  EXPECT_EQ(snap.carriers[1].readyMs, 7);
  EXPECT_EQ(snap.carriers[3], CarrierStage{});
}

TEST_F(ConnectStagesTest, CarrierTimesAreSetOnceAndOnlyInsideTheList) {
  clock.advance(milliseconds(10));
  stages->carrierConnected(0);
  stages->carrierReady(5);
  stages->carrierConnected(9);
  clock.advance(milliseconds(10));
  stages->carrierConnected(0);
  stages->carrierReady(0);
  const ConnectStagesSnapshot snap = stages->snapshot();
  EXPECT_EQ(snap.carriers, (std::vector<CarrierStage>{{10, 20}, {}}));
}

TEST_F(ConnectStagesTest, V2ConnectionsKeepAtMostSixteen) {
  for (int i = 0; i < 40; ++i) {
    clock.advance(milliseconds(1));
    stages->v2Connected();
  }
  const ConnectStagesSnapshot snap = stages->snapshot();
  ASSERT_EQ(snap.v2TCPMs.size(), kMaxV2TCPStages);
  EXPECT_EQ(snap.v2TCPMs.front(), 1);
  EXPECT_EQ(snap.v2TCPMs.back(), 16);
}

TEST_F(ConnectStagesTest, TheFirstWinnerStays) {
  stages->won(kProtocolDraxo2);
  stages->won(kProtocolDraxo1);
  EXPECT_EQ(stages->snapshot().protocol, "DRAXO/2");
}

TEST_F(ConnectStagesTest, JSONCarriesTheOptionalKeysWhenSet) {
  clock.advance(milliseconds(3));
  stages->v2Connected();
  stages->won(kProtocolHybrid);
  EXPECT_EQ(stages->snapshot().marshalJSON(),
            R"({"profile_ms":-1,"connected_ms":-1,"first_dns_ms":-1,"first_flow_ms":-1,"first_flow_open_ms":-1,)"
            R"("carriers":[{"tcp_ms":-1,"ready_ms":-1},{"tcp_ms":-1,"ready_ms":-1}],"v2_tcp_ms":[3],)"
            R"("v2_ready_ms":-1,"v1_raced_ms":-1,"protocol":"DRAXO/1+2"})");
}

TEST_F(ConnectStagesTest, ASnapshotIsACopy) {
  ConnectStagesSnapshot snap = stages->snapshot();
  clock.advance(milliseconds(1));
  stages->once(Stage::Profile);
  EXPECT_EQ(snap.profileMs, -1);
}

}  // namespace
}  // namespace korvel::core::stages
