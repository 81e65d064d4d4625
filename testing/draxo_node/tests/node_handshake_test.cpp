// The node's side of the limits exchange over a real sshd: what it selects from an offer,
// what it refuses, and a session that answers pings once established.

#include "native/draxo/core/wire/code.h"
#include "testing/draxo_node/tests/node_test_support.h"

#include <optional>

namespace korvel::testing::draxo_node {
namespace {

using draxo::Type;

TEST_F(DraxoNodeTest, SelectsWhatTheOfferAndTheNodeAllowAndAnswersPings) {
  struct Case {
    const char* name;
    std::function<void(NodeSettings&)> node;
    std::function<void(draxo::Limits&)> offer;
    std::optional<draxo::Code> refusal;                // a SessionError instead of Settings
    // Null in the cases with a refusal: the loop goes on to the next case before it would call
    // this, and calling an empty std::function throws.
    std::function<void(const draxo::Limits&)> check;  // of the selection
  };
  const std::vector<Case> cases = {
      {"default offer: every feature the node serves, the offered limits",
       [](NodeSettings&) {},
       [](draxo::Limits& offer) { offer.Features.push_back("initial-credit-64k"); },
       std::nullopt,
       [](const draxo::Limits& selection) {
         // Comparing vectors checks the order as well as the names, so a node that lists the same
         // features in another order fails.
         EXPECT_EQ(selection.Features,
                   (std::vector<std::string>{"tcp", "udp", "ipv6", "routed-icmp", "exit-hint-v1", "initial-credit-64k"}));
         // The lambda is not handed the offer, so it builds the defaults again. That works because
         // this case adds a feature to its offer and leaves the limits as they were.
         const auto offer = draxo::DefaultLimits();
         EXPECT_EQ(selection.ConnectionWindow, offer.ConnectionWindow);
         EXPECT_EQ(selection.MaxFlows, offer.MaxFlows);
         EXPECT_EQ(selection.SessionID.size(), 32u);
         EXPECT_TRUE(selection.RequiredFeatures.empty());
       }},
      {"node caps lower the limits, unknown offered features are left out",
       [](NodeSettings& node) {
         node.maxFlows = 8;
         node.connectionWindow = 1 << 20;
         node.streamWindow = 1 << 17;
         node.maxStreamWindow = 1 << 18;
         node.maxTCPData = 4096;
         node.idlePingMs = 15000;
       },
       [](draxo::Limits& offer) { offer.Features.push_back("future-thing"); },
       std::nullopt,
       [](const draxo::Limits& selection) {
         // The figures expected are the node's own caps, not the offer's. They are ordered as
         // windows nest: 131072 for a stream, 262144 for the most a stream may have, 1048576 for
         // the connection.
         EXPECT_EQ(selection.MaxFlows, 8u);
         EXPECT_EQ(selection.ConnectionWindow, 1u << 20);
         EXPECT_EQ(selection.StreamWindow, 1u << 17);
         EXPECT_EQ(selection.MaxStreamWindow, 1u << 18);
         EXPECT_EQ(selection.MaxTCPData, 4096u);
         EXPECT_EQ(selection.IdlePingMS, 15000u);
         EXPECT_FALSE(draxo::contains(selection.Features, "future-thing"));
       }},
      {"a required feature the node does not serve",
       [](NodeSettings& node) { node.features = {"tcp", "udp"}; }, [](draxo::Limits&) {},
       draxo::FeatureUnsupported, nullptr},
      {"another major version", [](NodeSettings&) {}, [](draxo::Limits& offer) { offer.Major = 2; },
       draxo::VersionUnsupported, nullptr},
      {"a resume of a session the node does not hold", [](NodeSettings&) {},
       [](draxo::Limits& offer) {
         // The id has the 32 characters of a real session id, so the refusal is about a session
         // the node does not know and not about the id's length.
         offer.ResumeID = std::string(32, 'a');
         offer.Features.push_back("carrier-resume-v1");
       },
       draxo::SessionUnavailable, nullptr},
      {"the handshake fault", [](NodeSettings& node) { node.handshakeErrorCode = 6; }, [](draxo::Limits&) {},
       draxo::AccessRevoked, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NodeSettings node;
    c.node(node);
    // Has to come before openLink, so that the handshake on the new link meets this case's
    // settings.
    ASSERT_TRUE(peer->writeSettings(node));
    auto offer = draxo::DefaultLimits();
    c.offer(offer);
    auto link = openLink();
    ASSERT_TRUE(link);
    auto selection = link->establish(offer);
    if (c.refusal) {
      ASSERT_FALSE(selection);
      // The refusal arrives as a failed establish, and its code is read back from that error
      // rather than from a frame.
      EXPECT_EQ(draxo::codeOf(selection.error()), c.refusal) << selection.error();
      // The node ends the channel after its refusal.
      auto after = link->receive(false);
      EXPECT_FALSE(after);
      continue;
    }
    ASSERT_TRUE(selection) << selection.error();
    c.check(*selection);
    // The second token has eight different bytes, so a Pong that cut the value to 32 bits or
    // turned its byte order round could not match; the token 1 would survive the cut. Both are
    // spelled as std::uint64_t because a braced list in a range-for needs one element type.
    for (std::uint64_t token : {std::uint64_t{1}, std::uint64_t{0x0102030405060708}}) {
      ASSERT_FALSE(link->send(counterFrame(Type::Ping, 0, token)));
      auto pong = link->receiveSkippingCredit();
      ASSERT_TRUE(pong) << pong.error();
      EXPECT_EQ(pong->Type, Type::Pong);
      EXPECT_EQ(counterOf(*pong), token);
    }
  }
}

// The counterpart to a refused open, which costs the client that one flow: a frame that breaks the
// protocol's rules costs it the whole session.
TEST_F(DraxoNodeTest, ABrokenRuleEndsTheSessionWithProtocolError) {
  auto link = establishedLink();
  ASSERT_TRUE(link);
  // Data for a flow that was never opened.
  ASSERT_FALSE(link->send(makeFrame(Type::Data, 7, pattern(10))));
  auto answer = link->receiveSkippingCredit();
  ASSERT_TRUE(answer) << answer.error();
  // The answer is a SessionError and not a Reset of flow 7, since the node has no such flow to
  // reset.
  EXPECT_EQ(answer->Type, Type::SessionError);
  EXPECT_EQ(codeOf(*answer), draxo::ProtocolError);
  EXPECT_FALSE(link->receive());
}

}  // namespace
}  // namespace korvel::testing::draxo_node
