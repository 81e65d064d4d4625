#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "native/draxo/core/draxo2/session/flows/ctrl_write.h"
#include "native/draxo/core/draxo2/session/flows/tests/flows_fixture.h"

namespace korvel::core::draxo2::testing {
namespace {

using namespace std::chrono_literals;

class DialTest : public FlowsFixture {};

TEST_F(DialTest, OpensWaitForAuthorisation) {
  open();
  auto out = dial("tcp", tcpEndpoint("10.0.0.1", 80));
  EXPECT_TRUE(sent().empty());
  authorize();
  auto msgs = sent();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].t, ctrlType::cOpenTCP);
  EXPECT_FALSE(out.ready());
}

TEST_F(DialTest, StreamsAndAssociationsShareOddIdsInOrder) {
  open();
  authorize();
  auto a = dial("tcp", tcpEndpoint("10.0.0.1", 80));
  auto b = dial("udp", tcpEndpoint("10.0.0.2", 5000));
  auto c = dial("tcp", tcpEndpoint("example.org", 443));
  auto msgs = sent();
  ASSERT_EQ(msgs.size(), 3u);
  const ctrlType types[] = {ctrlType::cOpenTCP, ctrlType::cOpenUDP, ctrlType::cOpenTCP};
  const draxo::Endpoint eps[] = {tcpEndpoint("10.0.0.1", 80), tcpEndpoint("10.0.0.2", 5000),
                                 tcpEndpoint("example.org", 443)};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(msgs[i].t, types[i]);
    EXPECT_EQ(msgs[i].flow, 2 * i + 1);
    EXPECT_EQ(msgs[i].payload, *eps[i].MarshalBinary());
  }
  EXPECT_EQ(sessionStats::get(session->stats.opens), 3u);
}

TEST_F(DialTest, OpenOKGivesTheFlowWithItsBoundAddress) {
  open();
  authorize();
  auto tcp = dial("tcp", tcpEndpoint("10.0.0.1", 80));
  auto udp = dial("udp", tcpEndpoint("10.0.0.1", 53));
  auto msgs = sent();
  ASSERT_EQ(msgs.size(), 2u);
  openOK(1, tcpEndpoint("192.0.2.1", 40001));
  openOK(3, tcpEndpoint("192.0.2.1", 40003));
  ASSERT_TRUE(tcp.ready() && udp.ready());
  ASSERT_TRUE(tcp.value()->ok()) << tcp.value()->error();
  ASSERT_TRUE(udp.value()->ok()) << udp.value()->error();
  auto st = std::dynamic_pointer_cast<stream>(**tcp.value());
  auto a = std::dynamic_pointer_cast<assoc>(**udp.value());
  ASSERT_TRUE(st && a);
  EXPECT_EQ(st->LocalAddr().String(), "192.0.2.1:40001");
  EXPECT_EQ(st->RemoteAddr().String(), "10.0.0.1:80");
  EXPECT_EQ(a->LocalAddr().Network(), "udp");
  EXPECT_EQ(a->LocalAddr().String(), "192.0.2.1:40003");
  EXPECT_EQ(sessionStats::get(session->stats.streamsOpened), 1u);
  EXPECT_EQ(sessionStats::get(session->stats.assocsOpened), 1u);
}

TEST_F(DialTest, OpenErrGivesTheNodesCode) {
  struct Case {
    std::uint16_t code;
    bool closedKind;
  };
  for (const Case c : {Case{9, false}, Case{4000, false}, Case{0, true}}) {
    SCOPED_TRACE(c.code);
    open();
    authorize();
    auto out = dial(c.code % 2 ? "tcp" : "udp", tcpEndpoint("10.0.0.1", 80));
    ASSERT_EQ(sent().size(), 1u);
    nodeSendsCode(ctrlType::cOpenErr, 1, c.code);
    ASSERT_TRUE(out.ready());
    const runtime::Error err = out.value()->error();
    if (c.closedKind) {
      EXPECT_TRUE(runtime::is(err, runtime::closedError())) << err;
    } else {
      EXPECT_EQ(codeOfError(err), c.code) << err;
    }
    EXPECT_EQ(sessionStats::get(session->stats.openErrors), 1u);
    // The refused flow is gone from the tables, and nothing was sent back.
    locked([&] { EXPECT_EQ(session->streams.size(), 1u); });
    EXPECT_TRUE(session->assocs.empty());
    EXPECT_TRUE(sent().empty());
    EXPECT_FALSE(session->Done().isDone());
    fresh();
  }
}

