// The TCP forwarder: requests in flight, their limit, absorption of repeated SYNs, the
// handler's decision and the lifetime of a request.

#include "lib/netstack/checksum/checksum.h"
#include "lib/netstack/ip/protocol_numbers.h"
#include "lib/netstack/ipv4/ipv4_header.h"
#include "lib/netstack/tcp/tests/tcp_scripted.h"

namespace korvel::netstack::tcp::testing {
namespace {

using runtime::testing::start;

class TcpForwarderTest : public ScriptedTcp {
 protected:
  struct Held {
    std::mutex mutex;
    std::vector<std::shared_ptr<TcpForwarderRequest>> requests;
    std::size_t size() {
      std::lock_guard lock(mutex);
      return requests.size();
    }
    std::shared_ptr<TcpForwarderRequest> at(std::size_t i) {
      std::lock_guard lock(mutex);
      return requests.at(i);
    }
  };

  // A handler that keeps every request open until the test decides.
  void holdRequests(TcpForwarder::Options options = {}) {
    forwarder = TcpForwarder::install(tcp, options, [held = held](std::shared_ptr<TcpForwarderRequest> request) {
      std::lock_guard lock(held->mutex);
      held->requests.push_back(std::move(request));
    });
  }
  void syn(std::uint16_t port, std::uint32_t seq = kAppIss) {
    SegmentFields s;
    s.from = port;
    s.seq = seq;
    s.flags = flag::syn;
    s.options = synOptions();
    inject(s);
  }

