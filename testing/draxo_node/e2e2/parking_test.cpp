// Parking a protocol 2 client of four SSH carriers: it keeps the carrier of slot 0 only, a
// flow opened before goes on over that one, and unparking brings every slot's carrier back.

#include "native/draxo/core/draxo2/session/carrier2.h"
#include "testing/draxo_node/e2e2/e2e2_fixture.h"
#include "testing/draxo_node/tests/node_test_support.h"

namespace korvel::testing::draxo_node::e2e2 {
namespace {

using namespace std::chrono_literals;

TEST_F(Draxo2EndToEndTest, AParkedClientKeepsOneCarrierAndUnparkingBringsTheOthersBack) {
  TcpEchoServer echo;
  ASSERT_TRUE(echo.ok());
  if (!startNode(NodeSettings{})) return;
  auto made = dial(clientConfig(4));
  ASSERT_TRUE(made) << made.error();
  ASSERT_TRUE(waitFor([&] { return client->CarrierCount() == 4; }, 30s))
      << client->CarrierCount() << " carriers; last dial error: " << client->LastDialError();
  auto flow = openTcp(echo.port());
  ASSERT_TRUE(flow) << flow.error();
  EXPECT_EQ(runtime::runBlocking(rt, echoExchange(rt, *flow, sharedPattern(1u << 20, 30))), "");

  const draxo2::carrierRef kept = client->slotCarrier(0);
  ASSERT_TRUE(kept);
  client->SetParked(true);
  ASSERT_TRUE(waitFor([&] { return client->CarrierCount() == 1; }, 30s)) << client->Summary();
  {
    const draxo2::Stats st = client->Stats();
    EXPECT_TRUE(st.Parked);
    EXPECT_EQ(st.Parks, 1u);
    ASSERT_EQ(st.Carriers.size(), 1u);
    EXPECT_EQ(st.Carriers[0].id, kept->id);
    EXPECT_EQ(client->Target(), 1);
    EXPECT_EQ(client->Summary().rfind("DRAXO/2 1/1 ", 0), 0u) << client->Summary();
  }
  // The flow goes on over the kept carrier, and a new one opens.
  EXPECT_EQ(runtime::runBlocking(rt, echoExchange(rt, *flow, sharedPattern(4u << 20, 31))), "");
  auto parkedFlow = openTcp(echo.port());
  ASSERT_TRUE(parkedFlow) << parkedFlow.error();
  EXPECT_EQ(runtime::runBlocking(rt, echoRoundTrip(rt, *parkedFlow, sharedPattern(1u << 20, 32))), "");
  EXPECT_EQ(client->CarrierCount(), 1);

  client->SetParked(false);
  ASSERT_TRUE(waitFor([&] { return client->CarrierCount() == 4; }, 30s)) << client->Summary();
  EXPECT_EQ(client->slotCarrier(0), kept);
  EXPECT_FALSE(client->Stats().Parked);
  EXPECT_EQ(client->Stats().Parks, 1u);
  EXPECT_EQ(runtime::runBlocking(rt, echoRoundTrip(rt, *flow, sharedPattern(8u << 20, 33))), "");
  EXPECT_FALSE(client->Err()) << client->Err();
}

}  // namespace
}  // namespace korvel::testing::draxo_node::e2e2
