// The protocol 2 node in process, driven by a scripted client over in-memory carriers on
// virtual time: the carrier handshake and its refusals, joined carriers, the control
// stream put in order from chunks out of order, acknowledgements with selective ranges,
// probes, retransmission after the time-out, window and credit mode, and the carrier
// faults (drop, delay).

#include "lib/runtime/conn_io.h"
#include "lib/time/virtual_clock.h"
#include "native/draxo/core/draxo2/control/authorized.h"
#include "native/draxo/core/draxo2/control/capabilities.h"
#include "native/draxo/core/draxo2/control/session_info.h"
#include "native/draxo/core/draxo2/handshake/session_error.h"
#include "testing/draxo_node/tests/node2_client.h"

#include <gtest/gtest.h>

namespace korvel::testing::draxo_node {
namespace {

using namespace std::chrono_literals;
using draxo2::ctrlType;
using draxo2::frameType;
using runtime::Error;

crypto::Bytes ctrlBytes(ctrlType t, const std::string& json) {
  draxo2::ctrlMsg m;
  m.t = t;
  m.payload.assign(json.begin(), json.end());
  crypto::Bytes out;
  draxo2::appendCtrl(out, m);
  return out;
}

std::string capabilitiesJSON() {
  draxo2::Capabilities caps;
  caps.Features = {"m4", "dgram-dup", "resume", "credit"};
  caps.MaxChunk = 16384;
  caps.MaxDatagram = 1350;
  caps.Carriers = 2;
  return caps.marshalJSON();
}

std::string sessionJSON() {
  draxo2::SessionInfo info;
  info.RoutingRevision = 7;
  return info.marshalJSON();
}

crypto::Bytes probeBody(std::uint32_t seq) {
  crypto::Bytes body(12, 0);
  body[3] = static_cast<std::uint8_t>(seq);
  body[11] = 0x5a;
  return body;
}

auto isAck(std::uint32_t stream) {
  return [stream](const Frame2& f) {
    return (f.type == frameType::fAck || f.type == frameType::fAck2) && field(f, 0) == stream;
  };
}

auto isChunk(std::uint32_t stream) {
  return [stream](const Frame2& f) { return f.type == frameType::fChunk && field(f, 0) == stream; };
}

class Node2SessionTest : public ::testing::Test {
 protected:
  void start(NodeSettings settings = {}) { client = std::make_unique<Node2Client>(rt, std::move(settings)); }
  // Two carriers, and the capabilities and session information sent on the first; the
  // node's authorisation is left unread and unacknowledged.
  void twoCarriersAnnounced() {
    ASSERT_TRUE(client->dial(helloFor(0)));
    ASSERT_TRUE(client->dial(helloFor(1)));
    ASSERT_FALSE(client->sendCtrl(0, ctrlType::cCapabilities, 0, crypto::asBytes(capabilitiesJSON())));
    ASSERT_FALSE(client->sendCtrl(0, ctrlType::cSession, 0, crypto::asBytes(sessionJSON())));
  }
  draxo2::ackFrame ackOf(const Frame2& f) {
    auto a = draxo2::parseAckFrame(f.type, f.body);
    EXPECT_TRUE(a) << a.error();
    return a ? *a : draxo2::ackFrame{};
  }

  time::VirtualClock clock;
  runtime::Runtime rt{clock};
  std::unique_ptr<Node2Client> client;
};

TEST_F(Node2SessionTest, FirstCarrierMakesTheSessionAndLaterOnesJoinIt) {
  start();
  auto first = client->dial(helloFor(0));
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first->SessionState, "new");
  EXPECT_EQ(first->CarrierID, 1u);
  EXPECT_EQ(first->Features, (std::vector<std::string>{"m4", "dgram-dup", "resume", "credit"}));
  EXPECT_EQ(first->SessionGraceMS, 0u);
  auto second = client->dial(helloFor(1));
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(second->SessionState, "joined");
  EXPECT_EQ(second->CarrierID, 2u);
  draxo2::hello standby = helloFor(2);
  standby.CarrierRole = "standby";
  auto third = client->dial(standby);
  ASSERT_TRUE(third) << third.error();
  EXPECT_EQ(third->CarrierID, 3u);
  EXPECT_EQ(client->node().sessions(), 1u);