  std::shared_ptr<Held> held = std::make_shared<Held>();
};

TEST_F(TcpForwarderTest, HoldsAtMost2048RequestsDropsBeyondAndAbsorbsRepeats) {
  holdRequests();
  for (std::uint16_t i = 0; i < 2048; ++i) syn(static_cast<std::uint16_t>(10000 + i));
  EXPECT_EQ(held->size(), 2048u);
  EXPECT_EQ(forwarder->inFlight(), 2048u);
  EXPECT_EQ(sentCount(), 0u);  // nothing is answered before the handler decides

  syn(30000);  // one too many: dropped unanswered, counted
  EXPECT_EQ(held->size(), 2048u);
  EXPECT_EQ(sentCount(), 0u);
  EXPECT_EQ(counters().forwardInFlightDropped.value(), 1u);

  syn(10005);  // the application retransmits a SYN that is in flight: absorbed
  EXPECT_EQ(held->size(), 2048u);
  EXPECT_EQ(counters().forwardRequestsAbsorbed.value(), 1u);
  EXPECT_EQ(sentCount(), 0u);

  // The handler declines one: its application gets a RST acknowledging the SYN, and the
  // room it held takes the next request.
  auto declined = held->at(5);
  EXPECT_EQ(declined->id().remotePort, 10005);
  EXPECT_EQ(declined->id().destination(), "10.0.0.2:80");
  declined->complete(true);
  clock.runUntilIdle();
  auto rst = takeSent();
  ASSERT_EQ(rst.size(), 1u);
  EXPECT_EQ(rst[0].header.flags, flag::rst | flag::ack);
  EXPECT_EQ(rst[0].header.ack, kAppIss + 1);
  EXPECT_EQ(rst[0].id.remotePort, 10005);
  EXPECT_EQ(forwarder->inFlight(), 2047u);
  syn(30000);
  EXPECT_EQ(held->size(), 2049u);
  EXPECT_EQ(counters().forwardInFlightDropped.value(), 1u);
}

TEST_F(TcpForwarderTest, AcceptedRequestCompletesTheHandshakeOnlyWhenAsked) {
  holdRequests();
  syn(1234);
  ASSERT_EQ(held->size(), 1u);
  auto request = held->at(0);
  EXPECT_EQ(request->synOptions().mss, 1460);
  clock.advance(3s);  // the handler dials meanwhile; the application hears nothing
  EXPECT_EQ(sentCount(), 0u);
  auto endpoint = start(rt, request->createEndpoint());
  clock.runUntilIdle();
  auto synAck = takeSent();
  ASSERT_EQ(synAck.size(), 1u);
  EXPECT_TRUE(synAck[0].has(flag::syn) && synAck[0].has(flag::ack));
  EXPECT_EQ(synAck[0].options.mss, 1460);
  EXPECT_EQ(synAck[0].options.windowScale, 5);  // sized for the forwarder's 1 MiB window
  EXPECT_FALSE(endpoint.ready());               // waits for the application's ACK
  _appNext = kAppIss + 1;
  _stackNext = synAck[0].header.seq + 1;
  send(flag::ack);
  ASSERT_TRUE(endpoint.ready());
  ASSERT_TRUE(endpoint.value()->ok());
  request->complete(false);
  clock.runUntilIdle();
  EXPECT_EQ(sentCount(), 0u);  // no RST after an endpoint
  EXPECT_EQ(forwarder->inFlight(), 0u);
  EXPECT_EQ(tcp.connectionCount(), 1u);
  // A second createEndpoint is refused.
  auto again = start(rt, request->createEndpoint());
  clock.runUntilIdle();
  EXPECT_FALSE(again.value()->ok());
}

// A stack that stops while another takes its traffic over hands on the SYNs still waiting
// for their handler's decision, as their applications sent them; no request is reset after
// that, decided or not, and a request whose SYN-ACK went out stays.
TEST_F(TcpForwarderTest, UndecidedRequestsAreHandedOverAsSentAndNothingIsResetAfterwards) {
  holdRequests();
  syn(1111, 5000);
  syn(2222, 7000);
  syn(3333, 9000);
  ASSERT_EQ(held->size(), 3u);
  auto answered = start(rt, held->at(1)->createEndpoint());
  clock.runUntilIdle();
  ASSERT_EQ(takeSent().size(), 1u);  // 2222's SYN-ACK

  std::vector<PacketBuffer> handed;
  host.onStrand([&] { handed = forwarder->handOverUndecided(); });
  clock.runUntilIdle();
  ASSERT_EQ(handed.size(), 2u);
  const std::pair<std::uint16_t, std::uint32_t> expected[] = {{1111, 5000}, {3333, 9000}};
  for (std::size_t i = 0; i < handed.size(); ++i) {
    const auto bytes = handed[i].bytes();
    const auto ip = parseIpv4Header(ByteView(bytes));
    ASSERT_TRUE(ip) << i;
    EXPECT_EQ(ip->source, addressA());
    EXPECT_EQ(ip->destination, addressB());
    EXPECT_EQ(ip->protocol, kProtocolTcp);
    EXPECT_EQ(ip->totalLength, bytes.size());
    const auto segment = bytes.subspan(ip->headerLength);
    EXPECT_TRUE(transportChecksumValid(ip->source, ip->destination, kProtocolTcp, segment)) << i;
    const auto parsed = parseSegment(segment);
    ASSERT_TRUE(parsed) << i;
    EXPECT_EQ(parsed->header.flags, flag::syn);
    EXPECT_EQ(parsed->header.sourcePort, expected[i].first);
    EXPECT_EQ(parsed->header.destinationPort, 80);
    EXPECT_EQ(parsed->header.seq, expected[i].second);
    EXPECT_EQ(parsed->options.mss, 1460);
    EXPECT_EQ(parsed->options.windowScale, 2);
    EXPECT_TRUE(parsed->options.sackPermitted);
  }
  EXPECT_EQ(forwarder->inFlight(), 1u);
  EXPECT_EQ(forwarder->halfOpen(), 1u);

  // The handlers still end their requests, with resets asked for: none goes out.
  held->at(0)->complete(true);
  held->at(1)->complete(true);
  held->at(2)->complete(true);
  clock.runUntilIdle();
  EXPECT_EQ(sentCount(), 0u);
  auto late = start(rt, held->at(2)->createEndpoint());
  clock.runUntilIdle();
  EXPECT_FALSE(late.value()->ok());
  EXPECT_EQ(sentCount(), 0u);
}

TEST_F(TcpForwarderTest, ApplicationResetDuringTheHandshakeFailsTheEndpoint) {
  holdRequests();
  syn(1234);
  auto request = held->at(0);
  auto endpoint = start(rt, request->createEndpoint());
  clock.runUntilIdle();
  takeSent();
  SegmentFields rst;
  rst.seq = kAppIss + 1;
  rst.flags = flag::rst;
  inject(rst);
  ASSERT_TRUE(endpoint.ready());
  EXPECT_TRUE(runtime::is(endpoint.value()->error(), runtime::ErrorKind::refused));
}

TEST_F(TcpForwarderTest, DroppedRequestResetsAndExpiredRequestForgetsItsSyn) {
  holdRequests();
  syn(1111);
  syn(2222);
  ASSERT_EQ(held->size(), 2u);
  {
    std::lock_guard lock(held->mutex);
    held->requests.erase(held->requests.begin());  // the handler dropped it without a word
  }
  clock.runUntilIdle();
  auto rst = takeSent();
  ASSERT_EQ(rst.size(), 1u);
  EXPECT_TRUE(rst[0].has(flag::rst));
  EXPECT_EQ(rst[0].id.remotePort, 1111);

  // The other stays in flight for the request lifetime (a slot wait and a dial), then
  // its SYN is forgotten.
  clock.advance(24s);
  EXPECT_EQ(forwarder->inFlight(), 1u);
  clock.advance(1s);
  EXPECT_EQ(forwarder->inFlight(), 0u);
  auto late = held->at(0);
  auto endpoint = start(rt, late->createEndpoint());
  clock.runUntilIdle();
  EXPECT_FALSE(endpoint.value()->ok());
  EXPECT_EQ(sentCount(), 0u);  // no SYN-ACK from a forgotten SYN
  // The application's next SYN is a new request of the same flow: the old request's late
  // reset must not kill it.
  syn(2222);
  EXPECT_EQ(held->size(), 2u);
  late->complete(true);
  clock.runUntilIdle();
  EXPECT_EQ(sentCount(), 0u);
  EXPECT_EQ(forwarder->inFlight(), 1u);
}

TEST_F(TcpForwarderTest, RequestsThatEndAtOnceLeaveNoExpiryBehind) {
  TcpForwarder::Options options;
  options.maxInFlight = 16;
  forwarder = TcpForwarder::install(tcp, options, [](std::shared_ptr<TcpForwarderRequest> request) {
    request->complete(true);  // declined at once
  });
  constexpr std::uint16_t kSyns = 2000;  // a flood well inside one request lifetime
  std::size_t most = 0;
  for (std::uint16_t i = 0; i < kSyns; ++i) {
    syn(static_cast<std::uint16_t>(10000 + i));
    most = std::max(most, forwarder->expiriesQueued());
  }
  EXPECT_LE(most, options.maxInFlight);
  EXPECT_EQ(forwarder->expiriesQueued(), 0u);
  EXPECT_EQ(counters().forwardInFlightDropped.value(), 0u);
  EXPECT_EQ(sentCount(), kSyns);  // every SYN refused with a RST
}

TEST_F(TcpForwarderTest, HalfOpenConnectionsNeverOutnumberTheInFlightLimit) {
  TcpForwarder::Options options;
  options.maxInFlight = 8;
  // Every request is answered; the applications never complete their handshakes.
  forwarder = acceptEverything(tcp, rt, acceptor, options);
  std::uint16_t port = 10000;
  std::size_t most = 0;
  for (int second = 0; second < 90; ++second) {
    for (int k = 0; k < 4; ++k) syn(port++);
    clock.advance(1s);
    most = std::max(most, tcp.connectionCount());
  }
  EXPECT_LE(most, options.maxInFlight);
  // Each abandoned handshake ended with its request: the endpoint failed with a time-out
  // and the application got a RST.
  std::lock_guard lock(acceptor->mutex);
  ASSERT_FALSE(acceptor->failures.empty());
  EXPECT_TRUE(acceptor->failures[0].isTimeout()) << acceptor->failures[0];
  EXPECT_TRUE(acceptor->accepted.empty());
  std::size_t resets = 0;
  for (const auto& s : takeSent()) resets += s.has(flag::rst) ? 1 : 0;
  EXPECT_EQ(resets, acceptor->failures.size());
}

// A handshake the application never completes is bounded on its own: from the SYN-ACK,
// not from the SYN, and well short of the request lifetime that a dial may take.
TEST_F(TcpForwarderTest, AHandshakeLeftOpenEndsAtItsOwnBoundAfterTheSynAck) {
  holdRequests();
  syn(1234);
  auto request = held->at(0);
  clock.advance(10s);  // a slow dial: the request is still in flight
  EXPECT_EQ(forwarder->inFlight(), 1u);
  auto endpoint = start(rt, request->createEndpoint());
  clock.runUntilIdle();
  ASSERT_EQ(takeSent().size(), 1u);  // the SYN-ACK
  EXPECT_EQ(forwarder->halfOpen(), 1u);
  clock.advance(4900ms);
  EXPECT_FALSE(endpoint.ready());
  EXPECT_EQ(forwarder->inFlight(), 1u);
  clock.advance(100ms);
  ASSERT_TRUE(endpoint.ready());
  EXPECT_TRUE(endpoint.value()->error().isTimeout()) << endpoint.value()->error();
  EXPECT_EQ(forwarder->inFlight(), 0u);
  EXPECT_EQ(forwarder->expiriesQueued(), 0u);
  EXPECT_EQ(tcp.connectionCount(), 0u);
  EXPECT_EQ(counters().forwardHalfOpenExpired.value(), 1u);
  bool reset = false;
  for (const auto& s : takeSent()) reset = reset || s.has(flag::rst);
  EXPECT_TRUE(reset);
}

// When every room is taken, a new SYN takes the room of the oldest open handshake; rooms
// of requests still deciding (dialling) are never taken, and with only those the SYN is
// dropped.
TEST_F(TcpForwarderTest, WhenFullTheOldestOpenHandshakeMakesRoomButADialNever) {
  TcpForwarder::Options options;
  options.maxInFlight = 4;
  holdRequests(options);
  for (std::uint16_t port : {1001, 1002, 1003, 1004}) syn(port);
  std::vector<runtime::testing::Outcome<runtime::Result<std::shared_ptr<TcpStreamConn>>>> endpoints;
  endpoints.push_back(start(rt, held->at(1)->createEndpoint()));  // 1002 answered first,
  clock.advance(1ms);
  endpoints.push_back(start(rt, held->at(0)->createEndpoint()));  // then 1001
  clock.runUntilIdle();
  takeSent();

  syn(2001);  // full: 1002's handshake is the oldest and goes
  ASSERT_EQ(held->size(), 5u);
  EXPECT_EQ(counters().forwardHalfOpenEvicted.value(), 1u);
  ASSERT_TRUE(endpoints[0].ready());
  EXPECT_FALSE(endpoints[0].value()->ok());
  EXPECT_FALSE(endpoints[1].ready());
  auto sent = takeSent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(sent[0].has(flag::rst));
  EXPECT_EQ(sent[0].id.remotePort, 1002);

  syn(2002);  // then 1001's
  EXPECT_EQ(held->size(), 6u);
  ASSERT_TRUE(endpoints[1].ready());
  EXPECT_EQ(forwarder->halfOpen(), 0u);
  takeSent();

  syn(2003);  // every request is dialling now: dropped, nothing else disturbed
  EXPECT_EQ(held->size(), 6u);
  EXPECT_EQ(counters().forwardInFlightDropped.value(), 1u);
  EXPECT_EQ(counters().forwardHalfOpenEvicted.value(), 2u);
  EXPECT_EQ(forwarder->inFlight(), 4u);
  EXPECT_EQ(sentCount(), 0u);
}

// A local program floods SYNs it never acknowledges, 200 a second, each one dialled and
// answered: 15 s of it would fill every room several times over if half-open handshakes
// lived as long as requests. A real client's connect amid it is answered at once.
TEST_F(TcpForwarderTest, ARealConnectGetsThroughASynFloodAtOnce) {
  acceptAll();  // the production limits
  std::uint16_t port = 10000;
  std::size_t mostHalfOpen = 0;
  for (int tick = 0; tick < 1500; ++tick) {  // 10 ms ticks
    syn(port++);
    syn(port++);
    clock.advance(10ms);
    mostHalfOpen = std::max(mostHalfOpen, forwarder->halfOpen());
  }
  EXPECT_EQ(counters().forwardInFlightDropped.value(), 0u);
  EXPECT_LE(mostHalfOpen, 200u * 5 + 2);
  takeSent();
  auto conn = establish(40000, synOptions(), 1ms);  // answered with no clock advance
  ASSERT_NE(conn, nullptr);
}

TEST_F(TcpForwarderTest, StackStopEndsPendingRequestsWithoutWaiting) {
  holdRequests();
  syn(1234);
  auto request = held->at(0);
  host.onStrand([this] { tcp.shutdown(); });
  clock.runUntilIdle();
  auto endpoint = start(rt, request->createEndpoint());
  clock.runUntilIdle();
  ASSERT_TRUE(endpoint.ready());
  EXPECT_TRUE(runtime::is(endpoint.value()->error(), runtime::ErrorKind::closed));
  request->complete(true);
  clock.runUntilIdle();
  EXPECT_EQ(sentCount(), 0u);
}

}  // namespace
}  // namespace korvel::netstack::tcp::testing
