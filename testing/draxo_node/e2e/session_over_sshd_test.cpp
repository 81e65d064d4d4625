// A protocol 1 client session, made from a signed profile the way the product makes it,
// over a real SSH connection to OpenSSH's sshd serving the test node, reaching real
// destinations on loopback.

#include "native/draxo/core/wire/code.h"
#include "testing/draxo_node/e2e/e2e_support.h"
#include "testing/draxo_node/tests/node_test_support.h"

#include "lib/runtime/conn_capabilities.h"

#include <future>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace korvel::testing::draxo_node::e2e {
namespace {

using namespace std::chrono_literals;
using runtime::CancelToken;

// The results of flows running side by side.
struct Gathered {
  // Guards both fields below: the flows finish on the runtime's four threads while the test's own
  // thread polls the count.
  std::mutex mutex;
  std::vector<std::string> failures;
  // Counts failed flows too, so a wait for all of them ends even when some went wrong.
  int finished = 0;
};

// Takes everything by value, since the coroutine runs on after the loop that spawned it has moved
// on. Its share of `gathered` keeps the results alive even if the test gives up waiting and
// returns first.
asio::awaitable<void> gatherRoundTrip(draxo::SessionPtr session, std::string address, SharedBytes data, int index,
                                      std::shared_ptr<Gathered> gathered) {
  std::string failure = co_await echoRoundTrip(session, address, data);
  // Taken only after the round trip, so the mutex is never held across a suspension. The failure
  // and the count change under one lock: whoever sees the last flow counted also sees its failure.
  std::lock_guard lock(gathered->mutex);
  if (!failure.empty()) gathered->failures.push_back("flow " + std::to_string(index) + ": " + failure);
  ++gathered->finished;
}

TEST_F(DraxoEndToEndTest, EstablishesOverSshdWithThePinnedKeyAndAnswersPings) {
  auto session = connect(NodeSettings{});
  ASSERT_TRUE(session);
  const auto& selection = session->selection();
  EXPECT_EQ(selection.SessionID.size(), 32u);
  for (const char* feature : {"tcp", "udp"}) {
    EXPECT_NE(std::find(selection.Features.begin(), selection.Features.end(), feature), selection.Features.end())
        << feature;
  }
  {
    std::lock_guard lock(dialledAddresses->mutex);
    EXPECT_EQ(dialledAddresses->addresses,
              std::vector<std::string>{"192.0.2.10:" + std::to_string(peer->sshd().port())});
  }
  ASSERT_TRUE(session->Transport());
  EXPECT_EQ(session->Transport()->remoteAddress().toString(), peer->sshd().address());
  // The test's own dialler made the socket; the SSH connection still runs without Nagle,
  // so that a flow's small request does not wait for sshd's delayed ACK.
  auto* socket = session->Transport()->as<runtime::RawSocketAccess>();
  ASSERT_NE(socket, nullptr);
  // Neither on nor off, so a failed getsockopt, or a callback that never ran, cannot pass for a
  // set option.
  int noDelay = -1;
  EXPECT_FALSE(socket->controlSocket([&](runtime::SocketControl& control) {
    socklen_t length = sizeof noDelay;
    if (::getsockopt(control.nativeHandle(), IPPROTO_TCP, TCP_NODELAY, &noDelay, &length) != 0) noDelay = -1;
  }));
  EXPECT_EQ(noDelay, 1);
  EXPECT_EQ(peer->sshd().connections(), 1u);
  ASSERT_TRUE(session->Probe());
  EXPECT_TRUE(eventually([&] { return session->Health().Pongs >= 1; }, 10s));
  EXPECT_FALSE(session->Err());
}

TEST_F(DraxoEndToEndTest, A64MiBStreamGoesThereAndBackThroughOneFlowByteForByte) {
  TcpEchoServer echo;
  ASSERT_TRUE(echo.ok());
  auto session = connect(NodeSettings{});
  ASSERT_TRUE(session);
  const SharedBytes data = sharedPattern(64u << 20, 7);
  FlowPtr flow = openFlow(rt, session, "tcp", loopback(echo.port()));
  ASSERT_TRUE(flow);
  auto sent = std::make_shared<std::promise<runtime::Error>>();
  auto sentResult = sent->get_future();
  // Sending has to run beside the reading. The destination echoes as it receives, so writing all
  // 64 MiB before the first read could fill the buffers along the way and leave both directions
  // waiting.
  rt.spawn(sendInBackground(flow, data, sent));
  const std::string checked = runtime::runBlocking(rt, receiveAndCheck(flow, data));
  EXPECT_EQ(checked, "");
  // The wait is bounded before get(), so a sender that never ends fails the test instead of
  // hanging it.
  ASSERT_EQ(sentResult.wait_for(30s), std::future_status::ready);
  const runtime::Error sendError = sentResult.get();
  EXPECT_FALSE(sendError) << sendError;
  EXPECT_GE(session->Stats().WireReceived, data->size());
  EXPECT_FALSE(session->Err());
}

TEST_F(DraxoEndToEndTest, TwoHundredFiftySixFlowsAtOnceEachGetTheirOwnBytesBack) {
  TcpEchoServer echo;
  ASSERT_TRUE(echo.ok());
  auto session = connect(NodeSettings{});
  ASSERT_TRUE(session);
  constexpr int kFlows = 256;
  auto gathered = std::make_shared<Gathered>();
  for (int i = 0; i < kFlows; ++i) {
    // Each flow its own pattern, longer than one Data frame.
    rt.spawn(gatherRoundTrip(session, loopback(echo.port()), sharedPattern(40 * 1024 + static_cast<std::size_t>(i), 100 + i),
                             i, gathered));
  }
  // The lock is taken anew for each poll and released between polls, which lets the flows record
  // their results meanwhile.
  ASSERT_TRUE(eventually(
      [&] {
        std::lock_guard lock(gathered->mutex);
        return gathered->finished == kFlows;
      },
      90s));
  std::lock_guard lock(gathered->mutex);
  // The streamed message is evaluated only when the expectation fails, so front() is never called
  // on an empty vector.
  EXPECT_TRUE(gathered->failures.empty()) << gathered->failures.size() << " failed, first: " << gathered->failures.front();
  EXPECT_FALSE(session->Err());
}

TEST_F(DraxoEndToEndTest, DatagramsAndTheDnsServiceGoThroughTheNode) {
  UdpEchoServer udpEcho;
  DnsResponder resolver;
  ASSERT_TRUE(udpEcho.ok());
  ASSERT_TRUE(resolver.ok());
  NodeSettings settings;
  // Has to be set before connect, which writes the settings before the channel opens.
  settings.resolver = loopback(resolver.port());
  auto session = connect(settings);
  ASSERT_TRUE(session);

  FlowPtr udp = openFlow(rt, session, "udp", loopback(udpEcho.port()));
  ASSERT_TRUE(udp);
  for (std::size_t size : {std::size_t{1}, std::size_t{512}, std::size_t{1400}, std::size_t{9000}, std::size_t{60000}}) {
    SCOPED_TRACE(size);
    const auto datagram = pattern(size, static_cast<unsigned>(size));
    const auto wrote = runtime::runBlocking(rt, udp->write(std::as_bytes(std::span(datagram))));
    ASSERT_TRUE(wrote.ok()) << wrote.error;
    // The deadline is a point in time, so it is renewed for each datagram. Without it, one lost
    // datagram would leave the read below waiting for good.
    udp->setReadDeadline(rt.now() + 10s);
    auto back = runtime::runBlocking(rt, udp->ReadDatagram());
    ASSERT_TRUE(back) << back.error();
    EXPECT_TRUE(std::ranges::equal(back->view(), datagram));
  }

  // Names the node's DNS service instead of a host; the queries end up at the responder's port
  // from the settings, not at port 53 of some address.
  draxo::Endpoint dns;
  dns.DNSService = true;
  dns.Port = 53;
  auto dnsFlow = runtime::runBlocking(rt, session->DialEndpoint(CancelToken::background(), "udp", dns));
  ASSERT_TRUE(dnsFlow) << dnsFlow.error();
  for (std::uint16_t id : {0x1234, 0xbeef}) {
    const auto query = dnsQuery(id, "www.example.test");
    const auto wrote = runtime::runBlocking(rt, (*dnsFlow)->write(std::as_bytes(std::span(query))));
    ASSERT_TRUE(wrote.ok()) << wrote.error;
    (*dnsFlow)->setReadDeadline(rt.now() + 10s);
    auto answer = runtime::runBlocking(rt, (*dnsFlow)->ReadDatagram());
    ASSERT_TRUE(answer) << answer.error();
    const auto a = answer->view();
    // The answer is the query plus one A record: name pointer 2, type 2, class 2, TTL 4, length 2
    // and address 4 make 16 bytes.
    ASSERT_EQ(a.size(), query.size() + 16);
    EXPECT_EQ((a[0] << 8) | a[1], id);
    EXPECT_EQ(a[3] & 0x0f, 0);  // no error
    EXPECT_TRUE(std::ranges::equal(a.last(4), crypto::Bytes{192, 0, 2, 53}));
  }
  EXPECT_EQ(resolver.answered(), 2);
}

TEST_F(DraxoEndToEndTest, AGoAwayLetsTheOpenFlowFinishRefusesNewOnesThenEndsTheSession) {
  TcpEchoServer echo;
  ASSERT_TRUE(echo.ok());
  NodeSettings settings;
  settings.goAway = TimedFault{.afterMs = 200, .code = draxo::Draining.value(), .durationMs = 3000};
  auto session = connect(settings);
  ASSERT_TRUE(session);
  FlowPtr flow = openFlow(rt, session, "tcp", loopback(echo.port()));
  ASSERT_TRUE(flow);
  // Read only after connect and the open have returned, so it may lie somewhat later than the
  // node's own moment. The check for the end of the session therefore asks for 2500 ms of the 3000
  // ms delay, leaving 500 ms for that difference.
  const auto goAwayDue = std::chrono::steady_clock::now() + 200ms;

  // Well after the go-away, well before its delay runs out.
  std::this_thread::sleep_until(goAwayDue + 800ms);
  ASSERT_FALSE(session->Err()) << session->Err();
  // The refusal belongs to this one open: the session's own error stays empty until the delay has
  // run out.
  auto refused = runtime::runBlocking(rt, session->DialContext(CancelToken::background(), "tcp", loopback(echo.port())));
  ASSERT_FALSE(refused);
  EXPECT_EQ(draxo::codeOf(refused.error()), draxo::LimitExceeded) << refused.error();

  // The flow opened before goes on to its orderly end.
  const SharedBytes data = sharedPattern(256 * 1024, 3);
  auto sent = std::make_shared<std::promise<runtime::Error>>();
  auto sentResult = sent->get_future();
  rt.spawn(sendInBackground(flow, data, sent));
  EXPECT_EQ(runtime::runBlocking(rt, receiveAndCheck(flow, data)), "");
  ASSERT_EQ(sentResult.wait_for(10s), std::future_status::ready);
  EXPECT_FALSE(sentResult.get());
  EXPECT_FALSE(session->Err()) << "the drain ended before the delay";

  ASSERT_TRUE(eventually([&] { return bool(session->Err()); }, 10s));
  EXPECT_GE(std::chrono::steady_clock::now(), goAwayDue + 2500ms);
  EXPECT_EQ(draxo::codeOf(session->Err()), draxo::Draining) << session->Err();
}

TEST_F(DraxoEndToEndTest, AnUnansweredPingEndsTheSessionWhenTheNodeStallsItsReads) {
  // The shortest keep-alive a selection may carry: a ping unanswered for twice the idle
  // interval (20 s) ends the session.
  NodeSettings settings;
  // The node's setting and the client's offer both name 10 s; the selection is checked below
  // because the time bounds rest on it.
  settings.idlePingMs = 10000;
  settings.stallReads = TimedFault{.afterMs = 100, .durationMs = 60000};
  draxo::Limits offer = draxo::DefaultLimits();
  offer.IdlePingMS = 10000;
  auto session = connect(settings, offer);
  ASSERT_TRUE(session);
  EXPECT_EQ(session->selection().IdlePingMS, 10000u);
  // The stall starts after 100 ms, so the probe goes out when the node has already stopped
  // reading. Lasting 60 s, the stall also outlives the 35 s wait, and no late pong can rescue the
  // session.
  std::this_thread::sleep_for(500ms);
  const auto probedAt = std::chrono::steady_clock::now();
  ASSERT_TRUE(session->Probe());
  ASSERT_TRUE(eventually([&] { return bool(session->Err()); }, 35s));
  const auto waited = std::chrono::steady_clock::now() - probedAt;
  EXPECT_EQ(draxo::codeOf(session->Err()), draxo::IdleTimeout) << session->Err();
  // Twice 10 s gives 20 s; one second is allowed below it for timer differences and ten above for
  // a slow machine.
  EXPECT_GE(waited, 19s);
  EXPECT_LE(waited, 30s);
  EXPECT_EQ(session->Health().Pongs, 0u);
}

TEST_F(DraxoEndToEndTest, ARefusedOpenFailsWithItsReasonAndTheSessionGoesOn) {
  TcpEchoServer echo;
  ASSERT_TRUE(echo.ok());
  auto session = connect(NodeSettings{});
  ASSERT_TRUE(session);
  auto refused =
      runtime::runBlocking(rt, session->DialContext(CancelToken::background(), "tcp", loopback(closedTcpPort())));
  ASSERT_FALSE(refused);
  EXPECT_EQ(draxo::codeOf(refused.error()), draxo::ConnectionRefused) << refused.error();
  // A full round trip on the same session shows that the refused open cost only its own flow.
  EXPECT_EQ(runtime::runBlocking(rt, echoRoundTrip(session, loopback(echo.port()), sharedPattern(20000, 5))), "");
  EXPECT_FALSE(session->Err());
}

}  // namespace
}  // namespace korvel::testing::draxo_node::e2e