TEST_F(DialTest, ASecondOpenOKFailsTheSession) {
  open();
  authorize();
  ASSERT_TRUE(opened("tcp", tcpEndpoint("10.0.0.1", 80)));
  openOK(1, tcpEndpoint("192.0.2.1", 1));
  EXPECT_TRUE(runtime::is(session->Err(), ErrProtocol())) << session->Err();
  EXPECT_TRUE(logged("draxo2: control violation: "));
}

TEST_F(DialTest, AnAnswerForAnUnknownFlowIsIgnored) {
  open();
  authorize();
  openOK(7, tcpEndpoint("192.0.2.1", 1));
  nodeSendsCode(ctrlType::cOpenErr, 9, 3);
  nodeSendsCode(ctrlType::cReset, 11, 3);
  EXPECT_FALSE(session->Done().isDone());
}

TEST_F(DialTest, ACancelledOpenIsResetOnBothSides) {
  open();
  authorize();
  auto [ctx, cancel] = runtime::CancelToken().withCancel();
  auto out = dial("tcp", tcpEndpoint("10.0.0.1", 80), ctx);
  ASSERT_EQ(sent().size(), 1u);
  cancel();
  idle();
  ASSERT_TRUE(out.ready());
  EXPECT_TRUE(runtime::is(out.value()->error(), runtime::ErrorKind::cancelled)) << out.value()->error();
  auto msgs = sent();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].t, ctrlType::cReset);
  EXPECT_EQ(msgs[0].flow, 1u);
  EXPECT_EQ(codeOfPayload(msgs[0]), draxo::Cancelled.value());
  // The node's late answer finds no flow.
  openOK(1, tcpEndpoint("192.0.2.1", 1));
  EXPECT_FALSE(session->Done().isDone());
  locked([&] { EXPECT_EQ(session->streams.count(1), 0u); });
}

TEST_F(DialTest, TheSessionsEndWakesAWaitingOpen) {
  open();
  authorize();
  auto out = dial("udp", tcpEndpoint("10.0.0.1", 80));
  session->fail(draxo::Code(6).err());
  idle();
  ASSERT_TRUE(out.ready());
  EXPECT_EQ(codeOfError(out.value()->error()), 6);
}

TEST_F(DialTest, RefusalsSendNothing) {
  struct Case {
    const char* name;
    std::string network;
    draxo::Endpoint ep;
    std::uint32_t revision;
  };
  draxo::Endpoint routed = tcpEndpoint("10.0.0.1", 80);
  routed.RoutingDomain = "corp.example";
  draxo::Endpoint hinted = tcpEndpoint("10.0.0.1", 80);
  hinted.ExitHint = "12";
  const Case cases[] = {
      {"another network", "ip", tcpEndpoint("10.0.0.1", 80), 0},
      {"a routing domain without a revision", "tcp", routed, 0},
      {"an exit hint", "udp", hinted, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lim.RoutingRevision = c.revision;
    open();
    authorize();
    auto out = dial(c.network, c.ep);
    ASSERT_TRUE(out.ready());
    EXPECT_EQ(codeOfError(out.value()->error()), draxo::FeatureUnsupported.value());
    EXPECT_TRUE(sent().empty());
    fresh();
  }
  // With a revision a routing domain is fine.
  lim.RoutingRevision = 3;
  open();
  authorize();
  auto out = dial("tcp", routed);
  EXPECT_EQ(sent().size(), 1u);
}

TEST_F(DialTest, DialContextParsesTheAddress) {
  open();
  authorize();
  auto bad = runtime::testing::start(rt, session->DialContext(runtime::CancelToken(), "tcp", "no-port"));
  idle();
  ASSERT_TRUE(bad.ready());
  EXPECT_TRUE(runtime::is(bad.value()->error(), runtime::ErrorKind::invalidArgument)) << bad.value()->error();
  EXPECT_TRUE(sent().empty());

  auto good = runtime::testing::start(rt, session->DialContext(runtime::CancelToken(), "tcp", "[2001:db8::1]:443"));
  auto msgs = sent();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].payload, *tcpEndpoint("2001:db8::1", 443).MarshalBinary());
}

