// A flow the node stalls (its data acknowledged but never read, so the room it is granted
// stops growing) beside one that keeps moving over the same carriers.

#include "testing/draxo_node/e2e2/e2e2_fixture.h"
#include "testing/draxo_node/tests/node_test_support.h"

namespace korvel::testing::draxo_node::e2e2 {
namespace {

using namespace std::chrono_literals;

constexpr std::uint64_t kMiB = 1u << 20;

// Writes without waiting for anything to come back (the writes may never all go out).
asio::awaitable<void> sendAndForget(ConnPtr conn, SharedBytes data) {
  (void)co_await sendAll(std::move(conn), std::move(data), 64 * 1024, false);
}

// The node never reads the session's first flow: that flow stops once its room is used up,
// while a second flow beside it moves 8 MiB there and back over the same carriers, and the
// session stays up.
TEST_F(Draxo2EndToEndTest, AStalledFlowDoesNotHoldUpTheOthers) {
  TcpEchoServer echo;
  ASSERT_TRUE(echo.ok());
  NodeSettings settings;
  settings.draxo2StallStream = 1;  // the client numbers its flows 1, 3, 5, ...
  if (!startNode(settings)) return;
  auto made = dial(clientConfig(4));
  ASSERT_TRUE(made) << made.error();
  ASSERT_TRUE(waitFor([&] { return client->CarrierCount() == 4; }, 30s))
      << client->CarrierCount() << " carriers; last dial error: " << client->LastDialError();

  auto stalled = openTcp(echo.port());
  ASSERT_TRUE(stalled) << stalled.error();
  // More than the stream window the node offers: the node takes its window's worth and the
  // rest stays with the client.
  const SharedBytes stuck = sharedPattern(16 * kMiB, 50);
  rt.spawn(sendAndForget(*stalled, stuck));
  auto flow = openTcp(echo.port());
  ASSERT_TRUE(flow) << flow.error();
  EXPECT_EQ(runtime::runBlocking(rt, echoRoundTrip(rt, *flow, sharedPattern(8 * kMiB, 51))), "");
  // The stalled flow's bytes are still held: written, not yet all taken by the node.
  EXPECT_GT(client->Stats().SendHeld, 0);
  EXPECT_FALSE(client->Err()) << client->Err();
  (void)(*stalled)->close();
}

}  // namespace
}  // namespace korvel::testing::draxo_node::e2e2
