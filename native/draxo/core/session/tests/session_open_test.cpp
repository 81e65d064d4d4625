/*
 * Opens flows on a session while the test plays the node by hand: it takes the frame a dial sent,
 * checks it, and answers with OpenOK, OpenErr or a session error. A dial is a pending outcome, so
 * a test can look at it while it waits, then let work proceed with run() or idle() and see how it
 * ended. establish() must succeed first, because it provides the session that the fixture's tests
 * dial on. RefusedOpens instead builds a clock, pipe and node for each case, since every case
 * needs a session opened under its own selection.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "native/draxo/core/session/tests/session_test_support.h"

namespace korvel::core::draxo {
namespace {

using namespace testing;

using OpenTest = SessionFixture;

TEST_F(OpenTest, FlowIdsAreOddAndIncreasing) {
  ASSERT_TRUE(establish());
  std::vector<std::uint64_t> ids;
  for (int i = 0; i < 3; ++i) {
    auto flow = open(i == 1 ? "udp" : "tcp");
    ASSERT_TRUE(flow);
    ids.push_back(flow->flowId());
    // Each flow is closed before the next one opens, so the expected 1, 3, 5 also shows that the
    // id of a closed flow is not handed out again, and that tcp and udp draw from the same
    // sequence.
    flow->close();
    idle();
  }
  EXPECT_EQ(ids, (std::vector<std::uint64_t>{1, 3, 5}));
}

TEST_F(OpenTest, OpenFramesCarryTheEndpointAndTheFlowGetsItsAddresses) {
  ASSERT_TRUE(establish());
  auto dial = run(session->DialContext(runtime::CancelToken(), "udp", "1.2.3.4:22"));
  auto request = node.take();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->Type, Type::OpenUDP);
  EXPECT_EQ(crypto::Bytes(request->Payload.view().begin(), request->Payload.view().end()), kBoundEndpoint);
  EXPECT_FALSE(dial.ready()) << "the open waits for the node's answer";
  node.send(makeFrame(Type::OpenOK, request->FlowID, kBoundEndpoint));
  idle();
  // value() is an optional around a Result: the first dereference reaches the Result, whose truth
  // means success, and the second reaches the flow. ready() has to be tested first, or an
  // unfinished dial would be dereferenced.
  ASSERT_TRUE(dial.ready() && *dial.value());
  auto flow = **dial.value();
  EXPECT_EQ(flow->remoteAddress().network(), "udp");
  EXPECT_EQ(flow->remoteAddress().toString(), "1.2.3.4:22");
  EXPECT_EQ(flow->localAddress().toString(), "1.2.3.4:22");
}

TEST_F(OpenTest, RefusedOpens) {
  struct Case {
    const char* name;
    std::string network;
    std::string address;
    // Edits the node's selection before it is sent. An empty function leaves nodeSelection() as it
    // is, and the loop tests for that because calling an empty std::function throws.
    std::function<void(Limits&)> selection;
    Code expected;
  };
  const std::vector<Case> cases = {
      {"tcp4", "tcp4", "10.0.0.1:80", {}, FeatureUnsupported},
      {"udp not selected", "udp", "10.0.0.1:53", [](Limits& l) { l.Features = {"tcp"}; }, FeatureUnsupported},
      {"max flows", "tcp", "10.0.0.1:80", [](Limits& l) { l.MaxFlows = 1; }, LimitExceeded},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    time::VirtualClock localClock;
    runtime::Runtime localRt(localClock);
    auto ends = runtime::makePipe(localRt);
    ScriptedNode peer(localRt, ends.second);
    Options options;
    options.Limits = DefaultLimits();
    // One case has the node select tcp and nothing else, so the session may require no more than
    // tcp if it is to open in all the cases.
    options.Limits.RequiredFeatures = {"tcp"};
    auto outcome = runtime::testing::start(localRt, newSession(localRt, runtime::CancelToken(), ends.first, options));
    localClock.runUntilIdle();
    // Takes the frame the session sends first. The node's Settings follow only after it, and
    // newSession completes once they have arrived.
    ASSERT_TRUE(peer.take());
    Limits selection = nodeSelection();
    if (c.selection) c.selection(selection);
    peer.send(makeFrame(Type::Settings, 0, crypto::asBytes(selection.marshalJSON())));
    localClock.runUntilIdle();
    ASSERT_TRUE(outcome.ready() && *outcome.value());
    auto s = **outcome.value();
    // Drops what the session has sent so far, so that the final check for an empty list speaks of
    // the refused open alone.
    peer.got().clear();
    if (selection.MaxFlows == 1) {
      // The one place is held by an open TCP flow, which cannot give it up.
      auto first = runtime::testing::start(localRt, s->DialContext(runtime::CancelToken(), "tcp", "10.0.0.1:80"));
      localClock.runUntilIdle();
      auto request = peer.take();
      ASSERT_TRUE(request);
      peer.send(makeFrame(Type::OpenOK, request->FlowID, kBoundEndpoint));
      localClock.runUntilIdle();
      ASSERT_TRUE(first.ready() && *first.value());
      peer.got().clear();
    }
    auto dial = runtime::testing::start(localRt, s->DialContext(runtime::CancelToken(), c.network, c.address));
    localClock.runUntilIdle();
    // The peer has answered nothing since the list was cleared, so a dial that is ready here was
    // decided by the session itself.
    ASSERT_TRUE(dial.ready());
    EXPECT_EQ(codeOfError(dial.value()->error()), c.expected) << dial.value()->error();
    EXPECT_TRUE(peer.got().empty()) << "nothing is sent for a refused open";
    s->Close();
    localClock.runUntilIdle();
  }
}

TEST_F(OpenTest, EndpointsTheSelectionDoesNotAllow) {
  ASSERT_TRUE(establish());
  Endpoint routed;
  routed.Host = "10.0.0.1";
  routed.Port = 80;
  routed.RoutingDomain = "corp.example";
  Endpoint hinted;
  hinted.Host = "10.0.0.1";
  hinted.Port = 80;
  hinted.ExitHint = "12";
  for (const Endpoint& endpoint : {routed, hinted}) {
    SCOPED_TRACE(endpoint.String());
    // DialEndpoint takes the whole Endpoint, which is how a routing domain or an exit hint gets
    // into an open; the host:port text used with DialContext elsewhere here has neither.
    auto dial = run(session->DialEndpoint(runtime::CancelToken(), "tcp", endpoint));
    ASSERT_TRUE(dial.ready());
    EXPECT_EQ(codeOfError(dial.value()->error()), FeatureUnsupported) << "no routing revision was selected";
  }
  EXPECT_TRUE(node.got().empty());
}

TEST_F(OpenTest, OpenErrReturnsTheNodesCodeAndIsAnsweredWithClose) {
  ASSERT_TRUE(establish());
  auto dial = run(session->DialContext(runtime::CancelToken(), "tcp", "10.0.0.1:80"));
  auto request = node.take();
  ASSERT_TRUE(request);
  // The node's code has to come back unchanged through the dial's error: Unreachable is the 10 in
  // the message checked below.
  node.send(codeFrame(Type::OpenErr, request->FlowID, Unreachable));
  idle();
  ASSERT_TRUE(dial.ready());
  const runtime::Error failed = dial.value()->error();
  EXPECT_EQ(codeOfError(failed), Unreachable);
  EXPECT_EQ(failed.message(), "draxo error 10");
  auto answer = node.take();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->Type, Type::Close);
  EXPECT_EQ(answer->FlowID, request->FlowID);
  // The refused flow has left the table: a Close the node might still send is ignored.
  node.send(makeFrame(Type::Close, request->FlowID));
  // Sent a second time on purpose: neither Close for a flow that is gone may count as an error of
  // the session.
  node.send(makeFrame(Type::Close, request->FlowID));
  idle();
  EXPECT_FALSE(session->Err()) << session->Err();
}

TEST_F(OpenTest, ACallerThatGivesUpResetsTheFlowWithCancelled) {
  ASSERT_TRUE(establish());
  auto caller = runtime::CancelToken().withCancel();
  auto dial = run(session->DialContext(caller.token, "tcp", "10.0.0.1:80"));
  auto request = node.take();
  ASSERT_TRUE(request);
  // The node has the open request but has not answered it. Cancelling must finish the dial without
  // waiting for that answer, and the node learns of it through a Reset with the same flow id.
  caller.cancel();
  idle();
  ASSERT_TRUE(dial.ready());
  EXPECT_TRUE(runtime::is(dial.value()->error(), runtime::ErrorKind::cancelled));
  auto reset = node.take();
  ASSERT_TRUE(reset);
  EXPECT_EQ(reset->Type, Type::Reset);
  EXPECT_EQ(reset->FlowID, request->FlowID);
  EXPECT_EQ(codeFromPayload(reset->Payload.view()), Cancelled);
  // A late OpenOK for the terminal flow is ignored; the node's Close removes it.
  node.send(makeFrame(Type::OpenOK, request->FlowID, kBoundEndpoint));
  node.send(makeFrame(Type::Close, request->FlowID));
  idle();
  EXPECT_FALSE(session->Err()) << session->Err();
}

TEST_F(OpenTest, TheSessionEndingEndsAWaitingOpen) {
  ASSERT_TRUE(establish());
  auto dial = run(session->DialContext(runtime::CancelToken(), "tcp", "10.0.0.1:80"));
  ASSERT_TRUE(node.take());
  // A SessionError travels on flow 0, so it concerns the session as a whole. Its code must reach
  // both the waiting dial and session->Err().
  node.send(codeFrame(Type::SessionError, 0, AuthorizationExpired));
  idle();
  ASSERT_TRUE(dial.ready());
  EXPECT_EQ(codeOfError(dial.value()->error()), AuthorizationExpired);
  EXPECT_EQ(codeOfError(session->Err()), AuthorizationExpired);
  // An open that starts after the end must complete with an error too, not wait for a node that
  // will never answer.
  auto after = run(session->DialContext(runtime::CancelToken(), "tcp", "10.0.0.1:80"));
  ASSERT_TRUE(after.ready());
  EXPECT_FALSE(*after.value());
}

TEST_F(OpenTest, CloseTwiceKeepsTheClosedError) {
  ASSERT_TRUE(establish());
  EXPECT_FALSE(session->Close());
  // The second Close changes nothing: it reports no error either, and Err() still holds the closed
  // error afterwards.
  EXPECT_FALSE(session->Close());
  idle();
  EXPECT_TRUE(runtime::is(session->Err(), runtime::ErrorKind::closed));
  EXPECT_EQ(session->Err().message(), "use of closed network connection");
  EXPECT_FALSE(session->Probe());
  EXPECT_TRUE(node.ended());
}

}  // namespace
}  // namespace korvel::core::draxo