// The last id handed out is 0x80000001; after it opens are refused, and nothing wraps
// back to ids the session already used.
TEST_F(DialTest, FlowIdsRunOutAtTheTopOfTheOddRange) {
  open();
  authorize();
  locked([&] { session->high = 0x7fffffffu; });
  auto last = dial("tcp", tcpEndpoint("10.0.0.1", 80));
  auto msgs = sent();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].flow, 0x80000001u);
  auto refused = dial("udp", tcpEndpoint("10.0.0.1", 80));
  ASSERT_TRUE(refused.ready());
  EXPECT_EQ(codeOfError(refused.value()->error()), draxo::LimitExceeded.value());
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(sessionStats::get(session->stats.limitRefused), 0u);
}

TEST_F(DialTest, AFullControlBacklogHoldsTheOpenInPollSteps) {
  open();
  authorize();
  session->ctrl->sendHeld.store(ctrlQueueMax + 1);
  auto out = dial("tcp", tcpEndpoint("10.0.0.1", 80));
  advance(35ms);  // looks at 10, 20 and 30 ms
  EXPECT_TRUE(sent().empty());
  session->ctrl->sendHeld.store(ctrlQueueMax);
  advance(4ms);
  EXPECT_TRUE(sent().empty());
  advance(1ms);  // the look at 40 ms finds room
  EXPECT_EQ(sent().size(), 1u);
}

TEST_F(DialTest, AtTheFlowLimitWithNothingIdleTheOpenIsRefused) {
  lim.MaxFlows = 2;
  open();
  authorize();
  ASSERT_TRUE(opened("tcp", tcpEndpoint("10.0.0.1", 80)));
  ASSERT_TRUE(opened("udp", tcpEndpoint("10.0.0.1", 81)));
  auto refused = dial("tcp", tcpEndpoint("10.0.0.1", 82));
  ASSERT_TRUE(refused.ready());
  EXPECT_EQ(codeOfError(refused.value()->error()), draxo::LimitExceeded.value());
  EXPECT_EQ(sessionStats::get(session->stats.limitRefused), 1u);
  EXPECT_TRUE(sent().empty());
}

TEST_F(DialTest, AtTheFlowLimitAnIdleAssociationMakesRoom) {
  lim.MaxFlows = 1;
  open();
  authorize();
  auto victim = opened("udp", tcpEndpoint("10.0.0.1", 81));
  ASSERT_TRUE(victim);
  // Idle for longer than an association may be at the limit (10 s).
  auto idleA = std::dynamic_pointer_cast<assoc>(victim);
  idleA->lastActivity.store(nowNs() - std::chrono::nanoseconds(11s).count());
  auto out = dial("tcp", tcpEndpoint("10.0.0.1", 82));
  auto msgs = sent();
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_EQ(msgs[0].t, ctrlType::cReset);
  EXPECT_EQ(msgs[0].flow, 1u);
  EXPECT_EQ(codeOfPayload(msgs[0]), draxo::IdleTimeout.value());
  EXPECT_EQ(msgs[1].t, ctrlType::cOpenTCP);
  EXPECT_EQ(msgs[1].flow, 3u);
  auto got = runtime::testing::start(rt, idleA->ReadDatagram());
  idle();
  ASSERT_TRUE(got.ready());
  EXPECT_EQ(codeOfError(got.value()->error()), draxo::IdleTimeout.value());
}

}  // namespace
}  // namespace korvel::core::draxo2::testing
