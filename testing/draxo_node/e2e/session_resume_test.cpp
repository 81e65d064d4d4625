// A protocol 1 session that survives the loss of its SSH channel: the node's broker keeps
// the session, the client resumes it on a new channel, and a transfer running across the
// loss arrives byte for byte, with nothing lost and nothing twice.

#include "testing/draxo_node/e2e/e2e_support.h"
#include "testing/draxo_node/tests/node_test_support.h"

#include <future>

namespace korvel::testing::draxo_node::e2e {
namespace {

using namespace std::chrono_literals;

class DraxoResumeTest : public DraxoEndToEndTest {
 protected:
  DraxoResumeTest() { withBroker = true; }

  // The "korvel-draxo" channels sshd started, over every connection so far.
  std::size_t subsystemChannels() {
    std::size_t channels = 0;
    for (std::size_t i = 0; i < peer->sshd().connections(); ++i) {
      const std::string log = peer->sshd().log(i);
      for (auto at = log.find("subsystem request for korvel-draxo"); at != std::string::npos;
           at = log.find("subsystem request for korvel-draxo", at + 1)) {
        ++channels;
      }
    }
    return channels;
  }
};

TEST_F(DraxoResumeTest, AResumableSessionCarriesAFlow) {
  TcpEchoServer echo;
  ASSERT_TRUE(echo.ok());
  auto session = connect(NodeSettings{}, {}, /*resume=*/true);
  ASSERT_TRUE(session);
  EXPECT_EQ(runtime::runBlocking(rt, echoRoundTrip(session, loopback(echo.port()), sharedPattern(100000, 3))), "");
}

TEST_F(DraxoResumeTest, AChannelKilledMidTransferIsResumedWithoutLosingOrRepeatingAByte) {
  TcpEchoServer echo;
  ASSERT_TRUE(echo.ok());
  NodeSettings settings;
  // The node drops the session's channel while the transfer below is under way.
  settings.kill = TimedFault{.afterMs = 50};
  auto session = connect(settings, {}, /*resume=*/true);
  ASSERT_TRUE(session);
  // The next channel must not be killed again.
  ASSERT_TRUE(peer->writeSettings(NodeSettings{}));

  const SharedBytes data = sharedPattern(48u << 20, 11);
  FlowPtr flow = openFlow(rt, session, "tcp", loopback(echo.port()));
  ASSERT_TRUE(flow);
  auto sent = std::make_shared<std::promise<runtime::Error>>();
  auto sentResult = sent->get_future();
  rt.spawn(sendInBackground(flow, data, sent));
  EXPECT_EQ(runtime::runBlocking(rt, receiveAndCheck(flow, data)), "");
  ASSERT_EQ(sentResult.wait_for(60s), std::future_status::ready);
  const runtime::Error sendError = sentResult.get();
  EXPECT_FALSE(sendError) << sendError;
  EXPECT_FALSE(session->Err());
  // The session went on over a second channel.
  EXPECT_TRUE(eventually([&] { return subsystemChannels() >= 2; }, 10s)) << subsystemChannels();
  EXPECT_TRUE(session->CarrierAttached());
}

}  // namespace
}  // namespace korvel::testing::draxo_node::e2e
