// Opens the node refuses, and the faults its settings switch on: go-away, session errors,
// a killed channel and stalled reads.

#include "native/draxo/core/wire/code.h"
#include "testing/draxo_node/tests/node_test_support.h"

#include <chrono>
#include <functional>

namespace korvel::testing::draxo_node {
namespace {

using draxo::Type;
using namespace std::chrono_literals;

// Sends a Ping on flow 0 and takes the next frame other than credit for its answer, so a Close or
// SessionError still waiting on the link fails the check too. A fatal assertion in here returns
// from this helper alone; the calling test runs on.
void expectPingAnswered(FrameLink& link, std::uint64_t token) {
  ASSERT_FALSE(link.send(counterFrame(Type::Ping, 0, token)));
  auto pong = link.receiveSkippingCredit();
  ASSERT_TRUE(pong) << pong.error();
  EXPECT_EQ(pong->Type, Type::Pong);
  EXPECT_EQ(counterOf(*pong), token);
}

// Each case has its own settings and its own link, and sends two opens over one session, so a
// first refusal that ended the session would show at the second open.
TEST_F(DraxoNodeTest, RefusesOpensWithTheirReasonAndTheSessionGoesOn) {
  TcpEchoServer echo;
  ASSERT_TRUE(echo.ok());
  draxo::Endpoint closed;
  closed.Host = "127.0.0.1";
  closed.Port = closedTcpPort();
  draxo::Endpoint dns;  // no resolver in the default settings
  dns.DNSService = true;
  dns.Port = 53;
  // The endpoint asks for ICMP echo while its case sends it in an OpenTCP frame; that mismatch is
  // what the node has to refuse.
  draxo::Endpoint icmp;
  icmp.ICMPEcho = true;
  icmp.Host = "127.0.0.1";
  icmp.Port = 1;
  draxo::Endpoint routed;
  routed.Host = "127.0.0.1";
  routed.Port = echo.port();
  routed.RoutingDomain = "example.com";  // the session has no routing revision
  // A live TCP listener is behind this address, so the refusal in the refuse-opens case comes from
  // the setting and not from a failed dial.
  draxo::Endpoint reachable;
  reachable.Host = "127.0.0.1";
  reachable.Port = echo.port();

  struct Case {
    const char* name;
    // Changes a fresh NodeSettings, so what one case sets does not carry over to the next; an
    // empty lambda keeps the defaults.
    std::function<void(NodeSettings&)> node;
    Type open;
    draxo::Endpoint destination;
    draxo::Code code;
  };
  const std::vector<Case> cases = {
      {"a closed port", [](NodeSettings&) {}, Type::OpenTCP, closed, draxo::ConnectionRefused},
      {"the DNS service without a resolver", [](NodeSettings&) {}, Type::OpenUDP, dns, draxo::Unreachable},
      {"ICMP echo as a TCP flow", [](NodeSettings&) {}, Type::OpenTCP, icmp, draxo::FeatureUnsupported},
      {"a routing domain without a routing revision", [](NodeSettings&) {}, Type::OpenTCP, routed,
       draxo::FeatureUnsupported},
      {"UDP when the node did not select it", [](NodeSettings& node) { node.features = {"tcp", "ipv6"}; },
       Type::OpenUDP, reachable, draxo::FeatureUnsupported},
      {"the refuse-opens fault", [](NodeSettings& node) { node.refuseOpensCode = 4; }, Type::OpenTCP, reachable,
       draxo::PolicyDenied},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NodeSettings node;
    c.node(node);
    ASSERT_TRUE(peer->writeSettings(node));
    auto link = openLink();
    ASSERT_TRUE(link);
    auto offer = draxo::DefaultLimits();
    // With tcp as the sole required feature, the case whose node serves just tcp and ipv6 still
    // gets through the handshake and reaches the open it is about.
    offer.RequiredFeatures = {"tcp"};
    auto selection = link->establish(offer);
    ASSERT_TRUE(selection) << selection.error();
    for (std::uint64_t id : {1, 3}) {
      ASSERT_FALSE(link->send(makeFrame(c.open, id, endpointBytes(c.destination))));
      auto answer = link->receiveSkippingCredit();
      ASSERT_TRUE(answer) << answer.error();
      ASSERT_EQ(answer->Type, Type::OpenErr);
      EXPECT_EQ(answer->FlowID, id);
      EXPECT_EQ(codeOf(*answer), c.code);
      // The client answers a refusal with Close, which the node takes quietly.
      ASSERT_FALSE(link->send(makeFrame(Type::Close, id)));
    }
    // The Pong has to be the next frame after the second Close, so a node that answered that
    // Close, or took it for a broken rule, fails here.
    expectPingAnswered(*link, 9);
  }
}

class DraxoNodeFlowLimitTest : public DraxoNodeTest {
 protected:
  NodeSettings nodeSettings() const override {
    NodeSettings settings;
    // Flows 1 and 3 take both places, so the open of flow 5 is the first one over the limit.
    settings.maxFlows = 2;
    return settings;
  }
};

// The client's flow table and the node's agree: a flow the client resets gives its place
// back on the node when the Reset arrives, so an open right behind the Reset fits, and a
// Reset that crosses the node's refusal of the same open is no fault of the client.
TEST_F(DraxoNodeFlowLimitTest, AResetFreesItsPlaceForTheOpenBehindItAndALateResetIsTakenQuietly) {
  UdpEchoServer echo;
  ASSERT_TRUE(echo.ok());
  auto link = establishedLink();
  ASSERT_TRUE(link);
  draxo::Endpoint destination;
  destination.Host = "127.0.0.1";
  destination.Port = echo.port();
  for (std::uint64_t id : {1, 3}) {
    ASSERT_FALSE(link->send(makeFrame(Type::OpenUDP, id, endpointBytes(destination))));
    auto opened = link->receiveSkippingCredit();
    ASSERT_TRUE(opened) << opened.error();
    ASSERT_EQ(opened->Type, Type::OpenOK);
  }
  ASSERT_FALSE(link->send(makeFrame(Type::OpenUDP, 5, endpointBytes(destination))));
  auto full = link->receiveSkippingCredit();
  ASSERT_TRUE(full) << full.error();
  ASSERT_EQ(full->Type, Type::OpenErr);
  EXPECT_EQ(codeOf(*full), draxo::LimitExceeded);
  // The client had given the refused open up meanwhile: its Reset crosses the refusal.
  ASSERT_FALSE(link->send(codeFrame(Type::Reset, 5, draxo::Cancelled)));

  // The idlest flow makes room: its Reset, then at once the new open.
  ASSERT_FALSE(link->send(codeFrame(Type::Reset, 1, draxo::IdleTimeout)));
  // Sent without waiting for an answer to the Reset. With flow 3 still open, a node that freed the
  // place of flow 1 any later than on reading the Reset would refuse this open with LimitExceeded.
  ASSERT_FALSE(link->send(makeFrame(Type::OpenUDP, 7, endpointBytes(destination))));
  // The Close of flow 1 has to come before the OpenOK of flow 7. The late Reset of flow 5 went out
  // earlier than both, so an answer to it would turn up here and fail the checks on type and id.
  auto closed = link->receiveSkippingCredit();
  ASSERT_TRUE(closed) << closed.error();
  EXPECT_EQ(closed->Type, Type::Close);
  EXPECT_EQ(closed->FlowID, 1u);
  auto opened = link->receiveSkippingCredit();
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_EQ(opened->Type, Type::OpenOK);
  EXPECT_EQ(opened->FlowID, 7u);
  expectPingAnswered(*link, 11);
}

class DraxoNodeGoAwayTest : public DraxoNodeTest {
 protected:
  NodeSettings nodeSettings() const override {
    NodeSettings settings;
    // The 100 ms leave the test time to open flow 1 first; an earlier GoAway would be read in
    // place of the OpenOK. The 500 ms are the delay the node announces in its GoAway.
    settings.goAway = TimedFault{.afterMs = 100, .code = draxo::Draining.value(), .durationMs = 500};
    return settings;
  }
};

TEST_F(DraxoNodeGoAwayTest, GoesAwayRefusesNewFlowsKeepsOldOnesAndEndsAfterTheDelay) {
  TcpEchoServer echo;
  ASSERT_TRUE(echo.ok());
  auto link = establishedLink();
  ASSERT_TRUE(link);
  draxo::Endpoint destination;
  destination.Host = "127.0.0.1";
  destination.Port = echo.port();
  ASSERT_FALSE(link->send(makeFrame(Type::OpenTCP, 1, endpointBytes(destination))));
  auto opened = link->receiveSkippingCredit();
  ASSERT_TRUE(opened) << opened.error();
  ASSERT_EQ(opened->Type, Type::OpenOK);

  auto goAway = link->receiveSkippingCredit();
  ASSERT_TRUE(goAway) << goAway.error();
  ASSERT_EQ(goAway->Type, Type::GoAway);
  const auto p = goAway->Payload.view();
  EXPECT_EQ(codeOf(*goAway), draxo::Draining);
  // Bytes 2 to 5 of the payload hold the delay in milliseconds, highest byte first: 500 is
  // 0x000001F4, so p[4] is 1 and p[5] is 244, and 256 + 244 gives 500.
  EXPECT_EQ((std::uint32_t{p[2]} << 24) | (std::uint32_t{p[3]} << 16) | (std::uint32_t{p[4]} << 8) | p[5], 500u);
  // Taken when the GoAway has been read, a little after the node sent it, so the time measured
  // from here comes out slightly shorter than the node's own delay.
  const auto goneAt = rt.now();

  ASSERT_FALSE(link->send(makeFrame(Type::OpenTCP, 3, endpointBytes(destination))));
  auto refused = link->receiveSkippingCredit();
  ASSERT_TRUE(refused) << refused.error();
  ASSERT_EQ(refused->Type, Type::OpenErr);
  EXPECT_EQ(codeOf(*refused), draxo::Draining);
  ASSERT_FALSE(link->send(makeFrame(Type::Close, 3)));

  // The flow opened before still carries data.
  const auto bytes = pattern(100);
  ASSERT_FALSE(link->send(makeFrame(Type::Data, 1, bytes)));
  auto echoed = link->receiveSkippingCredit();
  ASSERT_TRUE(echoed) << echoed.error();
  ASSERT_EQ(echoed->Type, Type::Data);
  EXPECT_EQ(echoed->Payload.size(), bytes.size());

  // A client that does not leave is left: the channel ends after the delay and a grace.
  auto last = link->receiveSkippingCredit(5s);
  // Flow 1 is still open at this point, so the end does not wait for old flows. An error other
  // than a timeout tells a channel that ended from one that merely fell silent for 5 s.
  ASSERT_FALSE(last);
  EXPECT_FALSE(last.error().isTimeout()) << last.error();
  // The node's grace makes up for the late start of the measurement: without it, a GoAway 20 ms on
  // its way would leave 480 ms here and fail.
  EXPECT_GE(rt.now() - goneAt, 500ms);
}

TEST_F(DraxoNodeTest, FaultSwitchesEndOrStallTheSession) {
  struct Case {
    const char* name;
    std::function<void(NodeSettings&)> node;
    // Runs once the session is established. A fatal assertion inside leaves the lambda, not the
    // test, so the cases after it still run.
    std::function<void(FrameLink&)> check;
  };
  const std::vector<Case> cases = {
      {"a session error", [](NodeSettings& node) { node.sessionError = TimedFault{.afterMs = 50, .code = 5}; },
       [](FrameLink& link) {
         auto frame = link.receiveSkippingCredit();
         ASSERT_TRUE(frame) << frame.error();
         EXPECT_EQ(frame->Type, Type::SessionError);
         EXPECT_EQ(codeOf(*frame), draxo::AuthorizationExpired);
         // The SessionError is the last frame: nothing may follow it on this link.
         EXPECT_FALSE(link.receive());
       }},
      {"a killed channel", [](NodeSettings& node) { node.kill = TimedFault{.afterMs = 50}; },
       [](FrameLink& link) {
         auto frame = link.receiveSkippingCredit();
         ASSERT_FALSE(frame);
         // The channel has to end without a SessionError before it, and by a real end rather than
         // by silence, which would be a timeout.
         EXPECT_FALSE(frame.error().isTimeout()) << frame.error();
       }},
      {"reads stalled for good", [](NodeSettings& node) { node.stallReads = TimedFault{.afterMs = 0}; },
       [](FrameLink& link) {
         // Gives the stall time to take hold; a Ping sent at once could still be read and
         // answered.
         std::this_thread::sleep_for(100ms);
         ASSERT_FALSE(link.send(counterFrame(Type::Ping, 0, 1)));
         // The wait is longer than the 700 ms stall of the next case, so a node that took this one
         // for a stall of that length would answer within it.
         auto frame = link.receiveSkippingCredit(1500ms);
         ASSERT_FALSE(frame) << "answered type " << static_cast<int>(frame->Type);
         // A timeout is the wanted outcome here: the channel stays up and the Ping stays
         // unanswered.
         EXPECT_TRUE(frame.error().isTimeout()) << frame.error();
       }},
      {"reads stalled for a while", [](NodeSettings& node) { node.stallReads = TimedFault{.afterMs = 0, .durationMs = 700}; },
       [](FrameLink& link) {
         std::this_thread::sleep_for(100ms);
         const auto sentAt = std::chrono::steady_clock::now();
         expectPingAnswered(link, 2);
         // Of the 700 ms stall about 100 have been slept away, which leaves some 600 for the Ping
         // to wait. The bound of 400 allows the stall to have begun up to 200 ms before the sleep.
         EXPECT_GE(std::chrono::steady_clock::now() - sentAt, 400ms);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NodeSettings node;
    c.node(node);
    // The settings are written before the link is opened, because the session opened next is the
    // one that has to show the fault.
    ASSERT_TRUE(peer->writeSettings(node));
    auto link = establishedLink();
    ASSERT_TRUE(link);
    c.check(*link);
  }
}

}  // namespace
}  // namespace korvel::testing::draxo_node
