// The session's flow table at its limit (MaxFlows): which flows hold a place, which one
// gives its place to a new flow, and an open that finds no place.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "native/draxo/core/session/tests/session_test_support.h"

namespace korvel::core::draxo {
namespace {

using namespace testing;

class FlowLimitTest : public SessionFixture {
 protected:
  std::shared_ptr<Session> establishWithMaxFlows(std::uint32_t maxFlows) {
    return establish({}, [maxFlows](Limits& l) { l.MaxFlows = maxFlows; });
  }

  // Starts an open and answers the node's open frame with OpenOK; the flow, or none.
  std::shared_ptr<Flow> openNow(const std::string& network) {
    std::shared_ptr<Flow> flow = open(network, network == "udp" ? "10.0.0.1:53" : "10.0.0.1:80");
    node.got().clear();
    return flow;
  }

  // The types and flow ids of what the node received, in order.
  std::vector<std::pair<Type, std::uint64_t>> received() {
    std::vector<std::pair<Type, std::uint64_t>> seen;
    for (const Frame& f : node.got()) {
      if (f.Type == Type::FlowCredit || f.Type == Type::ConnectionCredit || f.Type == Type::Ping) continue;
      seen.emplace_back(f.Type, f.FlowID);
    }
    return seen;
  }
};

TEST_F(FlowLimitTest, AtTheLimitTheLeastRecentlyActiveUdpFlowMakesRoom) {
  ASSERT_TRUE(establishWithMaxFlows(3));
  auto first = openNow("udp");
  clock.advance(1s);
  auto second = openNow("udp");
  clock.advance(1s);
  auto stream = openNow("tcp");
  ASSERT_TRUE(first && second && stream);
  // The first UDP flow sends later than the second: the second is the idlest.
  clock.advance(500ms);
  ASSERT_TRUE(run(writeText(first, "query")).value()->ok());
  idle();
  node.got().clear();

  auto dial = run(session->DialContext(runtime::CancelToken(), "tcp", "10.0.0.2:443"));
  const auto seen = received();
  ASSERT_EQ(seen.size(), 2u);
  // The idlest flow's Reset goes out ahead of the open, so the node has the room too.
  EXPECT_EQ(seen[0], std::make_pair(Type::Reset, second->flowId()));
  for (const Frame& f : node.got()) {
    if (f.Type == Type::Reset) {
      EXPECT_EQ(codeFromPayload(f.Payload.view()), IdleTimeout);
    }
  }
  EXPECT_EQ(seen[1].first, Type::OpenTCP);
  node.send(makeFrame(Type::OpenOK, seen[1].second, kBoundEndpoint));
  idle();
  ASSERT_TRUE(dial.ready() && *dial.value()) << "the new flow did not open";

  auto evicted = run(readText(second, 64));
  ASSERT_TRUE(evicted.ready());
  EXPECT_EQ(codeOfError(evicted.value()->result.error), IdleTimeout);
  EXPECT_TRUE(run(writeText(first, "still there")).value()->ok());
  node.send(makeFrame(Type::Close, second->flowId()));
  idle();
  EXPECT_FALSE(session->Err()) << session->Err();
}

TEST_F(FlowLimitTest, WithNothingToEvictAnOpenIsRefusedAtOnce) {
  ASSERT_TRUE(establishWithMaxFlows(2));
  auto stream = openNow("tcp");
  ASSERT_TRUE(stream);
  // A UDP flow still waiting for its OpenOK holds a place and cannot give it up.
  auto opening = run(session->DialContext(runtime::CancelToken(), "udp", "10.0.0.1:53"));
  ASSERT_FALSE(opening.ready());
  node.got().clear();

  for (const char* network : {"tcp", "udp"}) {
    SCOPED_TRACE(network);
    auto refused = run(session->DialContext(runtime::CancelToken(), network, "10.0.0.2:443"));
    ASSERT_TRUE(refused.ready()) << "the open waited";
    EXPECT_EQ(codeOfError(refused.value()->error()), LimitExceeded);
  }
  EXPECT_TRUE(received().empty()) << "nothing is sent, and no flow is reset";
  EXPECT_TRUE(run(writeText(stream, "data")).value()->ok());
}

TEST_F(FlowLimitTest, FlowsThisSideEndedGiveTheirPlaceBackAtOnce) {
  enum class End { closedHereCloseStillToCome, refusedByTheNode };
  for (End end : {End::closedHereCloseStillToCome, End::refusedByTheNode}) {
    SCOPED_TRACE(end == End::refusedByTheNode ? "refused by the node" : "closed here, the node's Close to come");
    freshCarrier();
    ASSERT_TRUE(establishWithMaxFlows(1));
    if (end == End::closedHereCloseStillToCome) {
      auto flow = openNow("tcp");
      ASSERT_TRUE(flow);
      flow->close();
      idle();
    } else {
      auto dial = run(session->DialContext(runtime::CancelToken(), "tcp", "10.0.0.1:80"));
      auto request = node.take();
      ASSERT_TRUE(request);
      node.send(codeFrame(Type::OpenErr, request->FlowID, ConnectionRefused));
      idle();
      ASSERT_TRUE(dial.ready());
      EXPECT_EQ(codeOfError(dial.value()->error()), ConnectionRefused);
    }
    node.got().clear();
    EXPECT_TRUE(openNow("tcp")) << "the ended flow still held the only place";
  }
}

TEST_F(FlowLimitTest, ResetFlowsTheNodeNeverAnswersStillBoundTheTable) {
  ASSERT_TRUE(establishWithMaxFlows(2));
  // Four flows reset here without the node's Close: the table holds twice the limit.
  for (int i = 0; i < 4; ++i) {
    auto flow = openNow(i % 2 == 0 ? "tcp" : "udp");
    ASSERT_TRUE(flow);
    flow->close();
    idle();
  }
  node.got().clear();
  auto refused = run(session->DialContext(runtime::CancelToken(), "tcp", "10.0.0.1:80"));
  ASSERT_TRUE(refused.ready());
  EXPECT_EQ(codeOfError(refused.value()->error()), LimitExceeded);
  // The node's late answers free the table.
  for (std::uint64_t id : {1u, 3u, 5u, 7u}) node.send(makeFrame(Type::Close, id));
  idle();
  EXPECT_TRUE(openNow("tcp"));
  EXPECT_FALSE(session->Err()) << session->Err();
}

}  // namespace
}  // namespace korvel::core::draxo
