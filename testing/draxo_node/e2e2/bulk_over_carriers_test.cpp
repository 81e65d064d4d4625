// Bulk TCP through a protocol 2 session of four SSH carriers to a destination that echoes
// every byte: all of it there and back, checked byte for byte, the node's side of it on a
// home carrier; and the same while the node cuts one carrier in the middle of the transfer.

#include "native/draxo/core/draxo2/carrier/carrier_errors2.h"
#include "testing/draxo_node/e2e2/e2e2_fixture.h"
#include "testing/draxo_node/tests/node_test_support.h"

#include <algorithm>

namespace korvel::testing::draxo_node::e2e2 {
namespace {

using namespace std::chrono_literals;

constexpr std::uint64_t kMiB = 1u << 20;

TEST_F(Draxo2EndToEndTest, SixtyFourMiBGoThereAndBackOverFourCarriersByteForByte) {
  TcpEchoServer echo;
  ASSERT_TRUE(echo.ok());
  if (!startNode(NodeSettings{})) return;
  auto made = dial(clientConfig(4));
  ASSERT_TRUE(made) << made.error();
  ASSERT_TRUE(waitFor([&] { return client->CarrierCount() == 4; }, 30s))
      << client->CarrierCount() << " carriers; last dial error: " << client->LastDialError();

  auto flow = openTcp(echo.port());
  ASSERT_TRUE(flow) << flow.error();
  const SharedBytes data = sharedPattern(64 * kMiB, 7);
  EXPECT_EQ(runtime::runBlocking(rt, echoRoundTrip(rt, *flow, data)), "");

  const draxo2::Stats st = client->Stats();
  ASSERT_EQ(st.Carriers.size(), 4u);
  std::uint64_t sent = 0, received = 0;
  std::size_t homes = 0;
  for (const auto& carrier : st.Carriers) {
    sent += carrier.sent;
    received += carrier.received;
    // The node keeps a bulk stream on a home carrier, so that its chunks arrive in order.
    if (carrier.received > data->size() / 2) ++homes;
  }
  EXPECT_GE(sent, data->size());
  EXPECT_GE(received, data->size());
  EXPECT_EQ(homes, 1u);
  EXPECT_EQ(st.Losses, 0u);
  EXPECT_FALSE(client->Err()) << client->Err();
}

// Many flows opened at once, each a pattern of its own a little longer than two chunks:
// their opens share the control stream and their chunks the carriers, and every flow gets
// its own bytes back.
TEST_F(Draxo2EndToEndTest, TwoHundredFiftySixFlowsAtOnceEachGetTheirOwnBytesBack) {
  TcpEchoServer echo;
  ASSERT_TRUE(echo.ok());
  if (!startNode(NodeSettings{})) return;
  auto made = dial(clientConfig(4));
  ASSERT_TRUE(made) << made.error();
  ASSERT_TRUE(waitFor([&] { return client->CarrierCount() == 4; }, 30s))
      << client->CarrierCount() << " carriers; last dial error: " << client->LastDialError();

  constexpr unsigned kFlows = 256;
  std::vector<SharedBytes> data;
  for (unsigned i = 0; i < kFlows; ++i) data.push_back(sharedPattern(40 * 1024 + i, 100 + i));
  const std::vector<std::string> results = runtime::runBlocking(rt, openAndEchoAll(rt, client, echo.port(), data));
  int failed = 0;
  for (std::size_t i = 0; i < results.size(); ++i) {
    if (!results[i].empty() && failed++ < 5) ADD_FAILURE() << "flow " << i << ": " << results[i];
  }
  EXPECT_EQ(failed, 0);
  const draxo2::Stats st = client->Stats();
  EXPECT_EQ(st.Opens, kFlows);
  EXPECT_EQ(st.OpenErrors, 0u);
  EXPECT_FALSE(client->Err()) << client->Err();
}

// The node closes the session's second carrier once it has read 48 KiB of frames on it:
// the acknowledgements of the node's share of the bulk on that carrier (or the chunks of
// the streams whose home it is) pass that within the transfer. Four bulk streams run side
// by side; what was in flight on the cut carrier goes out again on the others, its streams
// move on, its slot's supervisor dials a new carrier, and no flow notices.
TEST_F(Draxo2EndToEndTest, ACarrierCutMidTransferLosesNoByte) {
  TcpEchoServer echo;
  ASSERT_TRUE(echo.ok());
  NodeSettings settings;
  settings.draxo2DropCarrier = CarrierFault{.carrier = 2, .afterBytes = 48 * 1024};
  if (!startNode(settings)) return;
  auto made = dial(clientConfig(4));
  ASSERT_TRUE(made) << made.error();
  ASSERT_TRUE(waitFor([&] { return client->CarrierCount() == 4; }, 30s))
      << client->CarrierCount() << " carriers; last dial error: " << client->LastDialError();

  std::vector<ConnPtr> flows;
  std::vector<SharedBytes> data;
  for (unsigned i = 0; i < 4; ++i) {
    auto flow = openTcp(echo.port());
    ASSERT_TRUE(flow) << flow.error();
    flows.push_back(*flow);
    data.push_back(sharedPattern(8 * kMiB + i * 4099, 20 + i));
  }
  const std::vector<std::string> results = runtime::runBlocking(rt, echoRoundTrips(rt, flows, data));
  for (std::size_t i = 0; i < results.size(); ++i) EXPECT_EQ(results[i], "") << "flow " << i;

  EXPECT_EQ(client->Stats().Losses, 1u);
  // A fifth carrier took the cut one's slot (the client numbers its carriers in the order
  // they joined, the node in its own).
  ASSERT_TRUE(waitFor([&] { return client->CarrierCount() == 4; }, 30s)) << client->LastDialError();
  const draxo2::Stats st = client->Stats();
  EXPECT_EQ(st.Losses, 1u);
  EXPECT_EQ(st.Joins, 5u);
  EXPECT_TRUE(std::ranges::any_of(st.Carriers, [](const auto& c) { return c.id == 5; })) << client->Summary();
  EXPECT_FALSE(client->Err()) << client->Err();
}

// While the node has no free session slot, the carrier that replaces a cut one is refused:
// the session goes on with the other three, and the refusal is the client's last dial
// error.
TEST_F(Draxo2EndToEndTest, AReplacementRefusedForWantOfASlotLeavesTheSessionRunning) {
  TcpEchoServer echo;
  ASSERT_TRUE(echo.ok());
  NodeSettings settings;
  settings.draxo2DropCarrier = CarrierFault{.carrier = 2, .afterBytes = 48 * 1024};
  if (!startNode(settings)) return;
  auto made = dial(clientConfig(4));
  ASSERT_TRUE(made) << made.error();
  ASSERT_TRUE(waitFor([&] { return client->CarrierCount() == 4; }, 30s))
      << client->CarrierCount() << " carriers; last dial error: " << client->LastDialError();
  // Carriers from now on are refused by their exec command (the broker keeps serving the
  // session with the settings it started with).
  settings.draxo2ExitStatus = static_cast<std::uint8_t>(draxo2::kExitNoSlot);
  ASSERT_TRUE(peer->writeSettings(settings));

  // Four bulk streams, so that every carrier is home to one and the cut one reads its
  // 48 KiB: a single stream may keep to one carrier for the whole transfer.
  std::vector<ConnPtr> flows;
  std::vector<SharedBytes> data;
  for (unsigned i = 0; i < 4; ++i) {
    auto flow = openTcp(echo.port());
    ASSERT_TRUE(flow) << flow.error();
    flows.push_back(*flow);
    data.push_back(sharedPattern(4 * kMiB + i * 4099, 9 + i));
  }
  const std::vector<std::string> results = runtime::runBlocking(rt, echoRoundTrips(rt, flows, data));
  for (std::size_t i = 0; i < results.size(); ++i) EXPECT_EQ(results[i], "") << "flow " << i;

  ASSERT_TRUE(waitFor([&] { return runtime::is(client->LastDialError(), draxo2::errNoSlot()); }, 30s))
      << client->LastDialError() << "; " << client->Summary();
  EXPECT_EQ(client->CarrierCount(), 3);
  EXPECT_EQ(client->Stats().Losses, 1u);
  EXPECT_FALSE(client->Err()) << client->Err();
}

}  // namespace
}  // namespace korvel::testing::draxo_node::e2e2