  // The session starts with the capabilities and the session information; the node
  // authorises it on the control stream.
  ASSERT_FALSE(client->sendCtrl(1, ctrlType::cCapabilities, 0, crypto::asBytes(capabilitiesJSON())));
  ASSERT_FALSE(client->sendCtrl(1, ctrlType::cSession, 0, crypto::asBytes(sessionJSON())));
  auto authorized = client->nextCtrl();
  ASSERT_TRUE(authorized) << authorized.error();
  EXPECT_EQ(authorized->t, ctrlType::cAuthorized);
  auto grant = draxo2::parseAuthorized(authorized->payload);
  ASSERT_TRUE(grant) << grant.error();
  EXPECT_EQ(grant->PolicyGeneration, 1u);
  EXPECT_EQ(grant->LeaseSeconds, 3600u);
}

TEST_F(Node2SessionTest, TheNodeSelectsWithinItsCapsAndTheOffer) {
  NodeSettings settings;
  settings.draxo2Features = {"udp", "tcp"};
  settings.streamWindow = 262144;
  settings.maxFlows = 16;
  settings.maxDatagram = 100;  // below the least a session may have: the least is chosen
  start(settings);
  draxo2::hello h = helloFor(0);
  h.MaxFlows = 4096;
  h.Features = {"tcp", "credit", "flows-8192", "udp"};
  auto got = client->dial(h);
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(got->Features, (std::vector<std::string>{"tcp", "udp"}));
  EXPECT_EQ(got->StreamWindow, 262144u);
  EXPECT_EQ(got->ConnectionWindow, 4194304u);
  EXPECT_EQ(got->MaxFlows, 16u);
  EXPECT_EQ(got->MaxDatagram, 1200u);
}

TEST_F(Node2SessionTest, HandshakesTheNodeRefuses) {
  struct Case {
    const char* name;
    std::uint16_t handshakeError;
    bool firstBefore;  // a session of the id exists
    std::function<void(draxo2::hello&)> change;
    std::uint16_t want;
  };
  const Case cases[] = {
      {"join of an unknown session", 0, false, [](draxo2::hello& h) { h = helloFor(1); }, 64},
      {"a second first carrier", 0, true, [](draxo2::hello&) {}, 65},
      {"join of another generation", 0, true,
       [](draxo2::hello& h) {
         h = helloFor(1);
         h.Generation = 2;
       },
       65},
      {"join without a feature of the session", 0, true,
       [](draxo2::hello& h) {
         h = helloFor(1);
         h.Features = {"tcp", "udp"};
       },
       65},
      {"join with a smaller window", 0, true,
       [](draxo2::hello& h) {
         h = helloFor(1);
         h.StreamWindow = 65536;
       },
       65},
      {"the settings' handshake error", 4, false, [](draxo2::hello&) {}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NodeSettings settings;
    settings.handshakeErrorCode = c.handshakeError;
    start(settings);
    if (c.firstBefore) {
      ASSERT_TRUE(client->dial(helloFor(0)));
    }
    draxo2::hello h = helloFor(0);
    c.change(h);
    auto got = client->dial(h);
    ASSERT_FALSE(got);
    auto refusal = draxo2::sessionErrorOf(got.error());
    ASSERT_TRUE(refusal) << got.error();
    EXPECT_EQ(refusal->Code.value(), c.want);
  }
}

asio::awaitable<runtime::Result<draxo2::readFrameResult>> writeThenRead(std::shared_ptr<runtime::Conn> conn,
                                                                        crypto::Bytes bytes) {
  if (Error err = co_await runtime::writeFull(*conn, std::as_bytes(std::span(bytes)))) co_return err;
  std::array<std::uint8_t, draxo2::headerSize> header{};
  co_return co_await draxo2::readFrame(*conn, header, false);
}

TEST_F(Node2SessionTest, MalformedHellosAreRefusedAsProtocolErrors) {
  struct Case {
    const char* name;
    frameType type;
    std::string body;
  };
  draxo2::hello major = helloFor(0);
  major.Major = 3;
  const Case cases[] = {
      {"not a hello first", frameType::fReady, std::string(16, '\0')},
      {"a repeated key", frameType::fHello, R"({"protocol":"korvel-draxo","protocol":"korvel-draxo"})"},
      {"another major version", frameType::fHello, major.marshalJSON()},
      {"not JSON", frameType::fHello, "{{"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start();
    auto carrier = client->rawCarrier();
    crypto::Bytes frame;
    draxo2::appendFrame(frame, c.type, crypto::asBytes(c.body));
    auto answer = client->run(writeThenRead(carrier, frame));
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(answer->type, frameType::fSessionError);
    EXPECT_EQ(answer->body, (crypto::Bytes{0, 1}));
    carrier->close();
  }
}

// The capabilities in three chunks, the last first and on both carriers: every chunk is
// acknowledged on its carrier with the ranges held, duplicates again, and the message
// reassembled makes the node go on.
TEST_F(Node2SessionTest, ControlStreamChunksOutOfOrderAreAcknowledgedAndReassembled) {
  start();
  ASSERT_TRUE(client->dial(helloFor(0)));
  ASSERT_TRUE(client->dial(helloFor(1)));
  const crypto::Bytes caps = ctrlBytes(ctrlType::cCapabilities, capabilitiesJSON());
  const std::size_t third = caps.size() / 3;
  const crypto::ByteView all(caps);
  const crypto::ByteView pieces[] = {all.first(third), all.subspan(third, third), all.subspan(2 * third)};

  struct Step {
    std::size_t carrier;
    std::uint32_t seq;
    std::uint32_t cum;
    std::vector<draxo2::sackRange> sack;
  };
  const Step steps[] = {
      {0, 2, 0, {{2, 3}}},
      {1, 0, 1, {{2, 3}}},
      {0, 1, 3, {}},
      {1, 0, 3, {}},  // a duplicate
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.seq);
    ASSERT_FALSE(client->sendChunk(s.carrier, 0, s.seq, pieces[s.seq]));
    auto ack = client->next(isAck(0));
    ASSERT_TRUE(ack) << ack.error();
    EXPECT_EQ(ack->carrier, s.carrier);
    EXPECT_EQ(ack->type, frameType::fAck2);
    const auto a = ackOf(*ack);
    EXPECT_EQ(a.cum, s.cum);
    EXPECT_EQ(a.sack, s.sack);
    EXPECT_GE(a.edge, 262144u);  // at least the control stream's initial credit
  }
  // A chunk more than 1,048,576 ahead is dropped unseen: the next acknowledgement is that
  // of the session information that follows it.
  ASSERT_FALSE(client->sendChunk(0, 0, 3 + 1048577, crypto::asBytes("x")));
  const crypto::Bytes session = ctrlBytes(ctrlType::cSession, sessionJSON());
  ASSERT_FALSE(client->sendChunk(0, 0, 3, session));
  auto ack = client->next(isAck(0));
  ASSERT_TRUE(ack) << ack.error();
  EXPECT_EQ(ackOf(*ack).cum, 4u);
  EXPECT_TRUE(ackOf(*ack).sack.empty());
  auto chunk = client->next(isChunk(0));
  ASSERT_TRUE(chunk) << chunk.error();
  EXPECT_EQ(chunk->body[draxo2::chunkFields], static_cast<std::uint8_t>(ctrlType::cAuthorized));
}

// The node's chunk goes out again 250 ms after it was sent, on the other carrier, then
// 500 ms after that; an acknowledgement ends it.
TEST_F(Node2SessionTest, UnacknowledgedChunksAreSentAgainAfterTheTimeOut) {
  start();
  twoCarriersAnnounced();
  auto sent = client->next(isChunk(0));
  ASSERT_TRUE(sent) << sent.error();
  const time::MonoTime firstAt = clock.now();
  auto again = client->next(isChunk(0));
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(field(*again, 1), field(*sent, 1));
  EXPECT_NE(again->carrier, sent->carrier);
  EXPECT_EQ(again->body, sent->body);
  EXPECT_EQ(clock.now() - firstAt, 250ms);
  auto third = client->next(isChunk(0));
  ASSERT_TRUE(third) << third.error();
  EXPECT_EQ(clock.now() - firstAt, 750ms);

  draxo2::ackFrame a;
  a.stream = 0;
  a.cum = field(*sent, 1) + 1;
  a.credit = true;
  a.edge = 1 << 20;
  a.sedge = 1 << 24;
  ASSERT_FALSE(client->send(1, frameType::fAck2, draxo2::encodeAck2(a)));
  auto more = client->next(isChunk(0), 10s);
  ASSERT_FALSE(more);
  EXPECT_TRUE(more.error().isTimeout() || runtime::is(more.error(), runtime::ErrorKind::deadlineExceeded))
      << more.error();
}

TEST_F(Node2SessionTest, ProbesAreEchoedOnTheirCarrierAfterItsDelay) {
  NodeSettings settings;
  settings.draxo2DelayCarrier = CarrierFault{.carrier = 2, .delayMs = 300};
  start(settings);
  ASSERT_TRUE(client->dial(helloFor(0)));
  ASSERT_TRUE(client->dial(helloFor(1)));
  struct Case {
    std::size_t carrier;
    time::Duration delay;
  };
  for (const Case& c : {Case{0, 0ms}, Case{1, 300ms}}) {
    SCOPED_TRACE(c.carrier);
    const crypto::Bytes body = probeBody(static_cast<std::uint32_t>(c.carrier) + 7);
    const time::MonoTime at = clock.now();
    ASSERT_FALSE(client->send(c.carrier, frameType::fProbe, body));
    auto echo = client->next([](const Frame2& f) { return f.type == frameType::fProbeAck; });
    ASSERT_TRUE(echo) << echo.error();
    EXPECT_EQ(echo->carrier, c.carrier);
    EXPECT_EQ(echo->body, body);
    EXPECT_EQ(clock.now() - at, c.delay);
  }
}

// Without "credit" on both sides the session runs window mode: plain acknowledgements
// with a window, and a credit frame from the client costs the carrier it came on, not the
// session.
TEST_F(Node2SessionTest, WindowModeRefusesCreditFramesByDroppingTheirCarrier) {
  draxo2::ackFrame credit;
  credit.stream = 0;
  credit.credit = true;
  const crypto::Bytes creditProbe{0, 0, 0, 0};
  struct Case {
    const char* name;
    frameType type;
    crypto::Bytes body;
  };
  for (const Case& c : {Case{"fAck2", frameType::fAck2, draxo2::encodeAck2(credit)},
                        Case{"fCreditProbe", frameType::fCreditProbe, creditProbe}}) {
    SCOPED_TRACE(c.name);
    NodeSettings settings;
    settings.draxo2Features = {"tcp", "udp"};
    start(settings);
    ASSERT_TRUE(client->dial(helloFor(0)));
    ASSERT_TRUE(client->dial(helloFor(1)));
    EXPECT_FALSE(client->credit());
    ASSERT_FALSE(client->sendChunk(1, 0, 0, ctrlBytes(ctrlType::cCapabilities, capabilitiesJSON())));
    auto ack = client->next(isAck(0));
    ASSERT_TRUE(ack) << ack.error();
    EXPECT_EQ(ack->type, frameType::fAck);
    EXPECT_EQ(ackOf(*ack).cum, 1u);
    // The window less what the node holds of the control stream.
    EXPECT_LE(ackOf(*ack).window, 1048576u);
    EXPECT_GE(ackOf(*ack).window, 1048576u - 16384u);

    // (The node may close the carrier before the write is seen to complete.)
    (void)client->send(0, c.type, c.body);
    EXPECT_FALSE(client->carrierEnd(0));
    ASSERT_FALSE(client->send(1, frameType::fProbe, probeBody(1)));
    auto echo = client->next([](const Frame2& f) { return f.type == frameType::fProbeAck; });
    ASSERT_TRUE(echo) << echo.error();
    EXPECT_EQ(echo->carrier, 1u);
  }
}

// The node closes the carrier the control messages came on once it has read one probe
// there; its answer, sent on that carrier, goes out on the other carrier at once, before
// any time-out.
TEST_F(Node2SessionTest, ADroppedCarriersChunksMoveToTheOthersAtOnce) {
  const std::string caps = capabilitiesJSON();
  const std::string session = sessionJSON();
  const auto ctrlChunk = static_cast<std::uint32_t>(draxo2::headerSize + draxo2::chunkFields + draxo2::ctrlHeader);
  NodeSettings settings;
  settings.draxo2DropCarrier = CarrierFault{
      .carrier = 2,
      .afterBytes = static_cast<std::uint32_t>(2 * ctrlChunk + caps.size() + session.size() + draxo2::headerSize + 12)};
  start(settings);
  ASSERT_TRUE(client->dial(helloFor(0)));
  ASSERT_TRUE(client->dial(helloFor(1)));
  ASSERT_FALSE(client->sendCtrl(1, ctrlType::cCapabilities, 0, crypto::asBytes(caps)));
  ASSERT_FALSE(client->sendCtrl(1, ctrlType::cSession, 0, crypto::asBytes(session)));
  auto sent = client->next(isChunk(0));
  ASSERT_TRUE(sent) << sent.error();
  ASSERT_EQ(sent->carrier, 1u);
  const time::MonoTime at = clock.now();
  // (The node may close the carrier before the write is seen to complete.)
  (void)client->send(1, frameType::fProbe, probeBody(1));
  EXPECT_FALSE(client->carrierEnd(1));
  auto moved = client->next(isChunk(0));
  ASSERT_TRUE(moved) << moved.error();
  EXPECT_EQ(moved->carrier, 0u);
  EXPECT_EQ(moved->body, sent->body);
  EXPECT_LT(clock.now() - at, 250ms);
}

// A node that is told why the client ends, or sees a broken control stream, ends the
// session: the client reads the session error, then the end of every carrier.
TEST_F(Node2SessionTest, ControlViolationsEndTheSessionWithASessionError) {
  struct Case {
    const char* name;
    crypto::Bytes message;
  };
  const Case cases[] = {
      {"session information before the capabilities", ctrlBytes(ctrlType::cSession, sessionJSON())},
      {"an authorisation from the client", ctrlBytes(ctrlType::cAuthorized, "{}")},
      {"capabilities that are no object", ctrlBytes(ctrlType::cCapabilities, "[1]")},
      {"an unknown message type", crypto::Bytes{99, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start();
    ASSERT_TRUE(client->dial(helloFor(0)));
    ASSERT_TRUE(client->dial(helloFor(1)));
    ASSERT_FALSE(client->sendChunk(0, 0, 0, c.message));
    for (std::size_t carrier : {0u, 1u}) {
      auto error = client->next(
          [carrier](const Frame2& f) { return f.type == frameType::fSessionError && f.carrier == carrier; });
      ASSERT_TRUE(error) << error.error();
      EXPECT_EQ(error->body, (crypto::Bytes{0, 1}));
    }
    EXPECT_FALSE(client->carrierEnd(0));
    EXPECT_FALSE(client->carrierEnd(1));
    EXPECT_EQ(client->node().sessions(), 0u);
  }
}

// A carrier the client retires (fBye) carries nothing more of the node's: what was in
// flight on it goes out on the others at once.
TEST_F(Node2SessionTest, ARetiredCarriersChunksMoveToTheOthersAtOnce) {
  start();
  twoCarriersAnnounced();
  auto sent = client->next(isChunk(0));
  ASSERT_TRUE(sent) << sent.error();
  ASSERT_EQ(sent->carrier, 0u);
  const time::MonoTime at = clock.now();
  ASSERT_FALSE(client->send(0, frameType::fBye, crypto::Bytes{0, 0}));
  auto moved = client->next(isChunk(0));
  ASSERT_TRUE(moved) << moved.error();
  EXPECT_EQ(moved->carrier, 1u);
  EXPECT_LT(clock.now() - at, 250ms);
  // A later retransmission stays off the retired carrier too.
  auto again = client->next(isChunk(0));
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(again->carrier, 1u);
}

// The client's go-away: opens are refused with Draining at once, and the node ends the
// session when the drain time is over, not before.
TEST_F(Node2SessionTest, AGoAwayEndsTheSessionAfterItsDrain) {
  start();
  ASSERT_FALSE(client->establish(2));
  const crypto::Bytes goAway{0, 0, 0, 0, 0x07, 0xd0};  // code 0, 2000 ms
  ASSERT_FALSE(client->sendCtrl(0, ctrlType::cGoAway, 0, goAway));
  const time::MonoTime at = clock.now();
  core::draxo::Endpoint ep;
  ep.Host = "127.0.0.1";
  ep.Port = 9;
  auto refused = client->open(ctrlType::cOpenTCP, ep);
  ASSERT_TRUE(refused) << refused.error();
  EXPECT_EQ(refused->t, ctrlType::cOpenErr);
  EXPECT_EQ(refused->payload, (crypto::Bytes{0, 14}));
  EXPECT_FALSE(client->carrierEnd(0));
  EXPECT_FALSE(client->carrierEnd(1));
  EXPECT_EQ(clock.now() - at, 2000ms);
  EXPECT_EQ(client->node().sessions(), 0u);
}

// The client's session error ends the session on the node: every carrier is closed.
TEST_F(Node2SessionTest, TheClientsSessionErrorEndsTheSession) {
  start();
  ASSERT_TRUE(client->dial(helloFor(0)));
  ASSERT_TRUE(client->dial(helloFor(1)));
  ASSERT_EQ(client->node().sessions(), 1u);
  (void)client->send(1, frameType::fSessionError, crypto::Bytes{0, 13});
  EXPECT_FALSE(client->carrierEnd(0));
  EXPECT_FALSE(client->carrierEnd(1));
  EXPECT_EQ(client->node().sessions(), 0u);
  // Its id is free again: a new first carrier makes a new session.
  auto again = client->dial(helloFor(0));
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(again->SessionState, "new");
}

}  // namespace
}  // namespace korvel::testing::draxo_node
