#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "native/draxo/core/draxo2/session/flows/tests/flows_fixture.h"

namespace korvel::core::draxo2::testing {
namespace {

using namespace std::chrono_literals;

class ControlTest : public FlowsFixture {};

std::string text(const crypto::Bytes& b) { return std::string(b.begin(), b.end()); }

TEST_F(ControlTest, StartAnnouncesAndWaitsForAuthorisation) {
  cfg.Session.RoutingRevision = 7;
  cfg.Session.DeviceID = "dev-1";
  lim.RoutingRevision = 7;
  open();
  auto started = runtime::testing::start(rt, session->start(runtime::CancelToken(), 2));
  auto msgs = sent();
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_EQ(msgs[0].t, ctrlType::cCapabilities);
  EXPECT_EQ(msgs[0].flow, 0u);
  EXPECT_EQ(text(msgs[0].payload),
            R"({"features":["m4","dgram-dup","resume"],"max_chunk":16384,"max_datagram":65507,"carriers":2})");
  EXPECT_EQ(msgs[1].t, ctrlType::cSession);
  EXPECT_EQ(text(msgs[1].payload), cfg.Session.marshalJSON());
  EXPECT_FALSE(started.ready());

  authorize();
  ASSERT_TRUE(started.ready());
  EXPECT_TRUE(started.value()->ok()) << *started.value();
  // A repeated grant changes nothing.
  authorize();
  EXPECT_FALSE(session->Done().isDone());
}

TEST_F(ControlTest, StartEndsWithItsTokenOrTheSession) {
  open();
  auto [ctx, cancel] = runtime::CancelToken().withCancel();
  auto byToken = runtime::testing::start(rt, session->start(ctx, 1));
  idle();
  cancel();
  idle();
  ASSERT_TRUE(byToken.ready());
  EXPECT_TRUE(runtime::is(*byToken.value(), runtime::ErrorKind::cancelled)) << *byToken.value();

  auto bySession = runtime::testing::start(rt, session->start(runtime::CancelToken(), 1));
  idle();
  session->fail(draxo::Code(5).err());
  idle();
  ASSERT_TRUE(bySession.ready());
  EXPECT_EQ(codeOfError(*bySession.value()), 5);
}

// The session record's 64-bit revision must fit the 32-bit one the limits carry: a
// revision that does not is refused by name and nothing is announced.
TEST_F(ControlTest, StartRefusesARoutingRevisionThatDoesNotFit) {
  struct Case {
    std::int64_t session;
    std::uint32_t negotiated;
    bool ok;
  };
  const Case cases[] = {
      {0, 0, true},
      {0, 9, true},
      {9, 9, true},
      {4294967295, 4294967295u, true},
      {4294967296 + 9, 9, false},  // would read as 9 if cut to 32 bits
      {-1, 4294967295u, false},
      {8, 9, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.session);
    cfg.Session.RoutingRevision = c.session;
    lim.RoutingRevision = c.negotiated;
    open();
    auto started = runtime::testing::start(rt, session->start(runtime::CancelToken(), 1));
    auto msgs = sent();
    if (c.ok) {
      EXPECT_EQ(msgs.size(), 2u);
      EXPECT_FALSE(started.ready());
    } else {
      EXPECT_TRUE(msgs.empty());
      ASSERT_TRUE(started.ready());
      EXPECT_NE(started.value()->message().find("draxo2: session routing revision"), std::string::npos)
          << *started.value();
    }
    fresh();
  }
}

// Whatever breaks the control channel fails the whole session with the protocol error.
TEST_F(ControlTest, ViolationsFailTheSession) {
  struct Case {
    const char* name;
    ctrlMsg m;
    bool logged;  // a message that reads but is refused is logged; a broken read is not
  };
  const Case cases[] = {
      {"authorization that does not decode", {ctrlType::cAuthorized, 0, bytesOf(R"({"policy_generation":"x"})")}, true},
      {"authorization with a repeated key",
       {ctrlType::cAuthorized, 0, bytesOf(R"({"policy_generation":1,"policy_generation":2})")},
       true},
      {"an open sent to the client", {ctrlType::cOpenTCP, 1, *tcpEndpoint("10.0.0.1", 80).MarshalBinary()}, true},
      {"capabilities sent to the client", {ctrlType::cCapabilities, 0, bytesOf("{}")}, true},
      {"a final count outside credit mode", {ctrlType::cFinal, 1, crypto::Bytes(8)}, true},
      {"a reset with an even flow id", {ctrlType::cReset, 2, crypto::Bytes(2)}, false},
      {"a go-away longer than a minute", {ctrlType::cGoAway, 0, {0, 0, 0, 0, 0xea, 0x61}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open();
    nodeSends(c.m);
    EXPECT_TRUE(session->Done().isDone());
    EXPECT_TRUE(runtime::is(session->Err(), ErrProtocol())) << session->Err();
    EXPECT_EQ(logged("draxo2: control violation: "), c.logged);
    fresh();
  }
}

TEST_F(ControlTest, ABrokenControlHeaderFailsTheSession) {
  open();
  const crypto::Bytes junk = {16, 1, 0, 3, 0, 0, 0, 1, 0, 0, 0};  // reserved byte set
  peer(0).sendChunk(0, 0, 1, junk);
  idle();
  EXPECT_TRUE(runtime::is(session->Err(), ErrProtocol())) << session->Err();
}

TEST_F(ControlTest, GoAwayRefusesNewFlowsAndEndsAfterTheDrain) {
  open();
  authorize();
  auto before = opened("tcp", tcpEndpoint("10.0.0.1", 80));
  ASSERT_TRUE(before);

  nodeSends({ctrlType::cGoAway, 0, {0, 0, 0, 0, 0x07, 0xd0}});  // code 0, 2000 ms
  auto refused = dial("tcp", tcpEndpoint("10.0.0.1", 81));
  ASSERT_TRUE(refused.ready());
  EXPECT_EQ(codeOfError(refused.value()->error()), draxo::Draining.value());
  EXPECT_TRUE(sent().empty());

  advance(1999ms);
  EXPECT_FALSE(session->Done().isDone());
  advance(1ms);
  idle();
  EXPECT_TRUE(session->Done().isDone());
  EXPECT_EQ(codeOfError(session->Err()), draxo::Draining.value());
}

TEST_F(ControlTest, GoAwayWithACodeEndsWithThatCode) {
  open();
  nodeSends({ctrlType::cGoAway, 0, {0, 6, 0, 0, 0, 0}});
  idle();
  EXPECT_EQ(codeOfError(session->Err()), 6);
}

// In credit mode final counts go to the credit accounting: one for a flow nobody knows is
// ignored, one that contradicts a live stream's credit ends the session.
TEST_F(ControlTest, FinalCountsInCreditMode) {
  lim = fixtureLimits(true);
  open();
  authorize();
  auto st = opened("tcp", tcpEndpoint("10.0.0.1", 80));
  ASSERT_TRUE(st);
  crypto::Bytes count(8);
  crypto::storeBe64(count.data(), 0);
  nodeSends({ctrlType::cFinal, 7, count});
  EXPECT_FALSE(session->Done().isDone()) << session->Err();
  crypto::storeBe64(count.data(), std::uint64_t{1} << 40);  // far beyond any credit granted
  nodeSends({ctrlType::cFinal, 1, count});
  EXPECT_TRUE(runtime::is(session->Err(), ErrProtocol())) << session->Err();
  EXPECT_TRUE(logged("draxo2: control violation: "));
}

}  // namespace
}  // namespace korvel::core::draxo2::testing
