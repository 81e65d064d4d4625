// Datagrams through a protocol 2 session while the node sends every datagram twice (on two
// carriers) and swaps the order of each pair of chunks it sends on a stream: every datagram
// reaches the application once, the copies are suppressed, and a stream beside them still
// comes back in order.

#include "lib/runtime/conn_capabilities.h"
#include "testing/draxo_node/e2e2/e2e2_fixture.h"
#include "testing/draxo_node/tests/node_test_support.h"

#include <algorithm>

namespace korvel::testing::draxo_node::e2e2 {
namespace {

using namespace std::chrono_literals;
using runtime::CancelToken;

TEST_F(Draxo2EndToEndTest, DuplicatedDatagramsArriveOnceAndReorderedChunksStillInOrder) {
  UdpEchoServer udpEcho;
  TcpEchoServer tcpEcho;
  ASSERT_TRUE(udpEcho.ok());
  ASSERT_TRUE(tcpEcho.ok());
  NodeSettings settings;
  settings.draxo2DuplicateDatagrams = true;
  settings.draxo2ReorderChunks = true;
  if (!startNode(settings)) return;
  auto made = dial(clientConfig(2));
  ASSERT_TRUE(made) << made.error();
  ASSERT_TRUE(waitFor([&] { return client->CarrierCount() == 2; }, 30s))
      << client->CarrierCount() << " carriers; last dial error: " << client->LastDialError();

  core::draxo::Endpoint to;
  to.Host = "127.0.0.1";
  to.Port = udpEcho.port();
  auto assoc = runtime::runBlocking(rt, client->DialEndpoint(CancelToken::background(), "udp", to));
  ASSERT_TRUE(assoc) << assoc.error();
  auto* reader = (*assoc)->as<runtime::DatagramReader>();
  ASSERT_NE(reader, nullptr);

  // One datagram at a time, each of its own size and pattern: a copy of an earlier one
  // that got through would be read in place of the one just sent.
  constexpr int kDatagrams = 200;
  for (int i = 0; i < kDatagrams; ++i) {
    SCOPED_TRACE(i);
    const crypto::Bytes datagram = pattern(1 + static_cast<std::size_t>(i) * 37 % 1400, 500 + static_cast<unsigned>(i));
    const runtime::IoResult wrote = runtime::runBlocking(rt, (*assoc)->write(std::as_bytes(std::span(datagram))));
    ASSERT_TRUE(wrote.ok()) << wrote.error;
    ASSERT_FALSE((*assoc)->setReadDeadline(rt.now() + 10s));
    auto back = runtime::runBlocking(rt, reader->readDatagram());
    ASSERT_TRUE(back) << back.error();
    ASSERT_TRUE(std::ranges::equal(*back, std::as_bytes(std::span(datagram))));
  }
  // Every node datagram came twice; each second copy is dropped.
  EXPECT_TRUE(waitFor([&] { return client->Stats().DupDropped >= kDatagrams; }, 10s))
      << client->Stats().DupDropped;
  EXPECT_EQ(client->Stats().DupDropped, static_cast<std::uint64_t>(kDatagrams));

  // A stream beside them: the node sends its chunks out of order, the client delivers in order.
  auto flow = openTcp(tcpEcho.port());
  ASSERT_TRUE(flow) << flow.error();
  EXPECT_EQ(runtime::runBlocking(rt, echoRoundTrip(rt, *flow, sharedPattern(4u << 20, 12))), "");
  EXPECT_FALSE(client->Err()) << client->Err();
}

}  // namespace
}  // namespace korvel::testing::draxo_node::e2e2
